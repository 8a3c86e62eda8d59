#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end, a short fuzz run of each
# fuzz target). The last line is the summary: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages
build_project build || { echo "0 passed, 1 failed"; exit 1; }

log=$(mktemp)
ctest --test-dir build --output-on-failure -j2 2>&1 | tee "$log"
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
rm -f "$log"
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
if [ -z "$summary" ]; then total=1; failed=1; fi
passed=$((total - failed))

if [ -x scripts/fuzz.sh ]; then
    if scripts/fuzz.sh build-fuzz 20; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
