#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on its default (embedded) database.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
build=${FOLIOQUELL_BUILD_DIR:-$top/build}
exec "$build/bin/folioquell" "$@"
