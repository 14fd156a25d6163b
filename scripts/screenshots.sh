#!/usr/bin/env bash
# Makes the pictures in docs/screenshots on a virtual X screen (Xvfb): the main window in each view, in a
# dark palette and at twice the scale, the toolbar's menu of hidden buttons, the dialogs and printed pages.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FOLIOQUELL_BUILD_DIR:-$top/build}
out=$top/docs/screenshots
cmake --build "$build" --target folioquell-screenshots --parallel 2
tool=$build/bin/folioquell-screenshots
mkdir -p "$out"

# A private home for the run: nothing of the user's settings, icon theme or data takes part.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

screen() { xvfb-run -a -s "-screen 0 $1x24 -dpi 96" "${@:2}"; }
screen 1600x1000 "$tool" --out "$out"
screen 1600x1000 "$tool" --out "$out" --dark --only-main --prefix main-dark-
QT_SCALE_FACTOR=2 screen 2600x1800 "$tool" --out "$out" --only-main --prefix main-scale2-
echo "screenshots: pictures in $out"
