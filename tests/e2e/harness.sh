# harness.sh - sourced by the end-to-end scripts that drive tarnwick in tmux at 80 x 25.
# Takes the build folder as $1; gives a private tmux server, a temporary folder $tmp
# (with c/ and shelf/ for drives C: and A:), and the helpers below. Everything is
# cleaned up on exit.
set -euo pipefail
build=$(cd "$1" && pwd)
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
sock="tarnwick-e2e-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$tmp/c" "$tmp/shelf"

# Ends the test with a message and the screen as it is.
fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tmux -L "$sock" capture-pane -p >&2 2>/dev/null || true
    exit 1
}

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$sock" set -g escape-time 0 >/dev/null

screen() { tmux -L "$sock" capture-pane -p; }
# Row n (from 0) of the screen.
row() { screen | sed -n "$(($1 + 1))p"; }
keys() { tmux -L "$sock" send-keys "$@"; }

# Waits until the screen holds the text (5 s at most).
wait_for() {
    local i
    for i in $(seq 50); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}

# Starts tarnwick in the folder $1 (default $tmp/c) with drives A: and C: on $tmp; its
# exit code lands in $tmp/code as "exit=N".
start_tarnwick() {
    rm -f "$tmp/code"
    keys "clear; cd '${1:-$tmp/c}' && MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$build/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
}

# Waits for tarnwick to end and checks its exit code was 0.
expect_exit_zero() {
    local i
    for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
    [ "$(cat "$tmp/code" 2>/dev/null)" = "exit=0" ] || fail "$1: exit code $(cat "$tmp/code" 2>/dev/null)"
}

# The terminal is the shell's again: not on the alternate screen, cooked mode, echo on.
expect_terminal_given_back() {
    [ "$(tmux -L "$sock" display -p '#{alternate_on}')" = "0" ] || fail "$1: still on the alternate screen"
    rm -f "$tmp/stty"
    keys "stty -a > '$tmp/stty'" Enter
    for i in $(seq 30); do [ -s "$tmp/stty" ] && break; sleep 0.1; done
    grep -qw -- "icanon" "$tmp/stty" && grep -qw -- "echo" "$tmp/stty" && grep -qw -- "isig" "$tmp/stty" ||
        fail "$1: terminal left raw: $(cat "$tmp/stty")"
}

# Exit from the menu bar: Alt-X, then Escape at the offer to copy the catalog file to
# the master disk.
exit_from_menus() {
    keys M-x
    wait_for "Please Insert Master Disk And Press <ENTER>"
    keys Escape
    expect_exit_zero "$1"
}

# Presses a key in a box once the box waits for it: boxes beep first and take no key
# typed before their wait.
answer_box() {
    sleep 0.5
    keys "$@"
}
