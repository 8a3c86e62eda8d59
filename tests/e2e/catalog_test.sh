#!/usr/bin/env bash
# The catalog file end to end: a first run that ends with Exit writes the empty catalog;
# the next start keeps a .BAK copy; a catalog cut short or holding a row whose directory
# does not exist is refused with a box and exit code 0, and .BAK keeps the good copy.
set -euo pipefail
build=$(cd "$1" && pwd)
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
sock="tarnwick-cat-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    tmux -L "$sock" capture-pane -p >&2 2>/dev/null || true
    exit 1
}
mkdir -p "$tmp/c" "$tmp/shelf" "$tmp/work"
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$sock" set -g escape-time 0 >/dev/null
screen() { tmux -L "$sock" capture-pane -p; }
keys() { tmux -L "$sock" send-keys "$@"; }
wait_for() {
    local i
    for i in $(seq 50); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}
start() {
    rm -f "$tmp/code"
    keys "clear; cd '$tmp/work' && MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$build/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
}
finished() {
    for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
    [ "$(cat "$tmp/code" 2>/dev/null)" = "exit=0" ] || fail "$1: exit code $(cat "$tmp/code" 2>/dev/null)"
}
run_to_exit() {
    start
    wait_for "Press <F1> At Any Time To View On-Disk Manual"
    keys M-x
    wait_for "Please Insert Master Disk And Press <ENTER>"
    keys Escape
    finished "$1"
}
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
bytes() { printf "$(sed 's/../\\x&/g' <<<"$1")"; }

# Magic, version 101, the default setup record, no disks, the two global entries, no
# directories, no rows, nextSerial 0.
empty=5441524e5749434b2e444154650001000200000001000000a00f2c0101000000
empty+=000000000000020003002a2e2a010005002a2e42414b00000000000000000000
run_to_exit "first run"
[ -e "$tmp/work/TARNWICK.BAK" ] && fail "a .BAK was made although there was no catalog"
[ "$(hex "$tmp/work/TARNWICK.DAT")" = "$empty" ] || fail "empty catalog bytes: $(hex "$tmp/work/TARNWICK.DAT")"
ls "$tmp/work" | grep -q '\$\$\$' && fail "a temporary file was left beside the catalog"

run_to_exit "second run"
cmp -s "$tmp/work/TARNWICK.DAT" "$tmp/work/TARNWICK.BAK" || fail "the .BAK is not a copy of the catalog"
cp "$tmp/work/TARNWICK.DAT" "$tmp/good"

refused() {
    start
    wait_for "Data File Is Damaged"
    wait_for "E R R O R"
    screen | grep -qF "$2" || fail "$1: the reason is not shown"
    sleep 0.5  # the box beeps first and takes no key typed before its wait
    keys Space
    finished "$1"
    cmp -s "$tmp/work/TARNWICK.BAK" "$tmp/good" || fail "$1: the .BAK lost the good copy"
}

head -c 40 "$tmp/good" > "$tmp/work/TARNWICK.DAT"
refused "catalog cut short" "The Data File Ends Too Early"
[ "$(stat -c %s "$tmp/work/TARNWICK.DAT")" = 40 ] || fail "the damaged catalog was overwritten"

# One directory C:\ and one row whose dirIndex (5) is beyond it.
bad=${empty%0000000000000000}                           # up to the directory count
bad+=0100030043.3a5c0000                                # one directory C:\ with no local list
bad+=010000000000                                       # one row, nextSerial 0
bad+=05412e54585400000100050000000000ffffff030000000000  # A.TXT, dirIndex 5
bytes "${bad//./}" > "$tmp/work/TARNWICK.DAT"
refused "row of a missing directory" "A File Refers To A Directory That Does Not Exist"
echo "catalog: all checks passed"
