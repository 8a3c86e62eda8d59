#!/usr/bin/env bash
# The restore side, end to end, on 720K virtual floppies. A tree backed up onto a set of
# three or more disks loses three files; at the next start they are queries. One is
# answered Restore, one Delete, one Skip (at each of its two blocks). Restore Tagged asks
# only for the disks that hold the restored file and gives it back with its bytes and time; the next Start Backup asks
# for the disks of the deleted file and takes its blocks off them. Then, with drive C:
# emptied, Restore All gives back every backed-up file, except one whose block was cut
# short on its disk: that one shows the error box, is not left half restored and is a
# query again.
. "$(dirname "$0")/harness.sh"
drives="A=floppy:$tmp/shelf:720;C=$tmp/c"
mvdisk() { MORVANTA_DRIVES="$drives" "$build/tools/mvdisk" "$@"; }
mvcat() { MORVANTA_DRIVES="$drives" "$build/tools/mvcat" "$@"; }
mkdir -p "$tmp/work"

# ---- Helpers ----------------------------------------------------------------------------

# Lists disk N of the set into $tmp/$1.N: one "stored path<TAB>block file" line per block
# file, the path read from the block file's header; mvcat must name the same paths.
list_disk() {
    local n=$2 name=${disk_name[$2]} f
    [ -e "$tmp/shelf/$name/TARNWICK.$n" ] || fail "$name carries no marker TARNWICK.$n: $(ls "$tmp/shelf/$name")"
    : > "$tmp/$1.$n"
    while read -r f; do
        printf '%s\t%s\n' "$(block_path "$f")" "$f" >> "$tmp/$1.$n"
    done < <(find "$tmp/shelf/$name" -mindepth 2 -type f | sort)
    mvdisk A: insert "$name"
    [ "$(mvcat A: | sort)" = "$(cut -f1 "$tmp/$1.$n" | sort)" ] || fail "mvcat of disk $n ($name) lists other block files"
}
# The source path a block file names in its header.
block_path() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); n = int.from_bytes(d[:2], "little"); print(d[2:2 + n].decode())' "$1"
}
# The offset of the block within its file, from the block file's header.
block_offset() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); n = int.from_bytes(d[:2], "little"); print(int.from_bytes(d[6 + n:10 + n], "little"))' "$1"
}
# The disks (numbers, one a line) whose listing $1.N holds a block of the file $2.
disks_of() {
    local n
    for ((n = 1; n <= total; ++n)); do
        [ -e "$tmp/$1.$n" ] && cut -f1 "$tmp/$1.$n" | grep -qxF -- "$2" && echo "$n"
    done
    return 0
}

# Regular files of a tree (relative paths).
tree_files() {
    (cd "$1" && find . -type f | sed 's|^\./||' | sort)
}
# C:\DIR\NAME for a relative path DIR/NAME.
dos_path() { echo "C:\\${1//\//\\}"; }

# ---- The tree ---------------------------------------------------------------------------

# gen FILE BYTES SEED: bytes from a seeded generator, so every run writes the same tree.
gen() {
    python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[2])).randbytes(int(sys.argv[1])))' \
        "$2" "$3" > "$1"
}
cd "$tmp/c"
mkdir -p DATA DOCS/OLD SRC TOOLS
gen ALPHA.DAT $((900 * 1024)) 1
gen BETA.DAT $((90 * 1024)) 2
echo "PATH=C:\\" > README
gen DATA/ARCHIVE.DAT $((650 * 1024)) 3
for i in 1 2 3 4 5 6; do gen DATA/PART$i.BIN $((60 * 1024)) $((10 + i)); done
for i in 1 2 3 4 5 6 7 8 9; do seq $((i * 100)) > DOCS/NOTE$i.TXT; done
for i in 1 2 3 4; do seq $((i * 37)) | sed 's/^/old line /' > DOCS/OLD/PAGE$i.TXT; done
for i in 1 2 3 4 5 6 7 8; do seq $((i * 20)) | sed "s/.*/int f$i(void) { return &; }/" > SRC/MOD$i.C; done
gen SRC/TABLES.BIN $((400 * 1024)) 4
for i in 1 2 3 4; do gen TOOLS/T$i.EXE $((80 * 1024)) $((20 + i)); done
gen TOOLS/KIT.EXE $((450 * 1024)) 5
find . -exec touch -h -d '2024-03-04 05:06:08' {} +
count=$(tree_files "$tmp/c" | wc -l)

# ---- The backup -------------------------------------------------------------------------

