#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# NORVEX_TEST_BUILD names another build folder (a second compiler's build beside the first),
# NORVEX_TEST_JOBS the tests run at once (a machine shared with other work).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVEX_TEST_BUILD:-$root/build/test}

"$root/scripts/install-deps.sh"
source "$root/scripts/compiler.sh"
forget_other_compiler "$build"

# Line tables are all the sanitizers' reports need; full debug information made the build a third slower.
# clang compiles the sanitized, unoptimised units in about half the time GCC takes: GCC's time goes
# into generating code rather than parsing (bench/measurements.md).
# The sources of a folder are compiled as one unit (NORVEX_UNITY, batches of a whole folder): each
# unit spends most of its time parsing the same Qt, gRPC and message headers.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
    -DCMAKE_C_COMPILER="$build_cc" -DCMAKE_CXX_COMPILER="$build_cxx" -DNORVEX_SANITIZE=ON -DBUILD_TESTING=ON -DNORVEX_UNITY=ON -DNORVEX_UNITY_BATCH=0
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# Most tests spend their time waiting on the controller double, its timers and the channel's
# one-second poll: with three tests per core two cores stood idle more than half the time, and six
# per core keep them busy (on two cores the tests took 4.8 minutes instead of 7.3). Each test waits
# for what it checks, with room to spare, so a busy core slows it but does not fail it. A test takes
# some 350 MB under the sanitizers: past 36 at once a large machine would run short of memory.
jobs=$(( $(nproc) * 6 ))
(( jobs > 36 )) && jobs=36
jobs=${NORVEX_TEST_JOBS:-$jobs}
ctest --output-on-failure -j "$jobs"
