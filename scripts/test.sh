#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end, a short fuzz run of each
# fuzz target). Whatever happens, the last line is the summary: "N passed, N failed",
# with ", N skipped" when tests were skipped.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages

passed=0 failed=0 skipped=0
# Prints the summary line and ends with the run's result.
finish() {
    local line="$passed passed, $failed failed"
    [ "$skipped" -gt 0 ] && line+=", $skipped skipped"
    echo "$line"
    [ "$failed" -eq 0 ]
    exit
}

build_project build || { failed=1; finish; }

log=$(mktemp)
ctest --test-dir build --output-on-failure -j"$(build_jobs)" 2>&1 | tee "$log"
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log")
rm -f "$log"
if [ -z "$summary" ]; then
    failed=1
else
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
    passed=$((total - failed - skipped))
fi

# The LZW compressor once more without its x86-64 assembly: the portable step must give
# the same streams (a build folder of its own, the LZW tests only).
if cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_WERROR=ON \
        -DMORVANTA_BENCH=OFF -DMORVANTA_LZW_ASM=OFF >/dev/null &&
    cmake --build build-portable -j"$(build_jobs)" --target media_tests &&
    build-portable/tests/media_tests --gtest_filter='Lzw*' --gtest_brief=1; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi

if [ -x scripts/fuzz.sh ]; then
    if scripts/fuzz.sh build-fuzz 20; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
fi
finish
