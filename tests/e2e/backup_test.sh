#!/usr/bin/env bash
# A first backup and an incremental one, end to end, on 720K virtual floppies. The first
# run asks for blank disks until the tree (small files, files of several blocks, one that
# spans disks) is on the set. After a change, a shrink, an addition and a deletion the
# second run asks only for the disks that have work, and a restore from every disk of the
# set gives back the tree: the deleted file with its old bytes, nothing hidden, no .BAK
# file and no link.
. "$(dirname "$0")/harness.sh"
drives="A=floppy:$tmp/shelf:720;C=$tmp/c"
mvdisk() { MORVANTA_DRIVES="$drives" "$build/tools/mvdisk" "$@"; }
mvcat() { MORVANTA_DRIVES="$drives" "$build/tools/mvcat" "$@"; }
mkdir -p "$tmp/work"

# ---- Helpers ----------------------------------------------------------------------------

# Start Backup from the menu bar, answering every prompt (answer_run) until the Backup
# pull-down is back with Start Backup highlighted. $1 "queries": the warning about
# unanswered queries must come; "none": it must not.
run_backup() {
    keys Enter
    wait_for "Answer Queries"
    keys Enter
    wait_gone "Answer Queries"
    answer_run
    [ "$1" = "$([ "$queries_warned" = yes ] && echo queries || echo none)" ] ||
        fail "the warning about unanswered queries: expected $1, came: $queries_warned"
    [ "$(colours_at " Start Backup")" != "$(colours_at " Answer ")" ] ||
        fail "Start Backup is not highlighted when the run has ended"
}

# Lists disk N of the set into $tmp/$1.N (one stored path per block file) and checks its
# marker file and that every file in its numbered sub-directories is a block file.
list_disk() {
    local n=$2 name=${disk_name[$2]}
    [ -e "$tmp/shelf/$name/TARNWICK.$n" ] || fail "$name carries no marker TARNWICK.$n: $(ls "$tmp/shelf/$name")"
    mvdisk A: insert "$name"
    mvcat A: > "$tmp/$1.$n" || fail "mvcat of disk $n ($name) failed"
    [ "$(wc -l < "$tmp/$1.$n")" -eq "$(find "$tmp/shelf/$name" -mindepth 2 -type f | wc -l)" ] ||
        fail "disk $n ($name) holds files that are not block files"
}

# Whether the listing $1 holds a block of one of the files given after it.
holds() {
    local listing=$1
    shift
    local path
    for path; do grep -qxF -- "$path" "$listing" && return 0; done
    return 1
}

# Regular files of a tree a backup takes: no hidden name, no .BAK, no link (relative paths).
backed_up_files() {
    (cd "$1" && find . -type f ! -name '.*' ! -name '*.BAK' ! -path '*/.*' | sed 's|^\./||' | sort)
}

# ---- The tree ---------------------------------------------------------------------------

# gen FILE BYTES SEED: bytes from a seeded generator, so every run writes the same tree.
gen() {
    python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[2])).randbytes(int(sys.argv[1])))' \
        "$2" "$3" > "$1"
}
cd "$tmp/c"
mkdir -p DOCS/OLD SRC
gen A1BIG.DAT $((700 * 1024)) 1         # three blocks
gen A2BIG.DAT $((350 * 1024)) 2         # two blocks
gen HUGE.DAT $((1600 * 1024)) 3         # six blocks: more than a 720K disk holds
gen SHRINK.DAT $((650 * 1024)) 4        # three blocks, shrunk to one below
for i in 1 2 3 4 5 6 7 8 9; do seq $((i * 100)) > DOCS/NOTE$i.TXT; done
for i in 1 2 3 4; do seq $((i * 37)) | sed 's/^/old line /' > DOCS/OLD/PAGE$i.TXT; done
for i in 1 2 3 4 5 6 7 8; do seq $((i * 20)) | sed "s/.*/int f$i(void) { return &; }/" > SRC/MOD$i.C; done
seq 1000 > SRC/GONE.C
echo "PATH=C:\\" > README
echo "path" > .PROFILE
echo "not for the backup" > DOCS/.SECRET
seq 50 > OLD.BAK
seq 60 > DOCS/NOTE1.BAK
ln -s DOCS/NOTE1.TXT LINK.TXT
ln -s DOCS LINKDIR
find . -exec touch -h -d '2024-03-04 05:06:08' {} +
count=$(backed_up_files "$tmp/c" | wc -l)
[ "$count" -ge 25 ] || fail "the tree holds only $count files"

# ---- The first run ----------------------------------------------------------------------

