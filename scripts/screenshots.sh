#!/usr/bin/env bash
# Renders the logged-in control window and the operator views under Xvfb into docs/.
# Renders the logged-in control window and the settings dialog's pages under Xvfb into docs/.
# Renders, under Xvfb, the logged-in control window into docs/control-window.png and the connecting
# dialog telling why a controller cannot be reached into docs/connecting-dialog.png.
# Renders the logged-in control window and the account, logging and help dialogs under Xvfb
# into docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build "$build" --target controlwindow_screenshot views_screenshot panels_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/views_screenshot" "$root/docs"
echo "Wrote $root/docs/control-window.png, standard-view.png, tracking-view.png and motion-tuning-view.png"
cmake --build "$build" --target controlwindow_screenshot handinput_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/handinput_screenshot" "$root/docs"
echo "Wrote $root/docs/control-window.png and the hand-input pictures"
cmake --build "$build" --target controlwindow_screenshot settings_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
echo "Wrote $root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/settings_screenshot" "$root/docs"
echo "Wrote $root/docs/settings-*.png"
cmake --build "$build" --target scope_screenshot
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/scope_screenshot" "$root/docs"
echo "Wrote the scope view, status window and scope recorder pictures into $root/docs"
cmake --build "$build" --target controlwindow_screenshot connectingdialog_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
echo "Wrote $root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/connectingdialog_screenshot" "$root/docs/connecting-dialog.png"
echo "Wrote $root/docs/connecting-dialog.png"
cmake --build "$build" --target controlwindow_screenshot accountslogs_screenshot
mkdir -p "$root/docs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/controlwindow_screenshot" "$root/docs/control-window.png"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/accountslogs_screenshot" "$root/docs"
echo "Wrote $root/docs/control-window.png and the account, logging and help dialogs"
xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/panels_screenshot" "$root/docs"
echo "Wrote the control window, views and panels into $root/docs"
cmake --build "$build" --target designates_screenshot && xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/designates_screenshot" "$root/docs"
cmake --build "$build" --target wizard_screenshot && xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/wizard_screenshot" "$root/docs"
cmake --build "$build" --target channeldialog_screenshot && xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/channeldialog_screenshot" "$root/docs"
cmake --build "$build" --target itemdialogs_screenshot && xvfb-run -a -s "-screen 0 1400x900x24" "$build/bin/itemdialogs_screenshot" "$root/docs"
