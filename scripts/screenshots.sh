#!/usr/bin/env bash
# Renders under Xvfb, against the controller double, every picture in docs/: the logged-in control
# window, the connecting dialog, the operator views and panels, the settings pages, the dialogs and
# the true-north wizard. Each program writes its own pictures into the folder it is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-deps.sh"
source "$root/scripts/compiler.sh"
forget_other_compiler "$build"
# The same folder, compiler and units as scripts/run-client.sh, so neither rebuilds all of the other's.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DNORVEX_SCREENSHOTS=ON \
    -DCMAKE_C_COMPILER="$build_cc" -DCMAKE_CXX_COMPILER="$build_cxx" -DNORVEX_UNITY=ON -DNORVEX_UNITY_BATCH=0

# Programs that take the picture's file name (the control window's writes controller-not-answering.png
# and control-window-unread.png beside it, the connecting dialog's two more:
# connecting-dialog-no-authority.png and login-expired.png); the others take the folder.
single=(controlwindow:control-window.png connectingdialog:connecting-dialog.png)
folder=(views handinput settings scope accountslogs panels designates wizard channeldialog itemdialogs simulator)

targets=()
for entry in "${single[@]}"; do targets+=("${entry%%:*}_screenshot"); done
for name in "${folder[@]}"; do targets+=("${name}_screenshot"); done
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$root/docs"
shoot() { xvfb-run -a -s "-screen 0 1400x900x24" "$@"; }
for entry in "${single[@]}"; do
    shoot "$build/bin/${entry%%:*}_screenshot" "$root/docs/${entry#*:}"
done
for name in "${folder[@]}"; do
    shoot "$build/bin/${name}_screenshot" "$root/docs"
done
echo "Wrote the pictures into $root/docs"
