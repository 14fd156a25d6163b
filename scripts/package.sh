#!/usr/bin/env bash
# Builds the Debian package folioquell_VERSION_ARCH.deb with CPack into build/package/ and prints its path.
# Needs a configured, built tree (scripts/build.sh runs first) and dpkg-shlibdeps (package dpkg-dev).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FOLIOQUELL_BUILD_DIR:-$top/build}
if [ "${FOLIOQUELL_PACKAGE_NO_BUILD:-}" != 1 ]; then
  bash "$top/scripts/build.sh"
fi
rm -f "$build"/package/folioquell_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/cpack.log" 2>&1) || {
  cat "$build/cpack.log" >&2
  echo "package: cpack failed" >&2
  exit 1
}
ls "$build"/package/folioquell_*.deb
