#!/usr/bin/env bash
# Builds the release configuration and starts the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build"

# The client reads "ca.crt" from its working directory.
cd "$build/bin"
exec ./norvex-client "$@"