start_backup_program
expect_figure "To Add:" "$count" "first start"
run_item "Start Backup"
wait_gone "Restore Directory"
answer_run
total=${#prompts[@]}
[ "$total" -ge 3 ] || fail "the backup used only $total disks: ${prompts[*]}"
for ((n = 1; n <= total; ++n)); do
    [ "${prompts[n - 1]}" = "blank $n" ] || fail "backup: prompt $n was '${prompts[n - 1]}': ${prompts[*]}"
done
keys Escape
wait_gone "Restore Directory"
expect_figure "Backed Up:" "$count" "after the backup"
exit_from_menus "backup"
for ((n = 1; n <= total; ++n)); do list_disk first "$n"; done

# ---- Three files gone -------------------------------------------------------------------

restored=ALPHA.DAT           # answered Restore
deleted=DATA/ARCHIVE.DAT     # answered Delete
skipped=SRC/TABLES.BIN       # answered Skip
changed=DOCS/NOTE5.TXT       # changed, so that the next backup has something to add
declare -A disks
for f in "$restored" "$deleted" "$skipped" "$changed"; do disks[$f]=$(disks_of first "$(dos_path "$f")" | xargs); done
# Each is on the disks, the restored and the skipped one each on two of them.
for f in "$restored" "$deleted" "$skipped"; do
    [ -n "${disks[$f]}" ] || fail "$f is on no disk"
done
[ "$(wc -w <<<"${disks[$restored]}")" -ge 2 ] || fail "$restored is not on two disks: ${disks[$restored]}"
[ "$(wc -w <<<"${disks[$skipped]}")" -ge 2 ] || fail "$skipped is not on two disks: ${disks[$skipped]}"
[ "$(cut -f1 "$tmp"/first.* | grep -cxF "$(dos_path "$deleted")")" -ge 2 ] || fail "$deleted has one block only"

mkdir "$tmp/kept"
declare -A stamp
for f in "$restored" "$deleted" "$skipped"; do
    cp -p "$f" "$tmp/kept/${f//\//_}"
    stamp[$f]=$(stat -c %Y "$f")
done
rm "$restored" "$deleted" "$skipped"
seq 450 | tr 3 8 > "$changed"
touch -d '2024-05-06 07:08:10' "$changed"

# ---- Answer Queries ---------------------------------------------------------------------

start_backup_program
expect_figure "Queries:" 3 "start with three files gone"
expect_figure "To Add:" 1 "start with three files gone"
run_item "Answer Queries"
wait_for "Cannot Find File"
screen | grep -qF "Cannot Find Any Files In Directory" && fail "a directory question, though no directory lost all its files"
# One answer per question. The skipped file has two blocks: Skip leaves its second block
# a query, so it is asked about once more, at that block (the answer then highlighted
# first is Skip, the last one given).
questions=("$restored" "$deleted" "$skipped" "$skipped")
answer=(Restore Delete Skip Skip)
for n in 0 1 2 3; do
    f=${questions[n]}
    wait_for "$(dos_path "$f")"
    [[ "$(row 10)" == *"│"*" Cannot Find File "*"│"* ]] || fail "the question about $f is not 'Cannot Find File': $(row 10)"
    [[ "$(row 12)" == *" $(dos_path "$f") "* ]] || fail "the path of the question is not $(dos_path "$f"): $(row 12)"
    if [ "$n" -eq 3 ]; then
        # The second question about the skipped file: Skip is highlighted now.
        for i in $(seq 50); do
            [ "$(bg_at Skip)" = "$(bg_at Delete)" ] || break
            ((i < 50)) || fail "$(dos_path "$f") was not asked about again at its second block"
            sleep 0.1
        done
    fi
    answer_box "$(tr 'A-Z' 'a-z' <<<"${answer[n]:0:1}")"
done
wait_gone "Cannot Find File"
wait_for "Restore Directory"
# The pull-down covers part of the status panel.
keys Escape
wait_gone "Restore Directory"
expect_figure "To Restore:" 1 "after the answers"
expect_figure "Queries:" 1 "after the answers"

# ---- Restore Tagged ---------------------------------------------------------------------

# It asks only for the disks that hold the restored file, in order. A wrong disk at the
# first prompt gives the red Incorrect Disk box; the right one then goes on.
run_item "Restore Tagged"
wait_gone "Restore Directory"
answer_run "wrong disk"
keys Escape
wait_gone "Restore Directory"
want=$(for n in ${disks[$restored]}; do echo "disk $n"; done | sed '1a incorrect' | xargs)
[ "${prompts[*]}" = "$want" ] || fail "Restore Tagged asked for '${prompts[*]}', expected '$want'"
tagged_run=("${prompts[@]}")
expect_figure "To Restore:" 0 "after Restore Tagged"
expect_figure "Queries:" 1 "after Restore Tagged"
cmp -s "$restored" "$tmp/kept/${restored//\//_}" || fail "restored $restored differs from the file backed up"
[ "$(stat -c %Y "$restored")" = "${stamp[$restored]}" ] || fail "restored $restored has another time: $(stat -c '%y' "$restored")"
for f in "$deleted" "$skipped"; do
    [ ! -e "$f" ] || fail "Restore Tagged restored $f too"
done

# ---- The deletion -----------------------------------------------------------------------

# Start Backup asks for the disks of the deleted file (and those of the changed one) and
# takes the deleted file's blocks off them.
run_item "Start Backup"
wait_gone "Restore Directory"
answer_run
[ "$queries_warned" = yes ] || fail "no warning about the query left"
delete_run=("${prompts[@]}")
keys Escape
wait_gone "Restore Directory"
expect_figure "Queries:" 1 "after the deletion"
expect_figure "To Add:" 0 "after the deletion"
expect_figure "Backed Up:" $((count - 1)) "after the deletion"
exit_from_menus "deletion"
for ((n = 1; n <= total; ++n)); do list_disk second "$n"; done
want=$( { disks_of first "$(dos_path "$deleted")"; disks_of first "$(dos_path "$changed")"; disks_of second "$(dos_path "$changed")"; } |
    sort -nu | sed 's/^/disk /' | xargs)
[ "${delete_run[*]}" = "$want" ] || fail "the backup after the answers asked for '${delete_run[*]}', expected '$want'"
[ -z "$(disks_of second "$(dos_path "$deleted")")" ] || fail "$deleted still has blocks on disk(s) $(disks_of second "$(dos_path "$deleted")" | xargs)"
grep -F "$(dos_path "$deleted")"$'\t' "$tmp"/first.* | cut -f2 | while read -r f; do
    [ ! -e "$f" ] || fail "block file $f of $deleted is still there"
done
for f in "$restored" "$skipped"; do
    [ "$(cut -f1 "$tmp"/first.* | grep -cxF "$(dos_path "$f")")" = "$(cut -f1 "$tmp"/second.* | grep -cxF "$(dos_path "$f")")" ] ||
        fail "the blocks of $f changed in the backup after the answers"
done

# ---- Restore All into an empty drive ----------------------------------------------------

# Everything backed up comes back but the deleted file, and the file whose last block is
# cut to half its size on its disk: that one gives the error box, is not left half restored
# and is a query again.
damaged=TOOLS/KIT.EXE
last_block=$(grep -hF "$(dos_path "$damaged")"$'\t' "$tmp"/second.* | cut -f2 |
    while read -r f; do echo "$(block_offset "$f") $f"; done | sort -n | tail -1)
[ "${last_block%% *}" -gt 0 ] || fail "$damaged has one block only"
last_block=${last_block#* }
cp -a "$tmp/c" "$tmp/tree"
cp -p "$tmp/kept/${skipped//\//_}" "$tmp/tree/$skipped"
rm "$tmp/tree/$damaged"
rm -rf "$tmp/c"/*
truncate -s $(($(stat -c %s "$last_block") / 2)) "$last_block"
backed_up=$(tree_files "$tmp/tree" | wc -l)

start_backup_program
expect_figure "Queries:" $((backed_up + 1)) "start with drive C: empty"
run_item "Restore All"
wait_for "About To Restore All Files. Press <ENTER> To Continue"
answer_box Enter
wait_gone "About To Restore All Files. Press <ENTER> To Continue"
wait_gone "Restore Directory"
answer_run damage
want=$(for ((n = 1; n <= total; ++n)); do [ -s "$tmp/second.$n" ] && echo "disk $n"; done | xargs)
[ "${prompts[*]}" = "$want" ] || fail "Restore All asked for '${prompts[*]}', expected '$want'"
[ "$error_boxes" = 1 ] || fail "$error_boxes restore error boxes, expected one"
keys Escape
wait_gone "Restore Directory"
expect_figure "To Restore:" 0 "after Restore All"
expect_figure "Queries:" 1 "after Restore All"
[ ! -e "$tmp/c/$damaged" ] || fail "the damaged $damaged is left on drive C: ($(stat -c %s "$tmp/c/$damaged") bytes)"
tree_files "$tmp/tree" > "$tmp/want"
tree_files "$tmp/c" > "$tmp/got"
cmp -s "$tmp/want" "$tmp/got" || fail "Restore All gave other files: $(diff "$tmp/want" "$tmp/got" | tr '\n' ' ')"
while read -r f; do
    cmp -s "$tmp/tree/$f" "$tmp/c/$f" || fail "restored $f differs from the file backed up"
    [ "$(stat -c %Y "$tmp/tree/$f")" = "$(stat -c %Y "$tmp/c/$f")" ] || fail "restored $f has another time"
done < "$tmp/want"
exit_from_menus "Restore All"
echo "restore: all checks passed (${total} disks; Restore Tagged: ${tagged_run[*]}; deletion: ${delete_run[*]};" \
    "Restore All: ${prompts[*]})"
