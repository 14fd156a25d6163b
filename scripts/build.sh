#!/usr/bin/env bash
# Configures and builds Folioquell into build/ (or $FOLIOQUELL_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FOLIOQUELL_BUILD_DIR:-$top/build}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIOQUELL_WERROR=ON
fi
cmake --build "$build" --parallel "$(nproc)"
