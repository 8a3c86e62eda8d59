#!/usr/bin/env bash
# tarnwick and the terminal: a window smaller than 80 x 25 shows one line asking for a
# larger one and the screen comes back when it is large enough; a signal that ends the
# program (SIGTERM, SIGHUP) still gives the terminal back, and the program ends by that
# signal.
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
tmux -L "$sock" resize-window -x 80 -y 25
wait_for "MORVANTA Plus V 1.01"
wait_for "Version 1.01"
screen | grep -qF "Please make this window" && fail "the request stayed after the resize"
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
echo "tarnwick terminal: all checks passed"
