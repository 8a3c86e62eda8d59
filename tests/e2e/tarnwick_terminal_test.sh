#!/usr/bin/env bash
# tarnwick and the terminal: a window smaller than 80 x 25 shows one line asking for a
# larger one, keys typed meanwhile are not acted on, and the screen comes back when it
# is large enough; a signal that ends the program (SIGTERM, SIGHUP) still gives the
# terminal back, and the program ends by that signal; a terminal type that cannot place
# the cursor, an unknown one and none at all are refused with one line and exit code 1.
. "$(dirname "$0")/harness.sh"
start() {
    start_tarnwick
    wait_for "Press <F1> At Any Time To View On-Disk Manual"
}
program_pid() { pgrep -P "$(tmux -L "$sock" display -p '#{pane_pid}')" -x tarnwick; }

start
tmux -L "$sock" resize-window -x 60 -y 20
wait_for "Please make this window at least 80 x 25"
screen | grep -qF "MORVANTA Plus V 1.01" && fail "the screen is drawn in a small window"
# Alt-X (Exit) typed blind is dropped: after the resize F1 reaches the menus. The key
# shows nothing: the program has read it before the window grows.
keys_unseen M-x
tmux -L "$sock" resize-window -x 80 -y 25
wait_for "MORVANTA Plus V 1.01"
wait_for "Version 1.01"
screen | grep -qF "Please make this window" && fail "the request stayed after the resize"
keys F1
wait_for "View MORVANTA Plus Manual"
screen | grep -qF "Please Insert Master Disk" && fail "a key typed in the small window was acted on"
keys Escape
wait_for "Version 1.01"
exit_from_menus "exit after resize"
expect_terminal_given_back "after resize"

for sig in TERM HUP; do
    start
    pid=$(program_pid) || fail "no tarnwick process"
    kill -s "$sig" "$pid"
    for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
    [ -e "$tmp/code" ] || fail "SIG$sig did not end the program"
    # Ended by the signal itself (128 + its number), not by a library's own exit.
    [ "$(cat "$tmp/code")" = "exit=$((128 + $(kill -l "$sig")))" ] ||
        fail "SIG$sig: $(cat "$tmp/code")"
    expect_terminal_given_back "SIG$sig"
done
# Terminals that cannot show the screen: one line on standard error, exit code 1, and
# the terminal left as it was.
refused() {
    local what=$1 env=$2 expected=$3
    rm -f "$tmp/code" "$tmp/err"
    keys "clear; echo BEFORE; cd '$tmp/c' && env $env MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$build/tarnwick' 2>'$tmp/err'; echo \"exit=\$?\" > '$tmp/code'" Enter
    for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
    [ "$(cat "$tmp/code" 2>/dev/null)" = "exit=1" ] || fail "$what: $(cat "$tmp/code" 2>/dev/null)"
    [ "$(wc -l <"$tmp/err")" = 1 ] || fail "$what: not one line: $(cat "$tmp/err")"
    grep -qF -- "$expected" "$tmp/err" || fail "$what: $(cat "$tmp/err")"
    screen | grep -q "^BEFORE" || fail "$what: the screen before the run is gone"
    [ "$(tmux -L "$sock" display -p '#{alternate_on}')" = "0" ] || fail "$what: on the alternate screen"
}
refused "TERM=dumb" "TERM=dumb" 'tarnwick: the terminal "dumb" cannot place the cursor'
refused "unknown TERM" "TERM=no-such-terminal" '"no-such-terminal" is not in the terminal database'
refused "no TERM" "-u TERM" "tarnwick: the terminal type is not set (TERM)"
echo "tarnwick terminal: all checks passed"
