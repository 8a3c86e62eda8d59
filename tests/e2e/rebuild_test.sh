#!/usr/bin/env bash
# A lost catalog rebuilt from the backup disks, end to end, on 720K virtual floppies. A
# tree is backed up by tarnwick onto several disks; mvrebuild refuses to write over the
# catalog; with the catalog and its .BAK deleted it reads every disk on the shelf, leaves
# the drive with the disk it held and writes a catalog whose rows are the blocks of the
# lost one; tarnwick starts on it with nothing to add, and with drive C: emptied Restore
# All gives the tree back. Bad arguments get one line and exit code 1.
. "$(dirname "$0")/harness.sh"
drives="A=floppy:$tmp/shelf:720;C=$tmp/c"
mvdisk() { MORVANTA_DRIVES="$drives" "$build/tools/mvdisk" "$@"; }
# Runs mvrebuild in the work folder: standard output in $tmp/out, errors in $tmp/err, the
# exit code in $rc.
mvrebuild() {
    rc=0
    (cd "$tmp/work" && MORVANTA_DRIVES="$drives" "$build/tools/mvrebuild" "$@" < /dev/null > "$tmp/out" 2> "$tmp/err") || rc=$?
}
mkdir -p "$tmp/work"

# ---- Helpers ----------------------------------------------------------------------------

# The rows of a catalog file, one line each: path, offset K, size K, serial, disk,
# sub-directory, time, date, state; then the disk table as "disks N free ...".
catalog_rows() {
    python3 - "$1" <<'EOF'
import struct, sys
d = open(sys.argv[1], 'rb').read()
p = 14
def i16():
    global p
    v = struct.unpack_from('<h', d, p)[0]; p += 2; return v
def masks():
    global p
    for _ in range(i16()):
        n = i16(); p += n + 2
n = i16(); p += 2 * n + 16; masks()
disks = i16(); free = [i16() for _ in range(disks)]; p += disks * 80
masks(); dirs = []
for _ in range(i16()):
    n = i16(); dirs.append(d[p:p + n].decode('latin-1')); p += n; masks()
rows = i16(); p += 4
for _ in range(rows):
    n = d[p]; name = d[p + 1:p + 1 + n].decode('latin-1'); p += 1 + n
    off, size, di = struct.unpack_from('<hhh', d, p); p += 6
    serial = struct.unpack_from('<i', d, p)[0]; p += 4
    disk = i16(); sub = d[p]; p += 1
    state, t, dt = struct.unpack_from('<HHH', d, p); p += 6
    path = dirs[di] + ('' if dirs[di].endswith('\\') else '\\') + name
    print(path, off, size, serial, disk, sub, t, dt, hex(state))
print('disks', disks, 'free', *free)
EOF
}
tree_files() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

# ---- The backup ---------------------------------------------------------------------------

gen() {
    python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[2])).randbytes(int(sys.argv[1])))' \
        "$2" "$3" > "$1"
}
cd "$tmp/c"
mkdir -p DOCS/OLD SRC
gen BIG.DAT $((1100 * 1024)) 1          # four blocks, across disks
gen HALF.DAT $((350 * 1024)) 2
gen SRC/TABLES.BIN $((420 * 1024)) 3
for i in 1 2 3 4 5 6; do seq $((i * 150)) > DOCS/NOTE$i.TXT; done
for i in 1 2 3; do seq $((i * 40)) | sed 's/^/old line /' > DOCS/OLD/PAGE$i.TXT; done
for i in 1 2 3 4; do seq $((i * 20)) | sed "s/.*/int f$i(void) { return &; }/" > SRC/MOD$i.C; done
: > EMPTY.TXT
find . -exec touch -h -d '2024-03-04 05:06:08' {} +
count=$(tree_files "$tmp/c" | wc -l)

