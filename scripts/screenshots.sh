#!/usr/bin/env bash
# Renders, under Xvfb, the logged-in control window into docs/control-window.png and the connecting
# dialog telling why a controller cannot be reached into docs/connecting-dialog.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build" --target controlwindow_screenshot connectingdialog_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
echo "Wrote $root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/connectingdialog_screenshot" "$root/docs/connecting-dialog.png"
echo "Wrote $root/docs/connecting-dialog.png"