start_backup_program
wait_for "Press <F1> At Any Time To View On-Disk Manual"
expect_figure "To Add:" "$count" "first start"
expect_figure "Backed Up:" 0 "first start"
expect_figure "No Disks:" 0 "first start"
run_backup none
disks=${#prompts[@]}
[ "$disks" -ge 3 ] || fail "the first run used only $disks disks: ${prompts[*]}"
for ((n = 1; n <= disks; ++n)); do
    [ "${prompts[n - 1]}" = "blank $n" ] || fail "first run: prompt $n was '${prompts[n - 1]}': ${prompts[*]}"
done
expect_figure "To Add:" 0 "after the first run"
expect_figure "No Disks:" "$disks" "after the first run"
keys Escape
wait_gone "Answer Queries"
expect_figure "Backed Up:" "$count" "after the first run"
expect_figure "Queries:" 0 "after the first run"
exit_from_menus "first run"
for ((n = 1; n <= disks; ++n)); do list_disk first "$n"; done
for path in 'C:\HUGE.DAT' 'C:\README' 'C:\DOCS\OLD\PAGE4.TXT'; do
    grep -qxF -- "$path" "$tmp"/first.* || fail "$path is on no disk of the set"
done
[ "$(cat "$tmp"/first.* | grep -cxF 'C:\HUGE.DAT')" -eq 6 ] || fail "HUGE.DAT is not in six blocks"
# Every file of the tree is on the set, and nothing else: no hidden file, .BAK or link.
backed_up_files "$tmp/c" | sed 's|^|C:\\|; s|/|\\|g' | sort > "$tmp/want"
sort -u "$tmp"/first.* > "$tmp/got"
cmp -s "$tmp/want" "$tmp/got" || fail "the set holds other files than the tree: $(diff "$tmp/want" "$tmp/got" | tr '\n' ' ')"

# ---- Changes ----------------------------------------------------------------------------

cp -p SRC/GONE.C "$tmp/GONE.C.old"
seq 900 | tr 1 7 > DOCS/NOTE3.TXT                    # changed
gen SHRINK.DAT $((200 * 1024)) 5                      # shrunk below one block
mkdir NEW
gen NEW/ADDED.DAT $((100 * 1024)) 6                   # added
touch -d '2024-05-06 07:08:10' DOCS/NOTE3.TXT SHRINK.DAT NEW/ADDED.DAT NEW
rm SRC/GONE.C                                         # deleted
changed=('C:\DOCS\NOTE3.TXT' 'C:\SHRINK.DAT')
added=('C:\NEW\ADDED.DAT')

# ---- The second run ---------------------------------------------------------------------

start_backup_program
wait_for "Press <F1> At Any Time To View On-Disk Manual"
expect_figure "Queries:" 1 "second start"
expect_figure "To Add:" 3 "second start"
expect_figure "No Disks:" "$disks" "second start"
expect_figure "Backed Up:" "$count" "second start"
run_backup queries
second=("${prompts[@]}")
total=$disks
for p in "${second[@]}"; do [ "${p%% *}" = blank ] && total=${p#* }; done
expect_figure "To Add:" 0 "after the second run"
expect_figure "No Disks:" "$total" "after the second run"
keys Escape
wait_gone "Answer Queries"
expect_figure "Queries:" 1 "after the second run"
expect_figure "Backed Up:" $((count + 1)) "after the second run"   # the deleted file too
exit_from_menus "second run"
for ((n = 1; n <= total; ++n)); do list_disk second "$n"; done

# A disk has work when it held a block of a changed file or holds one of the new file now;
# the run asks for exactly those, in disk order, and for blank disks only beyond the set.
expected=()
for ((n = 1; n <= total; ++n)); do
    if ((n > disks)); then
        expected+=("blank $n")
    elif holds "$tmp/first.$n" "${changed[@]}" || holds "$tmp/second.$n" "${added[@]}"; then
        expected+=("disk $n")
    fi
done
[ "${second[*]}" = "${expected[*]}" ] ||
    fail "second run asked for '${second[*]}', the disks with work are '${expected[*]}'"
idle=$((disks - $(printf '%s\n' "${second[@]}" | grep -c '^disk ' || true)))
((idle > 0)) || fail "every disk of the set had work: the tree leaves no disk to skip"
[ "$(cat "$tmp"/second.* | grep -cxF 'C:\SHRINK.DAT')" -eq 1 ] || fail "old blocks of SHRINK.DAT remain"
[ "$(cat "$tmp"/second.* | grep -cxF 'C:\SRC\GONE.C')" -eq 1 ] || fail "the deleted file's block is gone"
[ "$(cat "$tmp"/second.* | grep -cxF 'C:\NEW\ADDED.DAT')" -eq 1 ] || fail "ADDED.DAT is not on the set"

# ---- Restore ----------------------------------------------------------------------------

mkdir "$tmp/restore"
for ((n = 1; n <= total; ++n)); do
    mvdisk A: insert "${disk_name[$n]}"
    MORVANTA_DRIVES="A=floppy:$tmp/shelf:720;C=$tmp/restore" "$build/tools/mvpull" A: '*.*' > "$tmp/pulled.$n" ||
        fail "mvpull from disk $n failed"
    cmp -s "$tmp/pulled.$n" "$tmp/second.$n" || fail "mvpull from disk $n did not restore every block it lists"
done
{ backed_up_files "$tmp/c"; echo SRC/GONE.C; echo LINK.TXT; echo LINKDIR; } | sort > "$tmp/want"
(cd "$tmp/restore" && find . ! -type d | sed 's|^\./||' | sort) > "$tmp/got"
cmp -s "$tmp/want" "$tmp/got" || fail "restored files differ from the tree: $(diff "$tmp/want" "$tmp/got" | tr '\n' ' ')"
# The links come back as links, with their targets.
[ "$(readlink "$tmp/restore/LINK.TXT")" = DOCS/NOTE1.TXT ] && [ "$(readlink "$tmp/restore/LINKDIR")" = DOCS ] ||
    fail "the links did not come back as links"
while read -r path; do
    source=$tmp/c/$path
    [ "$path" = SRC/GONE.C ] && source=$tmp/GONE.C.old
    [ -L "$source" ] || cmp -s "$source" "$tmp/restore/$path" || fail "restored $path differs from the tree"
    [ "$(stat -c %Y "$source")" = "$(stat -c %Y "$tmp/restore/$path")" ] || fail "restored $path has another time"
done < "$tmp/want"
echo "backup: all checks passed (first run ${disks} disks; second run: ${second[*]})"
