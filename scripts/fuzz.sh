#!/usr/bin/env bash
# fuzz.sh BUILD_DIR SECONDS - builds every libFuzzer target (fuzz/<name>_fuzz.cpp) with
# clang in its own build folder and runs each for SECONDS on a small seed corpus
# (fuzz/seeds/<name>_fuzz/ when there is one). Extra libFuzzer flags for a target may
# stand in fuzz/<name>_fuzz.flags. Fails when a target finds a crash; the input that
# crashed is kept in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}

targets=()
for source in fuzz/*_fuzz.cpp; do
    [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz.sh: no fuzz targets"
    exit 0
fi

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMORVANTA_FUZZ=ON -DMORVANTA_TESTS=OFF -DMORVANTA_BENCH=OFF >/dev/null
. scripts/deps.sh
cmake --build "$build" -j"$(build_jobs)" --target "${targets[@]}"

status=0
mkdir -p "$build/fuzz-artifacts"
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    if [ -d "fuzz/seeds/$target" ]; then
        cp -n "fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
    fi
    [ -n "$(ls -A "$corpus")" ] || printf 'seed' >"$corpus/seed"
    flags=()
    if [ -f "fuzz/$target.flags" ]; then
        read -r -a flags <"fuzz/$target.flags"
    fi
    log="$build/fuzz-$target.log"
    echo "fuzz: $target for ${seconds}s"
    if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$target-" "${flags[@]}" "$corpus" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" || true
    else
        echo "fuzz: $target FAILED (log $log)" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit $status
