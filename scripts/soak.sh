#!/usr/bin/env bash
# Builds the soak run in Release and runs it: scripts/soak.sh [minutes] [cycles]
# (default 10 minutes, ten cycles a minute). The figures go to stdout, progress to stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release-bench"

"$root/scripts/install-deps.sh"

# The soak run needs the controller double, which is built with the tests.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVEX_BENCH=ON -DBUILD_TESTING=ON
cmake --build "$build" --target soak

exec "$build/bin/soak" "$@"
