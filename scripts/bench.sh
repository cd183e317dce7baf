#!/usr/bin/env bash
# Builds the benchmarks alone, in Release and without the tests, into build/bench, then runs the
# ones named: scripts/bench.sh [bench_name ...]. The test run checks that this configuration
# configures (tst_buildoptions); building it takes a full Release build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVEX_BENCH=ON -DBUILD_TESTING=OFF
cmake --build "$build"
for name in "$@"; do
    "$build/bin/$name"
done
