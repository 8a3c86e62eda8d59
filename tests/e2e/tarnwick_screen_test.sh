#!/usr/bin/env bash
# tarnwick in a real terminal (tmux, 80 x 25): the first screen, a walk through the
# menus, Alt-X, exit code 0, and the terminal given back (main screen, cooked mode).
set -euo pipefail
build=$(cd "$1" && pwd)
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
sock="tarnwick-e2e-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tmux -L "$sock" capture-pane -p >&2 2>/dev/null || true
    exit 1
}
mkdir -p "$tmp/c" "$tmp/shelf"

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$sock" set -g escape-time 0 >/dev/null
row() { tmux -L "$sock" capture-pane -p | sed -n "$(($1 + 1))p"; }
screen() { tmux -L "$sock" capture-pane -p; }
# Waits until the screen holds the text (5 s at most).
wait_for() {
    local i
    for i in $(seq 50); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}
keys() { tmux -L "$sock" send-keys "$@"; sleep 0.25; }

tmux -L "$sock" send-keys "cd '$tmp/c' && MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$build/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
wait_for "Press <F1> At Any Time To View On-Disk Manual"

# The first screen.
r0=$(row 0)
[ "${r0:0:22}" = " MORVANTA Plus V 1.01 " ] || fail "title: '${r0:0:22}'"
[ "${#r0}" -eq 80 ] && [ "${r0:72:8}" = "TARNWICK" ] || fail "catalog name not ending in column 79: '$r0'"
[ "${r0:23:6}" = "Backup" ] || fail "Backup not at column 23"
[ "${r0:31:5}" = "Setup" ] || fail "Setup not at column 31"
[ "${r0:38:9}" = "Utilities" ] || fail "Utilities not at column 38"
[ "${r0:49:7}" = "Reports" ] || fail "Reports not at column 49"
[ "${r0:58:3}" = "DOS" ] || fail "DOS not at column 58"
r2=$(row 2); r3=$(row 3)
for label in "Backed Up:" "To Restore:" "No Disks:"; do
    [[ "$r2" == *"$label"* ]] || fail "label $label missing"
done
for label in "To Add:" "Queries:" "Total K:"; do
    [[ "$r3" == *"$label"* ]] || fail "label $label missing"
done
[ "${r2:3:10}" = "Backed Up:" ] && [ "${r3:61:8}" = "Total K:" ] || fail "labels misplaced"
for r in 8 9 10 11 12; do
    [[ "$(row $r)" == *"■"* ]] || fail "banner row $r has no small squares"
done
r15=$(row 15)
[ "${r15:34:12}" = "Version 1.01" ] || fail "Version 1.01 not centred on row 15"
[[ "$(row 23)" == *"Press <F1> At Any Time To View On-Disk Manual"* ]] || fail "row 23"
r5=$(row 5); r24=$(row 24)
[ "${r5:0:1}" = "╔" ] && [ "${r24:79:1}" = "┘" ] || fail "boxes"

# Menus: Backup opens with its first description; Right goes to Setup.
keys Enter
wait_for "Start Backup"
[[ "$(row 23)" == *"Add Any Tagged Files To The Backup Disks"* ]] || fail "description of Start Backup"
keys Right
wait_for "Global File Specs"
screen | grep -qF "Sound On" || fail "Setup pull-down without its sound toggle"
# The sound toggle keeps the pull-down open and changes its text.
keys Up Enter
wait_for "Sound Off"
keys Escape
keys Escape
# Alt-U does nothing; Alt-Q opens Utilities.
keys M-u
screen | grep -qF "Re-Log Disk(s)" && fail "Alt-U opened something"
keys M-q
wait_for "Re-Log Disk(s)"
[[ "$(row 1)" == *"┌────────────────┐"* ]] || fail "Utilities pull-down frame"
keys Escape
keys Escape
# An operation not in the program yet: error box, then the pull-down again.
keys Enter Enter
wait_for "Not Available Yet"
wait_for "E R R O R"
sleep 0.5  # the box beeps first and takes no key typed before its wait
keys Space
wait_for "Start Backup"
screen | grep -qF "Not Available Yet" && fail "the error box did not close"
# Ctrl-C is only a key.
keys C-c
sleep 0.3
[ -e "$tmp/code" ] && fail "Ctrl-C ended the program"
keys M-x
# Exit saves the catalog and offers the copy to the master disk: Escape skips it.
wait_for "Please Insert Master Disk And Press <ENTER>"
keys Escape
for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
[ "$(cat "$tmp/code" 2>/dev/null)" = "exit=0" ] || fail "exit code: $(cat "$tmp/code" 2>/dev/null)"

# The terminal is given back: not on the alternate screen, not raw, echo on.
[ "$(tmux -L "$sock" display -p '#{alternate_on}')" = "0" ] || fail "still on the alternate screen"
keys "stty -a > '$tmp/stty'" Enter
for i in $(seq 30); do [ -s "$tmp/stty" ] && break; sleep 0.1; done
grep -qw -- "icanon" "$tmp/stty" && grep -qw -- "echo" "$tmp/stty" && grep -qw -- "isig" "$tmp/stty" ||
    fail "terminal left in raw mode: $(cat "$tmp/stty")"
grep -qw -- "-icanon" "$tmp/stty" && fail "terminal left without icanon"
echo "tarnwick screen: all checks passed"
