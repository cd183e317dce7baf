#!/usr/bin/env bash
# Builds the release configuration and starts the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build "$build"

client="$build/bin/norvex-client"
if [[ ! -x "$client" ]]; then
    echo "Built the libraries; the client program is not part of the tree yet."
    exit 0
fi
cd "$build/bin"
exec "$client" "$@"
