#!/usr/bin/env bash
# An unrecognised switch: the usage text on standard error, nothing on standard
# output, exit code 255; and the terminal untouched when run in one.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
sock="tarnwick-usage-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$tmp/c" "$tmp/shelf"
export MORVANTA_DRIVES="A=floppy:$tmp/shelf;C=$tmp/c"
cd "$tmp/c"

for args in "/X" "/" "-q=5" "/A=3 /Z my.dat"; do
    set +e
    # shellcheck disable=SC2086
    "$build/tarnwick" $args >"$tmp/out" 2>"$tmp/err" </dev/null
    code=$?
    set -e
    [ $code -eq 255 ] || fail "'$args' exit code $code"
    [ ! -s "$tmp/out" ] || fail "'$args' wrote to stdout"
    grep -qF "MORVANTA Plus(TM) Version 1.01" "$tmp/err" || fail "'$args' no usage text"
    grep -qF "TARNWICK /[ADF]=x datafile" "$tmp/err" || fail "'$args' no usage line"
    printf '\t/F=x - Allocate Space For x Files\n' | cmp -s - <(sed -n 11p "$tmp/err") ||
        fail "'$args' usage layout"
done
[ -z "$(ls -A "$tmp/c")" ] || fail "something was written in the start folder"

# In a terminal: the screen as it was before, not the alternate screen.
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$sock" send-keys "echo BEFORE; '$build/tarnwick' /X 2>/dev/null; echo \"code=\$?\"" Enter
for i in $(seq 50); do
    tmux -L "$sock" capture-pane -p | grep -q "^code=" && break
    sleep 0.1
done
tmux -L "$sock" capture-pane -p | grep -q "^code=255" || fail "no exit code 255 in the terminal"
tmux -L "$sock" capture-pane -p | grep -q "^BEFORE" || fail "the earlier screen is gone"
[ "$(tmux -L "$sock" display -p '#{alternate_on}')" = "0" ] || fail "left on the alternate screen"
echo "tarnwick usage: all checks passed"
