#!/usr/bin/env bash
# mvbackup end to end, as cron runs it (standard input closed, no terminal): a first
# backup of a tree onto 720K virtual floppies and an incremental one after a change and
# a deletion, each ending with 0 and its summary; mvpull of every disk gives the tree
# back; tarnwick then has nothing to add and the deleted file as a query. A folder
# without a catalog ends at once with 2 and writes nothing; neither mvbackup nor
# mvrebuild links a terminal library. One program at a time per catalog: mvbackup is
# refused while tarnwick runs and takes the catalog once tarnwick was killed; tarnwick is
# refused (a box, exit 1) while another program holds the lock.
. "$(dirname "$0")/harness.sh"
drives="A=floppy:$tmp/shelf:720;C=$tmp/c"
mkdir -p "$tmp/work"
mvbackup() {
    (cd "$tmp/work" && MORVANTA_DRIVES="$drives" timeout 60 "$build/tools/mvbackup" "$@" <&- >"$tmp/out" 2>"$tmp/err")
}
gen() {
    python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[2])).randbytes(int(sys.argv[1])))' \
        "$2" "$3" > "$1"
}
tree_files() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

mkdir -p "$tmp/c/DOCS" "$tmp/c/UTIL"
gen "$tmp/c/DOCS/REPORT.DOC" $((500 * 1024)) 1
gen "$tmp/c/UTIL/TOOL.EXE" $((900 * 1024)) 2
gen "$tmp/c/README.TXT" 3000 3
gen "$tmp/c/GONE.TXT" 2000 4

# No catalog here: one line, exit 2, nothing written (not even a lock).
set +e
mvbackup
rc=$?
set -e
[ "$rc" = 2 ] || fail "without a catalog: exit code $rc"
[ "$(wc -l < "$tmp/err")" = 1 ] && grep -qF "No Data File TARNWICK.DAT" "$tmp/err" || fail "without a catalog: $(cat "$tmp/err")"
[ -z "$(ls -A "$tmp/work")" ] || fail "without a catalog something was written: $(ls "$tmp/work")"

# A first tarnwick session makes the catalog (drive C: its source, A: its destination).
start_backup_program
keys M-x
wait_for "Please Insert Master Disk And Press <ENTER>"
keys Escape
expect_exit_zero "first session"

set +e
mvbackup
rc=$?
set -e
[ "$rc" = 0 ] || fail "first backup: exit code $rc: $(cat "$tmp/err")"
grep -qE '^Backup Done: 4 Files, [0-9]+K On [0-9]+ Disks In [0-9]+ s$' "$tmp/out" || fail "first backup said: $(cat "$tmp/out")"
grep -qF "Updating Backup Disk No 1" "$tmp/out" || fail "no line per disk: $(cat "$tmp/out")"
grep -qE ' Backup 4 files [0-9]+K [0-9]+ disks [0-9]+ s done' "$tmp/work/TARNWICK.LOG" || fail "run log: $(cat "$tmp/work/TARNWICK.LOG")"

gen "$tmp/c/README.TXT" 4000 5
rm "$tmp/c/GONE.TXT"
set +e
mvbackup
rc=$?
set -e
[ "$rc" = 0 ] || fail "incremental backup: exit code $rc: $(cat "$tmp/err")"
grep -qE '^Backup Done: 1 File, [0-9]+K On 1 Disk In [0-9]+ s$' "$tmp/out" || fail "incremental backup said: $(cat "$tmp/out")"

# Every disk through mvpull gives the tree back (the deleted file included: its copy is
# still on the disks).
mkdir -p "$tmp/restored"
for disk in $(ls "$tmp/shelf" | grep -v '^\.'); do
    [ -d "$tmp/shelf/$disk" ] || continue
    MORVANTA_DRIVES="$drives" "$build/tools/mvdisk" A: insert "$disk"
    MORVANTA_DRIVES="A=floppy:$tmp/shelf:720;C=$tmp/restored" "$build/tools/mvpull" A: '*.*' > /dev/null ||
        fail "mvpull of $disk failed"
done
for f in DOCS/REPORT.DOC UTIL/TOOL.EXE README.TXT; do
    cmp -s "$tmp/c/$f" "$tmp/restored/$f" || fail "$f did not come back as it is"
done

# tarnwick: nothing to add, the deleted file a query.
start_backup_program
expect_figure "To Add:" 0 "after mvbackup"
expect_figure "Queries:" 1 "after mvbackup"

# While tarnwick runs, mvbackup is refused and says who holds the catalog.
set +e
mvbackup
rc=$?
set -e
[ "$rc" = 2 ] && grep -qF "TARNWICK.DAT Is In Use By tarnwick, process" "$tmp/err" || fail "mvbackup beside tarnwick: $rc $(cat "$tmp/err")"
# Killed, tarnwick leaves the lock behind it free.
pid=$(grep -o 'process [0-9]*' "$tmp/work/TARNWICK.LCK" | grep -o '[0-9]*') || fail "no holder in the lock file"
kill -KILL "$pid" || fail "no tarnwick to kill"
tmux -L "$sock" respawn-pane -k "bash --norc --noprofile"  # a fresh shell in a sane terminal
set +e
mvbackup
rc=$?
set -e
[ "$rc" = 0 ] || fail "mvbackup after tarnwick was killed: exit code $rc: $(cat "$tmp/err")"

# tarnwick refused while another program holds the lock: a box, then exit 1.
flock "$tmp/work/TARNWICK.LCK" sleep 20 >/dev/null 2>&1 &
holder=$!
sleep 0.3
rm -f "$tmp/code"
keys "clear; cd '$tmp/work' && MORVANTA_DRIVES='$drives' '$build/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
wait_for "Data File Is In Use By Another Program"
answer_box Space
for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
[ "$(cat "$tmp/code" 2>/dev/null)" = "exit=1" ] || fail "tarnwick beside a lock holder ended with $(cat "$tmp/code" 2>/dev/null)"
pkill -P "$holder" 2>/dev/null || true
kill "$holder" 2>/dev/null || true

# No terminal library in the programs that run without one.
for program in tools/mvbackup tools/mvrebuild; do
    ! ldd "$build/$program" | grep -qi curses || fail "$program links a terminal library"
done
echo "mvbackup: all checks passed"
