#!/usr/bin/env bash
# A malformed MORVANTA_DRIVES stops every program at once: one line on stderr naming the
# bad entry, a non-zero exit code, nothing drawn on stdout and nothing written.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/c"
cd "$tmp/c"
fail() { echo "FAIL: $*" >&2; exit 1; }

for value in "C=$tmp/nosuchfolder" "1=$tmp/c" "C$tmp/c" "A=floppy:$tmp/shelf:999"; do
    for program in tarnwick tools/mvpull tools/mvcat tools/mvdisk; do
        set +e
        MORVANTA_DRIVES="$value" "$build/$program" A: X >"$tmp/out" 2>"$tmp/err" </dev/null
        code=$?
        set -e
        [ $code -ne 0 ] || fail "$program accepted MORVANTA_DRIVES=$value"
        [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "$program should print one line for $value: $(cat "$tmp/err")"
        grep -qF "${value:0:2}" "$tmp/err" || fail "$program does not name the entry $value: $(cat "$tmp/err")"
        [ ! -s "$tmp/out" ] || fail "$program wrote to stdout for $value"
    done
done
[ ! -e "$tmp/shelf" ] || fail "a shelf was created although the drive table was bad"
[ -z "$(ls -A "$tmp/c")" ] || fail "something was written in the start folder"
echo "drives: all checks passed"
