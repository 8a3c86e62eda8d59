#!/usr/bin/env bash
# The catalog file end to end: a first run that ends with Exit writes the empty catalog;
# the next start keeps a .BAK copy; a catalog cut short or holding a row whose directory
# does not exist is refused with a box and exit code 0, and .BAK keeps the good copy; a
# catalog that cannot be saved is never dropped in silence.
. "$(dirname "$0")/harness.sh"
mkdir -p "$tmp/work"
# Runs tarnwick in the work folder (drive D:, where the catalog file lives) to Exit.
run_to_exit() {
    start_tarnwick "$tmp/work"
    wait_for "Press <F1> At Any Time To View On-Disk Manual"
    exit_from_menus "$1"
}
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
bytes() { printf "$(sed 's/../\\x&/g' <<<"$1")"; }

# Magic, version 101, the default setup record, no disks, the two global entries.
setup=5441524e5749434b2e444154650001000200000001000000a00f2c0101000000
setup+=000000000000020003002a2e2a010005002a2e42414b0000
# The empty drive C: logged: one directory C:\ with no local list, no rows, nextSerial 0.
empty=${setup}0100030043.3a5c0000000000000000
run_to_exit "first run"
[ -e "$tmp/work/TARNWICK.BAK" ] && fail "a .BAK was made although there was no catalog"
[ "$(hex "$tmp/work/TARNWICK.DAT")" = "${empty//./}" ] || fail "empty catalog bytes: $(hex "$tmp/work/TARNWICK.DAT")"
ls "$tmp/work" | grep -q '\$\$\$' && fail "a temporary file was left beside the catalog"

run_to_exit "second run"
cmp -s "$tmp/work/TARNWICK.DAT" "$tmp/work/TARNWICK.BAK" || fail "the .BAK is not a copy of the catalog"
cp "$tmp/work/TARNWICK.DAT" "$tmp/good"

refused() {
    start_tarnwick "$tmp/work"
    wait_for "Data File Is Damaged"
    wait_for "E R R O R"
    screen | grep -qF "$2" || fail "$1: the reason is not shown"
    answer_box Space
    expect_exit_zero "$1"
    cmp -s "$tmp/work/TARNWICK.BAK" "$tmp/good" || fail "$1: the .BAK lost the good copy"
}

# One bit flipped outside the program: the checksum its host record keeps fails.
cp "$tmp/work/TARNWICK.HST" "$tmp/good.HST"
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[30] ^= 4; open(sys.argv[1], "wb").write(b)' \
    "$tmp/work/TARNWICK.DAT"
refused "one bit flipped" "The Data File Has Changed Since It Was Saved: Its Checksum Fails"
# Without the host record (a catalog from before records were kept) the catalog's own
# checks still find damage.
rm "$tmp/work/TARNWICK.HST"
head -c 40 "$tmp/good" > "$tmp/work/TARNWICK.DAT"
refused "catalog cut short" "The Data File Ends Too Early"
[ "$(stat -c %s "$tmp/work/TARNWICK.DAT")" = 40 ] || fail "the damaged catalog was overwritten"

# One directory C:\ and one row whose dirIndex (5) is beyond it.
bad=$setup                                              # up to the directory count
bad+=0100030043.3a5c0000                                # one directory C:\ with no local list
bad+=010000000000                                       # one row, nextSerial 0
bad+=05412e54585400000100050000000000ffffff030000000000  # A.TXT, dirIndex 5
bytes "${bad//./}" > "$tmp/work/TARNWICK.DAT"
refused "row of a missing directory" "A File Refers To A Directory That Does Not Exist"
# Room for one row, two rows stored: the load ends through the exception box with 1, and
# the safety copy made only of a catalog that loaded keeps the good copy.
few=${setup/a00f2c01/01002c01}                          # maxFiles 1
few+=0100030043.3a5c0000                                # one directory C:\
few+=0200.02000000                                      # two rows, nextSerial 2
few+=014100000100000000000000ffffff030000000000         # A, serial 0
few+=014200000100000001000000ffffff030000000000         # B, serial 1
bytes "${few//./}" > "$tmp/work/TARNWICK.DAT"
start_tarnwick "$tmp/work"
wait_for "Not Enough Memory To Load File Data"
answer_box Space
for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
[ "$(cat "$tmp/code" 2>/dev/null)" = "exit=1" ] || fail "a table overflow at load ended with $(cat "$tmp/code" 2>/dev/null)"
cmp -s "$tmp/work/TARNWICK.BAK" "$tmp/good" || fail "a catalog that did not load replaced the .BAK"
# A catalog file that cannot be written: Exit says so and offers to try again; given up,
# the program ends with 1 and the file is as it was.
cp "$tmp/good" "$tmp/work/TARNWICK.DAT"
cp "$tmp/good.HST" "$tmp/work/TARNWICK.HST"
chmod a-w "$tmp/work/TARNWICK.DAT"
start_tarnwick "$tmp/work"
wait_for "Press <F1> At Any Time To View On-Disk Manual"
keys M-x
wait_for "Unable To Save Data File"
screen | grep -qF "TARNWICK.DAT Cannot Be Written: Access Denied" || fail "the reason of the failed save is not shown"
keys_unseen Enter   # the box comes back as it was
wait_for "Unable To Save Data File"
answer_box Escape
for i in $(seq 50); do [ -e "$tmp/code" ] && break; sleep 0.1; done
[ "$(cat "$tmp/code" 2>/dev/null)" = "exit=1" ] || fail "a catalog that was not saved ended with $(cat "$tmp/code" 2>/dev/null)"
cmp -s "$tmp/work/TARNWICK.DAT" "$tmp/good" || fail "the read-only catalog changed"
screen | grep -qF "Please Insert Master Disk" && fail "the master copy was offered after a failed save"
echo "catalog: all checks passed"
