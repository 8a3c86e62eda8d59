#!/usr/bin/env bash
# mvdisk on a virtual floppy drive: new blank disks show their DOS free space, disks can
# be listed, swapped, protected and labelled; bad arguments give the usage text.
set -euo pipefail
build=$1
mvdisk=$build/tools/mvdisk
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/shelf" "$tmp/c"
export MORVANTA_DRIVES="A=floppy:$tmp/shelf;C=$tmp/c"
cd "$tmp/c"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$mvdisk" A: new 1440 >/dev/null
out=$("$mvdisk" A: list)
[ "$(grep -c 'DISK' <<<"$out")" -eq 2 ] || fail "expected a header and one disk: $out"
grep -q '^\* DISK01 .* 1423K' <<<"$out" || fail "1440 disk should show 1423K free: $out"

"$mvdisk" A: new 720 >/dev/null
out=$("$mvdisk" A: list)
grep -q '^\* DISK02 .* 713K' <<<"$out" || fail "720 disk should show 713K free: $out"
grep -q '^  DISK01 ' <<<"$out" || fail "DISK01 should be back on the shelf: $out"

"$mvdisk" A: insert DISK01
"$mvdisk" A: protect DISK01 on
"$mvdisk" A: label DISK01 'my backup'
out=$("$mvdisk" A: list)
grep -q '^\* DISK01 .*MY BACKUP .*yes' <<<"$out" || fail "label and protection not shown: $out"
"$mvdisk" A: eject
if "$mvdisk" A: list | grep -q '^\*'; then fail "no disk should be inserted after eject"; fi

disks_before=$("$mvdisk" A: list | wc -l)
for args in "" "A:" "A: frobnicate" "A: new 1000" "A: new 720abc" "A: new 0x2d0" "A: protect DISK01 maybe" \
    "A: insert NOSUCH" "Q:: list"; do
    if "$mvdisk" $args >"$tmp/out" 2>"$tmp/err"; then fail "mvdisk $args should fail"; fi
    [ -s "$tmp/err" ] || fail "mvdisk $args printed nothing on stderr"
done
[ "$("$mvdisk" A: list | wc -l)" = "$disks_before" ] || fail "a refused command made a disk"
if "$mvdisk" C: list 2>"$tmp/err"; then fail "C: is no floppy drive and must be refused"; fi
grep -q 'not a virtual floppy drive' "$tmp/err" || fail "C: refused without a clear message: $(cat "$tmp/err")"
echo "mvdisk: all checks passed"
