#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end, a short fuzz run).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
ensure_packages
build_project build
ctest --test-dir build --output-on-failure -j2
if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh build-fuzz 20
fi
