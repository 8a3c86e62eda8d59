#!/usr/bin/env bash
# Builds the programs (not the tests) and starts tarnwick on a demo setup inside the project folder:
# drive C: is a small sample tree (demo/C), drive A: a virtual floppy drive whose disks
# live in demo/floppies, and the catalog file is kept in demo/work (drive D:). F1 shows
# docs/TARNWICK.DOC, which the program finds from the source tree it was built from.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages
build_project build tarnwick mvdisk mvpull mvcat mvrebuild
root=$PWD/demo
if [ ! -d "$root/C" ]; then
    mkdir -p "$root/C/DOCS" "$root/C/UTIL" "$root/C/LETTERS" "$root/floppies" "$root/work"
    printf 'Welcome to the demo drive C:.\r\n' > "$root/C/README.TXT"
    printf 'ECHO OFF\r\nPATH C:\\UTIL\r\n' > "$root/C/AUTOEXEC.BAT"
    for i in 1 2 3; do
        seq 1 $((i * 4000)) | sed "s/^/Line of report $i: /" > "$root/C/DOCS/REPORT$i.DOC"
    done
    head -c 150000 /dev/urandom > "$root/C/UTIL/EDIT.COM"
    printf 'Dear Ann,\r\nthe backup is done.\r\n' > "$root/C/LETTERS/ANN.TXT"
    cp "$root/C/LETTERS/ANN.TXT" "$root/C/LETTERS/ANN.BAK"
fi
export MORVANTA_DRIVES="A=floppy:$root/floppies:1440;C=$root/C;D=$root/work"
[ -n "$(ls -A "$root/floppies" 2>/dev/null)" ] || ./build/tools/mvdisk A: new 1440 >/dev/null
cd "$root/work"
exec "$OLDPWD/build/tarnwick" "$@"
