#!/usr/bin/env bash
# mvdisk on a virtual floppy drive: new blank disks show their DOS free space, disks can
# be listed, swapped, protected and labelled, written as floppy images and added back
# from them; bad arguments give the usage text, refused images one line and exit code 1.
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
    "A: insert NOSUCH" "Q:: list" "A: export DISK01" "A: import" "A: import a b c"; do
    if "$mvdisk" $args >"$tmp/out" 2>"$tmp/err"; then fail "mvdisk $args should fail"; fi
    [ -s "$tmp/err" ] || fail "mvdisk $args printed nothing on stderr"
done
[ "$("$mvdisk" A: list | wc -l)" = "$disks_before" ] || fail "a refused command made a disk"
if "$mvdisk" C: list 2>"$tmp/err"; then fail "C: is no floppy drive and must be refused"; fi
grep -q 'not a virtual floppy drive' "$tmp/err" || fail "C: refused without a clear message: $(cat "$tmp/err")"
# ---- Floppy images ------------------------------------------------------------------------

command -v mformat >/dev/null && command -v fsck.fat >/dev/null ||
    fail "mtools and fsck.fat (dosfstools) are needed: scripts/deps.sh installs them"
export MTOOLSRC=/dev/null
# The line of a disk in the listing, without its name and the inserted mark.
shown() { "$mvdisk" A: list | grep -E "^. $1 " | cut -c14-; }
for format in 360 720 1200 1440 2880; do
    name=$("$mvdisk" A: new "$format")
    mkdir -p "$tmp/shelf/$name/0/7"
    seq 3000 > "$tmp/shelf/$name/0/1"
    echo "disk of $format" > "$tmp/shelf/$name/TARNWICK.1"
    "$mvdisk" A: label "$name" "SET $format"
    "$mvdisk" A: export "$name" "$tmp/$format.img" || fail "export of a $format disk failed"
    [ "$(stat -c %s "$tmp/$format.img")" = $((format * 1024)) ] || fail "the $format image is $(stat -c %s "$tmp/$format.img") bytes"
    fsck.fat -n "$tmp/$format.img" > "$tmp/fsck" || fail "fsck.fat on the $format image: $(cat "$tmp/fsck")"
    back=$("$mvdisk" A: import "$tmp/$format.img") || fail "import of the $format image failed"
    diff -r "$tmp/shelf/$name" "$tmp/shelf/$back" > /dev/null || fail "$back differs from $name"
    [ "$(shown "$back")" = "$(shown "$name")" ] || fail "$back is listed as '$(shown "$back")', $name as '$(shown "$name")'"
    [ "$format" = 720 ] && disk720=$name
done
# mtools sees the free space the shelf shows.
free=$(mdir -i "$tmp/720.img" :: | sed -n 's/ bytes free//p' | tr -d ' ')
out=$("$mvdisk" A: list)
grep -qE "^. $disk720 .* $((free / 1024))K  SET 720 " <<<"$out" || fail "mtools shows $free bytes free: $out"

# Refused: one line, exit code 1, the shelf as it was.
head -c 5000 /dev/urandom > "$tmp/noise.img"
head -c 300000 "$tmp/720.img" > "$tmp/cut.img"
state() { "$mvdisk" A: list; ls -A "$tmp/shelf"; cat "$tmp/shelf/.shelf"; }
before=$(state)
for args in "import $tmp/noise.img" "import $tmp/cut.img" "import $tmp/720.img DISK01" "import $tmp/none.img" \
    "export NOSUCH $tmp/x.img" "export DISK01 /dev/null"; do
    # shellcheck disable=SC2086
    if "$mvdisk" A: $args >"$tmp/out" 2>"$tmp/err"; then fail "mvdisk A: $args should fail"; else rc=$?; fi
    [ "$rc" = 1 ] && [ "$(wc -l < "$tmp/err")" = 1 ] && [ ! -s "$tmp/out" ] ||
        fail "mvdisk A: $args: exit code $rc, errors: $(cat "$tmp/err")"
    [ "$(state)" = "$before" ] || fail "mvdisk A: $args changed the shelf"
done
err=$("$mvdisk" A: import "$tmp/noise.img" 2>&1 || true)
grep -q "not a FAT12 floppy image" <<<"$err" || fail "noise refused without saying why: $err"
[ ! -e "$tmp/x.img" ] || fail "a failed export left a file"
echo "mvdisk: all checks passed"
