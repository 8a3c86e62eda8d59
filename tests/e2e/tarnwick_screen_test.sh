#!/usr/bin/env bash
# tarnwick in a real terminal (tmux, 80 x 25): the first screen, a walk through the
# menus, Alt-X, exit code 0, and the terminal given back (main screen, cooked mode).
. "$(dirname "$0")/harness.sh"

start_tarnwick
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
keys Escape Escape
wait_gone "Global File Specs"
# Alt-U does nothing; Alt-Q opens Utilities.
keys_unseen M-u
screen | grep -qF "Re-Log Disk(s)" && fail "Alt-U opened something"
keys M-q
wait_for "Re-Log Disk(s)"
[[ "$(row 1)" == *"┌────────────────┐"* ]] || fail "Utilities pull-down frame"
keys Escape Escape
wait_gone "Re-Log Disk(s)"
# Start Backup with nothing to add (drive C: is empty): error box, then the pull-down
# again.
keys Enter Enter
wait_for "No Files To Backup"
wait_for "E R R O R"
answer_box Space
wait_for "Start Backup"
screen | grep -qF "No Files To Backup" && fail "the error box did not close"
# Ctrl-C is only a key.
keys_unseen C-c
[ -e "$tmp/code" ] && fail "Ctrl-C ended the program"
# Exit saves the catalog and offers the copy to the master disk: Escape skips it.
exit_from_menus "Alt-X"
expect_terminal_given_back "after Alt-X"
grep -qw -- "-icanon" "$tmp/stty" && fail "terminal left without icanon"
echo "tarnwick screen: all checks passed"
