# harness.sh - sourced by the end-to-end scripts that drive tarnwick in tmux at 80 x 25.
# Takes the build folder as $1; gives a private tmux server, a temporary folder $tmp
# (with c/ and shelf/ for drives C: and A:), and the helpers below. Everything is
# cleaned up on exit.
set -euo pipefail
build=$(cd "$1" && pwd)
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
sock="tarnwick-e2e-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"; }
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

# ---- Backup and restore runs (the scripts set $drives and make $tmp/work) ----------------

# Starts tarnwick in the work folder, where its catalog file lives, on the drives of
# $drives, and waits for its first screen.
start_backup_program() {
    rm -f "$tmp/code"
    keys "clear; cd '$tmp/work' && MORVANTA_DRIVES='$drives' '$build/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
    wait_for "Press <F1> At Any Time To View On-Disk Manual"
}

# The background colour where the text begins.
bg_at() { local c; c=$(colours_at "$1"); echo "${c#* }"; }

# Disk numbers of the set and the names of their disks on the shelf.
declare -A disk_name
# What the last run asked for, in order: "blank N" and "disk N".
prompts=()

# Answers the prompts of a run until the Backup pull-down is back (its item "Restore
# Directory" shows again): a new blank 720K disk for "Please Insert Blank Disk (No N)",
# the set's disk N for "Please Insert Disk No N", Enter at the warning about queries.
# With $1 "wrong disk" the first "Please Insert Disk No N" is answered with another disk of
# the set, and the red "Incorrect Disk" box that follows with disk N. With $1 "damage" red
# boxes "Error Restoring File: Will Convert To Query" are counted in $error_boxes and
# closed with a key. Any other error box ends the test. $queries_warned tells whether the
# warning about queries came.
answer_run() {
    local mode=${1:-} deadline=$((SECONDS + 40)) shown n name wrong=
    prompts=()
    error_boxes=0
    queries_warned=no
    while :; do
        ((SECONDS < deadline)) || fail "the run did not end"
        shown=$(screen)
        if grep -qF "Error Restoring File: Will Convert To Query" <<<"$shown"; then
            [ "$mode" = damage ] || fail "error box while restoring"
            grep -qF "E R R O R" <<<"$shown" || fail "the restore error is not in an error box"
            [ "$(bg_at "Error Restoring File")" = 41 ] || fail "the restore error box is not red: $(colours_at "Error Restoring File")"
            error_boxes=$((error_boxes + 1))
            answer_box Space
            wait_gone "Error Restoring File: Will Convert To Query"
        elif [ -n "$wrong" ] && grep -qF "Incorrect Disk" <<<"$shown"; then
            grep -qF "HARDWARE ERROR" <<<"$shown" || fail "Incorrect Disk is not in a hardware error box"
            [ "$(bg_at "Incorrect Disk")" = 41 ] || fail "the Incorrect Disk box is not red: $(colours_at "Incorrect Disk")"
            mvdisk A: insert "${disk_name[$wrong]}" || fail "mvdisk insert failed"
            prompts+=("incorrect")
            wrong=
            mode=
            answer_box Enter
            wait_gone "Incorrect Disk"
        elif grep -qE "E R R O R|HARDWARE ERROR|E X C E P T I O N" <<<"$shown"; then
            fail "error box during the run"
        elif grep -qF "There Are Still Unanswered Queries" <<<"$shown"; then
            [ "$queries_warned" = no ] || fail "the warning about queries came twice"
            queries_warned=yes
            answer_box Enter
            wait_gone "There Are Still Unanswered Queries"
        elif n=$(grep -o "Please Insert Blank Disk (No [0-9]*) And Press <ENTER>" <<<"$shown"); then
            n=${n#*No }; n=${n%%)*}
            [ -z "${disk_name[$n]:-}" ] || fail "blank disk asked for disk $n, which the set has"
            name=$(mvdisk A: new 720) || fail "mvdisk new failed"
            disk_name[$n]=$name
            prompts+=("blank $n")
            answer_box Enter
            wait_gone "Please Insert Blank Disk (No $n) And Press <ENTER>"
        elif n=$(grep -o "Please Insert Disk No [0-9]* And Press <ENTER>" <<<"$shown"); then
            n=${n#*No }; n=${n%% *}
            name=${disk_name[$n]:-}
            [ -n "$name" ] || fail "asked for disk $n, which the set does not have"
            [ "$(bg_at "Please Insert Disk No $n")" = 46 ] || fail "the disk prompt is not cyan: $(colours_at "Please Insert Disk No $n")"
            if [ "$mode" = "wrong disk" ]; then
                wrong=$n
                name=${disk_name[$((n % total + 1))]}
            fi
            mvdisk A: insert "$name" || fail "mvdisk insert $name failed"
            prompts+=("disk $n")
            answer_box Enter
            wait_gone "Please Insert Disk No $n And Press <ENTER>"
        elif grep -qF "Restore Directory" <<<"$shown"; then
            break
        else
            sleep 0.1
        fi
    done
}

# The items of the Backup pull-down, in order.
items=("Start Backup" "Answer Queries" "Restore Tagged" "Restore Queries" "Restore All" "Restore Directory")
# The index of the highlighted item of the open pull-down: the one whose colours are not
# those of the others.
highlighted() {
    local i c
    declare -A seen
    local -a colour
    for i in "${!items[@]}"; do
        c=$(colours_at " ${items[i]}")
        colour[i]=$c
        seen[$c]=$((${seen[$c]:-0} + 1))
    done
    for i in "${!items[@]}"; do
        [ "${seen[${colour[i]}]}" = 1 ] && { echo "$i"; return; }
    done
    echo -1
}
# Runs the item $1 of the Backup pull-down, opening it from the menu bar when it is not
# open, and waits for the pull-down to go.
run_item() {
    local want i from at
    for i in "${!items[@]}"; do [ "${items[i]}" = "$1" ] && want=$i; done
    if ! screen | grep -qF "Restore Directory"; then
        keys Enter
        wait_for "Restore Directory"
    fi
    for i in $(seq 30); do
        at=$(highlighted)
        [ "$at" = "$want" ] && break
        if ((at >= 0)) && [ "$at" != "${from:-}" ]; then
            from=$at
            if ((at < want)); then keys Down; else keys Up; fi
        fi
        sleep 0.1
    done
    [ "$(highlighted)" = "$want" ] || fail "could not highlight $1 (highlighted: $(highlighted))"
    keys Enter
}
