#!/usr/bin/env bash
# The general setup form end to end: "Backup Hidden Files?" changed in the form reaches
# the catalog file at exit and shows again at the next start; a maximum of 0 directories
# is refused with its box and the field again; Escape changes nothing.
. "$(dirname "$0")/harness.sh"
mkdir -p "$tmp/work"
# The 16-bit value at a byte offset of the catalog file (one source drive: the setup
# record's backupHiddenFiles is at 22, maxDirectories at 26).
field() { od -An -tu2 -j"$1" -N2 "$tmp/work/TARNWICK.DAT" | tr -d ' '; }
open_form() {
    keys M-s
    wait_for "Global File Specs"
    keys e
    wait_for "Configure General Setup"
}
# The text of the form's row for a label (screen rows 9-15).
form_row() { screen | grep -F -- "$1" | head -n 1; }

start_tarnwick "$tmp/work"
wait_for "Press <F1> At Any Time To View On-Disk Manual"
open_form
[[ "$(form_row "Backup Hidden Files?")" == *"Backup Hidden Files? N "* ]] || fail "hidden files not N at first"
[[ "$(form_row "Maximum No Of Directories")" == *"Maximum No Of Directories 300 "* ]] || fail "directories not 300"
# To "Backup Hidden Files?", y; to the directories, 0 over the 3 of 300 and blanks.
keys Down Down Down y Down Down Down "0  " C-j
wait_for "Maximum No Of Directories Is Too Small"
wait_for "Enter At Least 1"
answer_box Space
wait_for "Configure General Setup"
# Back in the directories field: 250, Enter on the last field accepts.
keys "250" Enter
wait_for "Configure General Setup Parameters"
screen | grep -qF "Source Drive(s)" && fail "the form stayed open"
exit_from_menus "first run"
[ "$(field 22)" = 1 ] || fail "backupHiddenFiles in the catalog file: $(field 22)"
[ "$(field 26)" = 250 ] || fail "maxDirectories in the catalog file: $(field 26)"

# The next start shows the saved values; Escape after changes keeps them.
start_tarnwick "$tmp/work"
wait_for "Press <F1> At Any Time To View On-Disk Manual"
open_form
[[ "$(form_row "Backup Hidden Files?")" == *"Backup Hidden Files? Y "* ]] || fail "hidden files not Y after restart"
[[ "$(form_row "Maximum No Of Directories")" == *"Maximum No Of Directories 250 "* ]] || fail "directories not 250"
keys Down Down Down n Down Down Down 9
wait_for "Maximum No Of Directories 950"
keys Escape
wait_for "Configure General Setup Parameters"
exit_from_menus "second run"
[ "$(field 22)" = 1 ] || fail "Escape changed backupHiddenFiles: $(field 22)"
[ "$(field 26)" = 250 ] || fail "Escape changed maxDirectories: $(field 26)"
echo "setup: all checks passed"
