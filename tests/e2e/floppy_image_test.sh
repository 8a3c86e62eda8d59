#!/usr/bin/env bash
# A backup set taken to real floppies and back, end to end: tarnwick backs a tree up onto
# 720K virtual floppies; every disk is exported as a 737,280-byte image that fsck.fat
# passes and whose free space mtools sees as the shelf shows it; with the shelf emptied
# the images are imported, and mvpull restores the whole tree from them, bytes and times.
. "$(dirname "$0")/harness.sh"
drives="A=floppy:$tmp/shelf:720;C=$tmp/c"
mvdisk() { MORVANTA_DRIVES="$drives" "$build/tools/mvdisk" "$@"; }
command -v mdir >/dev/null && command -v fsck.fat >/dev/null ||
    fail "mtools and fsck.fat (dosfstools) are needed: scripts/deps.sh installs them"
export MTOOLSRC=/dev/null
mkdir -p "$tmp/work"

gen() {
    python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(int(sys.argv[2])).randbytes(int(sys.argv[1])))' \
        "$2" "$3" > "$1"
}
tree_files() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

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
run_item "Start Backup"
wait_gone "Restore Directory"
answer_run
total=${#prompts[@]}
[ "$total" -ge 3 ] || fail "the backup used only $total disks: ${prompts[*]}"
keys Escape
wait_gone "Restore Directory"
expect_figure "Backed Up:" "$count" "after the backup"
exit_from_menus "backup"

# ---- Out to images --------------------------------------------------------------------------

for ((n = 1; n <= total; ++n)); do
    name=${disk_name[$n]}
    image=$tmp/disk$n.img
    mvdisk A: export "$name" "$image" || fail "export of disk $n ($name) failed"
    [ "$(stat -c %s "$image")" = 737280 ] || fail "the image of disk $n is $(stat -c %s "$image") bytes"
    fsck.fat -n "$image" > "$tmp/fsck" || fail "fsck.fat on the image of disk $n: $(cat "$tmp/fsck")"
    free=$(mdir -i "$image" :: | sed -n 's/ bytes free//p' | tr -d ' ')
    shown=$(mvdisk A: list | awk -v disk="$name" '{ sub(/^\*/, ""); $0 = $0 } $1 == disk { print $3 }')
    [ "$((free / 1024))K" = "$shown" ] || fail "disk $n: mtools sees $free bytes free, the shelf shows $shown"
    grep -q "^TARNWICK $n " <<<"$(mdir -i "$image" ::)" || fail "the image of disk $n holds no marker TARNWICK.$n"
done

# ---- Back from them onto an empty shelf, and restored -------------------------------------

rm -rf "$tmp/shelf"
mkdir "$tmp/shelf"
declare -A imported
for ((n = 1; n <= total; ++n)); do
    imported[$n]=$(mvdisk A: import "$tmp/disk$n.img") || fail "import of disk $n failed"
done
[ "$(mvdisk A: list | grep -c '720K')" = "$total" ] || fail "the shelf does not hold the set: $(mvdisk A: list)"
mkdir "$tmp/restore"
for ((n = 1; n <= total; ++n)); do
    mvdisk A: insert "${imported[$n]}"
    MORVANTA_DRIVES="A=floppy:$tmp/shelf:720;C=$tmp/restore" "$build/tools/mvpull" A: '*.*' > /dev/null ||
        fail "mvpull from imported disk $n (${imported[$n]}) failed"
done
cmp -s <(tree_files "$tmp/c") <(tree_files "$tmp/restore") ||
    fail "the restore gave other files: $(diff <(tree_files "$tmp/c") <(tree_files "$tmp/restore") | tr '\n' ' ')"
while read -r f; do
    cmp -s "$tmp/c/$f" "$tmp/restore/$f" || fail "restored $f differs"
    [ "$(stat -c %Y "$tmp/c/$f")" = "$(stat -c %Y "$tmp/restore/$f")" ] || fail "restored $f has another time"
done < <(tree_files "$tmp/c")
echo "floppy images: all checks passed ($total disks, $count files)"
