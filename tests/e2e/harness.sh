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

# Waits until the text has left the screen (5 s at most).
wait_gone() {
    local i
    for i in $(seq 50); do
        [[ "$(screen)" == *"$1"* ]] || return 0
        sleep 0.1
    done
    fail "still on the screen: $1"
}

# The figure after a label of the status panel (rows 2 and 3).
figure() {
    screen | sed -n 3,4p | grep -o -- "$1 [0-9]*" | grep -o '[0-9]*$' || true
}
expect_figure() {
    [ "$(figure "$1")" = "$2" ] || fail "$3: '$1' shows '$(figure "$1")', expected $2"
}

# The colours in effect where the text begins on its row, as "foreground background".
colours_at() {
    local line prefix code fg=39 bg=49
    line=$(tmux -L "$sock" capture-pane -p -e)
    line=$(grep -m1 -F -- "$1" <<<"$line" || true)
    [ -n "$line" ] || { echo none; return; }
    prefix=${line%%"$1"*}
    for code in $(grep -o $'\e\[[0-9;]*m' <<<"$prefix" | sed $'s/\e\\[//; s/m$//; s/^$/0/; s/;/ /g'); do
        case $code in
            0) fg=39 bg=49 ;;
            3[0-9] | 9[0-7]) fg=$code ;;
            4[0-9] | 10[0-7]) bg=$code ;;
        esac
    done
    echo "$fg $bg"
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

# Presses a key in the box on the screen until the screen changes (its text or its
# colours): a box beeps first and throws away keys typed before it waits, so a key that
# was thrown away is pressed again (3 s each, five times at most).
answer_box() {
    local before i try
    before=$(tmux -L "$sock" capture-pane -p -e)
    for try in 1 2 3 4 5; do
        keys "$@"
        for i in $(seq 30); do
            [ "$(tmux -L "$sock" capture-pane -p -e)" != "$before" ] && return 0
            sleep 0.1
        done
    done
    fail "the box did not take: $*"
}

# The bytes the running tarnwick has read so far (from the terminal and its files).
bytes_read() {
    local pid
    pid=$(pgrep -P "$(tmux -L "$sock" display -p '#{pane_pid}')" -x tarnwick) || fail "no tarnwick process"
    awk '/^rchar/ { print $2 }' "/proc/$pid/io"
}

# Presses keys that change nothing on the screen, and waits until tarnwick has read them
# (5 s at most). It first waits until tarnwick has read nothing for half a second (it
# waits for a key: a box's beep pauses for a quarter of a second before that).
keys_unseen() {
    local before i still=0
    before=$(bytes_read)
    for i in $(seq 100); do
        sleep 0.1
        if [ "$(bytes_read)" = "$before" ]; then
            still=$((still + 1))
            [ "$still" -ge 5 ] && break
        else
            still=0
            before=$(bytes_read)
        fi
    done
    keys "$@"
    for i in $(seq 50); do
        [ "$(bytes_read)" -gt "$before" ] && return 0
        sleep 0.1
    done
    fail "tarnwick did not read: $*"
}
