#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
# The database servers the tests need are started on loopback by the suite itself (scripts/test-servers.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh"
build=${FOLIOQUELL_BUILD_DIR:-$top/build}
if [ "${CI:-}" = "true" ]; then export FOLIOQUELL_REQUIRE_SERVICES=1; fi
cd "$build"
ctest --output-on-failure --timeout 900 "$@"