start_backup_program
expect_figure "To Add:" "$count" "first start"
run_item "Start Backup"
wait_gone "Restore Directory"
answer_run
total=${#prompts[@]}
[ "$total" -ge 3 ] || fail "the backup used only $total disks: ${prompts[*]}"
keys Escape
wait_gone "Restore Directory"
expect_figure "Backed Up:" "$count" "after the backup"
exit_from_menus "backup"
start_backup_program  # the next start makes the safety copy
expect_figure "To Add:" 0 "second start"
exit_from_menus "second start"
[ -s "$tmp/work/TARNWICK.DAT" ] && [ -s "$tmp/work/TARNWICK.BAK" ] || fail "no catalog and safety copy: $(ls "$tmp/work")"
catalog_rows "$tmp/work/TARNWICK.DAT" > "$tmp/rows.lost"
[ "$(grep -c '^C:' "$tmp/rows.lost")" -ge $((count + 3)) ] || fail "the catalog does not hold the tree: $(cat "$tmp/rows.lost")"
mvdisk A: insert "${disk_name[2]}"

# ---- Never over a catalog ---------------------------------------------------------------

cp "$tmp/work/TARNWICK.DAT" "$tmp/lost.DAT"
mvrebuild A:
[ "$rc" = 1 ] || fail "mvrebuild over an existing catalog: exit code $rc"
[ "$(wc -l < "$tmp/err")" = 1 ] && grep -qF "MVREBUILD: TARNWICK.DAT Is Already Here And Is Not Overwritten" "$tmp/err" ||
    fail "the refusal is not one line: $(cat "$tmp/err")"
cmp -s "$tmp/work/TARNWICK.DAT" "$tmp/lost.DAT" || fail "the existing catalog was changed"

# ---- Bad arguments: one line each, exit code 1, nothing written ------------------------------

for args in "Q:" "AB:" "A: .OLD" "A: A*B"; do
    # shellcheck disable=SC2086
    mvrebuild $args
    [ "$rc" = 1 ] && [ "$(wc -l < "$tmp/err")" = 1 ] && [ ! -s "$tmp/out" ] ||
        fail "mvrebuild $args: exit code $rc, errors: $(cat "$tmp/err"), output: $(cat "$tmp/out")"
done
mvrebuild
[ "$rc" = 1 ] && grep -qF "Usage: MVREBUILD <Backup Drive> [Catalog Name]" "$tmp/err" || fail "no usage: $(cat "$tmp/err")"
mvrebuild A: OTHER
[ "$rc" = 1 ] && grep -qF "No Disk Of OTHER Was Read" "$tmp/err" || fail "a set with no disk: $rc $(cat "$tmp/err")"
[ "$(grep -c ": Not A Disk Of OTHER$" "$tmp/out")" = "$total" ] || fail "the disks of another set: $(cat "$tmp/out")"
[ ! -e "$tmp/work/OTHER.DAT" ] || fail "a catalog was written for a set with no disk"

# ---- The rebuild --------------------------------------------------------------------------

rm "$tmp/work"/TARNWICK.*
mvrebuild A:
[ "$rc" = 0 ] || fail "mvrebuild: exit code $rc: $(cat "$tmp/err")"
[ ! -s "$tmp/err" ] || fail "mvrebuild complained: $(cat "$tmp/err")"
for ((n = 1; n <= total; ++n)); do
    grep -qxE "${disk_name[$n]}: Disk $n Of TARNWICK, [0-9]+ Block Files?, [0-9]+K Free" "$tmp/out" ||
        fail "no line for disk $n (${disk_name[$n]}): $(cat "$tmp/out")"
done
blocks=$(grep -c '^C:' "$tmp/rows.lost")
tail -1 "$tmp/out" | grep -qxF "TARNWICK.DAT Written: $total Disks, $count Files In $blocks Blocks" ||
    fail "the summary: $(tail -1 "$tmp/out")"
[ "$(wc -l < "$tmp/out")" = $((total + 2)) ] || fail "more lines than the disks and the summary: $(cat "$tmp/out")"
mvdisk A: list | grep -qE "^\* ${disk_name[2]} " || fail "the drive does not hold the disk it held: $(mvdisk A: list)"
[ "$(ls "$tmp/work" | tr '\n' ' ')" = "TARNWICK.DAT TARNWICK.HST " ] || fail "the work folder holds: $(ls "$tmp/work")"
# The same blocks: every field of every row but the state, which is Backed Up (and
# Compressible, which the lost one may have cleared where compression did not pay).
catalog_rows "$tmp/work/TARNWICK.DAT" > "$tmp/rows.rebuilt"
strip_state() { sed 's/ 0x2[02]$//' "$1" | sort; }
cmp -s <(strip_state "$tmp/rows.lost") <(strip_state "$tmp/rows.rebuilt") ||
    fail "the rebuilt rows differ: $(diff <(strip_state "$tmp/rows.lost") <(strip_state "$tmp/rows.rebuilt") | head -20 | tr '\n' ' ')"
[ "$(grep -c ' 0x22$' "$tmp/rows.rebuilt")" = "$blocks" ] || fail "rebuilt rows are not all Backed Up: $(grep -v ' 0x22$' "$tmp/rows.rebuilt")"
[ "$(grep -vc ' 0x2[02]$' "$tmp/rows.lost")" = 1 ] || fail "the lost catalog had rows not backed up"

# Rebuilt again over itself: refused, unchanged.
cp "$tmp/work/TARNWICK.DAT" "$tmp/rebuilt.DAT"
mvrebuild A:
[ "$rc" = 1 ] && cmp -s "$tmp/work/TARNWICK.DAT" "$tmp/rebuilt.DAT" || fail "the rebuilt catalog was overwritten"

# ---- tarnwick on the rebuilt catalog ------------------------------------------------------

start_backup_program
expect_figure "To Add:" 0 "start on the rebuilt catalog"
expect_figure "Queries:" 0 "start on the rebuilt catalog"
expect_figure "Backed Up:" "$count" "start on the rebuilt catalog"
expect_figure "No Disks:" "$total" "start on the rebuilt catalog"
exit_from_menus "start on the rebuilt catalog"

mv "$tmp/c" "$tmp/tree"
mkdir "$tmp/c"
start_backup_program
expect_figure "Queries:" "$count" "start with drive C: empty"
run_item "Restore All"
wait_for "About To Restore All Files. Press <ENTER> To Continue"
answer_box Enter
wait_gone "About To Restore All Files. Press <ENTER> To Continue"
wait_gone "Restore Directory"
answer_run
keys Escape
wait_gone "Restore Directory"
expect_figure "To Restore:" 0 "after Restore All"
expect_figure "Queries:" 0 "after Restore All"
exit_from_menus "Restore All"
cmp -s <(tree_files "$tmp/tree") <(tree_files "$tmp/c") ||
    fail "Restore All gave other files: $(diff <(tree_files "$tmp/tree") <(tree_files "$tmp/c") | tr '\n' ' ')"
while read -r f; do
    cmp -s "$tmp/tree/$f" "$tmp/c/$f" || fail "restored $f differs"
    [ "$(stat -c %Y "$tmp/tree/$f")" = "$(stat -c %Y "$tmp/c/$f")" ] || fail "restored $f has another time"
done < <(tree_files "$tmp/tree")
echo "rebuild: all checks passed ($total disks, $count files in $blocks blocks)"
