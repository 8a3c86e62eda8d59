#!/usr/bin/env bash
# The backup alarm end to end: /A=7 with a catalog file 9 days old beeps and shows the
# alarm box, B goes on into the program and another key ends it with exit code 0; a
# catalog file 3 days old, or none, ends the run at once with exit code 0, without
# touching the screen and without needing a terminal at all.
. "$(dirname "$0")/harness.sh"
mkdir -p "$tmp/work"
drives="A=floppy:$tmp/shelf;C=$tmp/c"

# Starts tarnwick with the arguments in the work folder, in the tmux window.
start_with() {
    rm -f "$tmp/code"
    keys "clear; echo BEFORE; cd '$tmp/work' && MORVANTA_DRIVES='$drives' '$build/tarnwick' $*; echo \"exit=\$?\" > '$tmp/code'" Enter
}
# Runs tarnwick with the arguments in the work folder with no terminal at all.
run_detached() {
    (cd "$tmp/work" && MORVANTA_DRIVES="$drives" "$build/tarnwick" "$@" </dev/null >"$tmp/out" 2>"$tmp/err")
}
aged() { touch -d "$1 days ago" "$tmp/work/TARNWICK.DAT"; }

# No catalog file yet: nothing to remind of.
run_detached /A=7 || fail "no catalog: exit code $?"
[ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] || fail "no catalog: wrote $(cat "$tmp/out" "$tmp/err")"
[ ! -e "$tmp/work/TARNWICK.DAT" ] || fail "no catalog: a catalog file was made"

# A first run makes the catalog file.
start_tarnwick "$tmp/work"
wait_for "Press <F1> At Any Time To View On-Disk Manual"
exit_from_menus "first run"

# 3 days old: not due. Without a terminal, and in one: the screen is left alone.
aged 3
run_detached /A=7 || fail "3 days: exit code $?"
[ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] || fail "3 days: wrote $(cat "$tmp/out" "$tmp/err")"
start_with /A=7
expect_exit_zero "3 days"
screen | grep -q "^BEFORE" || fail "3 days: the screen before the run is gone"
[ "$(tmux -L "$sock" display -p '#{alternate_on}')" = "0" ] || fail "3 days: on the alternate screen"

# Due exactly on the day (9 days, -a=9): the alarm box; Escape ends the run.
aged 9
start_with -a=9
wait_for "MORVANTA Plus Backup Alarm"
wait_for "It Is Now 9 Days Since The Last Backup"
wait_for "Press 'B' To Take A Backup"
screen | grep -qF "MORVANTA Plus V 1.01" && fail "the main screen is drawn under the alarm"
answer_box Escape
expect_exit_zero "alarm declined"
expect_terminal_given_back "alarm declined"
[ "$(find "$tmp/work/TARNWICK.DAT" -mtime +8 | wc -l)" = 1 ] || fail "declining the alarm wrote the catalog"

# 9 days old, due at 7: B goes on into the program.
start_with /A=7
wait_for "It Is Now 9 Days Since The Last Backup"
answer_box B
wait_for "Press <F1> At Any Time To View On-Disk Manual"
wait_for "MORVANTA Plus V 1.01"
exit_from_menus "alarm taken up"
# The run saved the catalog: it is new again, and the alarm is not due any more.
run_detached /A=1 || fail "after the backup run: exit code $?"
[ ! -s "$tmp/err" ] || fail "after the backup run: $(cat "$tmp/err")"
echo "alarm: all checks passed"
