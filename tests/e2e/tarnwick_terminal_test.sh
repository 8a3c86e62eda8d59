#!/usr/bin/env bash
# tarnwick and the terminal: a window smaller than 80 x 25 shows one line asking for a
# larger one and the screen comes back when it is large enough; a signal that ends the
# program (SIGTERM, SIGHUP) still gives the terminal back.
set -euo pipefail
build=$(cd "$1" && pwd)
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
sock="tarnwick-term-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    tmux -L "$sock" capture-pane -p >&2 2>/dev/null || true
    exit 1
}
mkdir -p "$tmp/c" "$tmp/shelf"
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$sock" set -g escape-time 0 >/dev/null
screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {
    local i
    for i in $(seq 50); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}
start() {
    rm -f "$tmp/code" "$tmp/stty"
    tmux -L "$sock" send-keys "clear; cd '$tmp/c' && MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$build/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
    wait_for "Press <F1> At Any Time To View On-Disk Manual"
}
# The terminal is the shell's again: main screen, cooked mode with echo.
given_back() {
    [ "$(tmux -L "$sock" display -p '#{alternate_on}')" = "0" ] || fail "$1: still on the alternate screen"
    tmux -L "$sock" send-keys "stty -a > '$tmp/stty'" Enter
    for i in $(seq 30); do [ -s "$tmp/stty" ] && break; sleep 0.1; done
    grep -qw -- "icanon" "$tmp/stty" && grep -qw -- "echo" "$tmp/stty" || fail "$1: terminal left raw"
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
tmux -L "$sock" send-keys M-x
wait_for "Please Insert Master Disk And Press <ENTER>"
tmux -L "$sock" send-keys Escape
for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
[ "$(cat "$tmp/code")" = "exit=0" ] || fail "exit after resize: $(cat "$tmp/code")"
given_back "after resize"

for sig in TERM HUP; do
    start
    pid=$(program_pid) || fail "no tarnwick process"
    kill -s "$sig" "$pid"
    for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
    [ -e "$tmp/code" ] || fail "SIG$sig did not end the program"
    given_back "SIG$sig"
done
echo "tarnwick terminal: all checks passed"
