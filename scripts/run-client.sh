#!/usr/bin/env bash
# Builds the release configuration and starts the client against a simulated controller: the
# runner of simulator/ on 127.0.0.1, with the client in a settings location of its own
# that holds a saved "Simulated controller" entry, and trusting the simulator's authority.
#
#   scripts/run-client.sh                  client and simulated controller
#   scripts/run-client.sh --no-simulator   the client alone, with your own settings; it reads the
#                                          controller's ca.crt from the directory you run it in
#
# NORVEX_SIMULATOR_PORT picks another port for the simulator (default 50051).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

simulator=yes
if [[ "${1:-}" == "--no-simulator" ]]; then
    simulator=no
    shift
fi
if [[ $# -gt 0 ]]; then
    echo "usage: $0 [--no-simulator]" >&2
    exit 2
fi

"$root/scripts/install-deps.sh"
source "$root/scripts/compiler.sh"
forget_other_compiler "$build"

# The sources of a folder are compiled as one unit (NORVEX_UNITY), and by clang unless CC and CXX
# say otherwise, as the test script does, so the first build takes no longer than the larger test
# build: file by file, each unit parses the same Qt, gRPC and message headers again, and GCC is
# slower (bench/measurements.md).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_C_COMPILER="$build_cc" -DCMAKE_CXX_COMPILER="$build_cxx" -DNORVEX_CONTROLLER_DOUBLE=ON -DNORVEX_UNITY=ON \
    -DNORVEX_UNITY_BATCH=0
cmake --build "$build" --target norvex-client norvex-controller-double-run

if [[ $simulator == no ]]; then
    exec "$build/bin/norvex-client"
fi

port=${NORVEX_SIMULATOR_PORT:-50051}
if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 100 || port > 65535)); then
    echo "NORVEX_SIMULATOR_PORT must be a port from 100 to 65535" >&2
    exit 2
fi
home="$build/simulator"
mkdir -p "$home/config/Zelvorin"

# The authority is kept in $home across runs, so the client's trust in it stays valid.
"$build/bin/norvex-controller-double-run" --port "$port" --dir "$home" &
runner=$!
trap 'kill "$runner" 2>/dev/null || true; wait "$runner" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    if ! kill -0 "$runner" 2>/dev/null; then
        echo "The simulated controller did not start; is port $port taken? (NORVEX_SIMULATOR_PORT)" >&2
        exit 1
    fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        break
    fi
    sleep 0.1
done

# The client's settings (Qt's per-user ini file under XDG_CONFIG_HOME), with the saved entry;
# made once, so servers added and layouts saved there stay.
settings="$home/config/Zelvorin/Norvex.conf"
entry='servers\%7B5e1f0a7c-3b9d-4c2e-8f61-2a7d9c4b1e05%7D'
if [[ ! -f $settings ]] || ! grep -qF "$entry" "$settings"; then
    cat >>"$settings" <<CONF
[Client]
$entry\\address=127.0.0.1
$entry\\hardwareid=
$entry\\name=Simulated controller
$entry\\port=$port
CONF
else
    sed -i "s/^${entry//\\/\\\\}\\\\port=.*/${entry//\\/\\\\}\\\\port=$port/" "$settings"
fi

# The client reads ca.crt from its working directory.
cd "$home"
XDG_CONFIG_HOME="$home/config" "$build/bin/norvex-client"
