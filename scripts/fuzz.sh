#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build/fuzz and runs one or all of them.
# Usage: scripts/fuzz.sh [all|nmea_device|nmea_fields|srecord_parse|beacon_datagram|controller_messages]
#        [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
targets=(nmea_device nmea_fields srecord_parse beacon_datagram controller_messages)
# Options of a target's own: the controller's messages come in records of up to 64 KiB.
declare -A options=([controller_messages]="-max_len=65536")
which=${1:-all}
seconds=${2:-60}

if [[ "$which" != "all" && ! " ${targets[*]} " =~ " $which " ]]; then
    echo "unknown fuzz target '$which'; expected all or one of: ${targets[*]}" >&2
    exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
    echo "seconds must be a positive whole number, got '$seconds'" >&2
    exit 2
fi
[[ "$which" == "all" ]] || targets=("$which")

"$root/scripts/install-deps.sh"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "${FUZZ_JOBS:-3}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# What gRPC, OpenSSL and the font library keep for the process is not an input's leak.
export LSAN_OPTIONS="suppressions=$root/tests/lsan-grpc.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
for target in "${targets[@]}"; do
    # New inputs go to the build tree; the committed seeds are only read.
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    echo "== fuzzing $target for $seconds s"
    # shellcheck disable=SC2086 # the options are words of their own
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 ${options[$target]:-} \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$target"
done
