#!/usr/bin/env bash
# Renders the logged-in control window and the operator views under Xvfb into docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build" --target controlwindow_screenshot views_screenshot panels_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/views_screenshot" "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/panels_screenshot" "$root/docs"
echo "Wrote the control window, views and panels into $root/docs"
