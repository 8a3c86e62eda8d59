#!/usr/bin/env bash
# The manual and the installed programs end to end: F1 shows the manual in the menus,
# over a form and over a box, and opens again on the page it was left on; an install
# into a fresh prefix holds the four programs, the manual and four man pages that
# groff renders without a warning, and the installed tarnwick finds the installed
# manual from its own folder, unless the start folder holds a manual of its own.
. "$(dirname "$0")/harness.sh"
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
manual_line() { sed -n "$1p" "$source_tree/docs/TARNWICK.DOC" | cut -c1-70 | sed 's/ *$//'; }
# Waits until the viewer's first row (screen row 3) shows line $1 of the manual.
wait_top_line() {
    local i want
    want=$(manual_line "$1")
    [ -n "$want" ] || fail "line $1 of the manual is empty: pick another"
    for i in $(seq 50); do
        [[ "$(row 3)" == *"│$want "* ]] && return 0
        sleep 0.1
    done
    fail "the viewer does not start at line $1"
}

# ---- F1 in the menus, in a form and in a box (the build folder's program) ----------
start_tarnwick
wait_for "Press <F1> At Any Time To View On-Disk Manual"
keys F1
wait_for "View MORVANTA Plus Manual"
wait_top_line 1
keys NPage
wait_top_line 19
keys Escape
wait_for "Version 1.01"
screen | grep -qF "View MORVANTA Plus Manual" && fail "the viewer stayed open"

# The General Setup form: F1 over it opens on the page left.
keys M-s
wait_for "Global File Specs"
keys e
wait_for "Configure General Setup"
keys F1
wait_for "View MORVANTA Plus Manual"
wait_top_line 19
keys F1 Down
wait_top_line 20
keys Escape
wait_for "Configure General Setup"
keys Escape
wait_for "Configure General Setup Parameters"

# A box: Restore Tagged with nothing tagged.
keys M-b
wait_for "Restore Tagged"
keys t
wait_for "Nothing To Restore"
answer_box F1
wait_for "View MORVANTA Plus Manual"
keys Escape
wait_for "Nothing To Restore"
answer_box Space
wait_for "Restore Only Those Files Tagged For Restoration"
exit_from_menus "after F1"

# ---- Install into a fresh prefix -------------------------------------------------------
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for program in tarnwick mvpull mvcat mvdisk; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not installed"
done
cmp -s "$prefix/share/morvanta/TARNWICK.DOC" "$source_tree/docs/TARNWICK.DOC" ||
    fail "the installed manual differs from the source tree's"
for page in tarnwick mvpull mvcat mvdisk; do
    file="$prefix/share/man/man1/$page.1"
    [ -f "$file" ] || fail "no man page $page.1"
    warnings=$(groff -man -ww -Tutf8 -z "$file" 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    groff -man -Tutf8 "$file" 2>/dev/null | sed 's/.\x08//g' | grep -q "^NAME" || fail "$page.1 renders no NAME section"
done

# The installed program reads the installed manual (marked, so it cannot be the source
# tree's copy), found from its own folder whatever the working folder.
sed -i '1s/.*/THE INSTALLED COPY OF THE MANUAL/' "$prefix/share/morvanta/TARNWICK.DOC"
mkdir -p "$tmp/elsewhere"
rm -f "$tmp/code"
keys "clear; cd '$tmp/elsewhere' && MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$prefix/bin/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
wait_for "Press <F1> At Any Time To View On-Disk Manual"
keys F1
wait_for "THE INSTALLED COPY OF THE MANUAL"
keys Escape
wait_for "Version 1.01"
exit_from_menus "installed program"

# A manual of the user's own in the start folder comes first.
printf 'MY OWN NOTES\r\nSECOND LINE\r\n' > "$tmp/elsewhere/tarnwick.doc"
rm -f "$tmp/code"
keys "clear; cd '$tmp/elsewhere' && MORVANTA_DRIVES='A=floppy:$tmp/shelf;C=$tmp/c' '$prefix/bin/tarnwick'; echo \"exit=\$?\" > '$tmp/code'" Enter
wait_for "Press <F1> At Any Time To View On-Disk Manual"
keys F1
wait_for "MY OWN NOTES"
wait_for "SECOND LINE"
keys Escape
wait_for "Version 1.01"
exit_from_menus "own manual"
echo "manual: all checks passed"
