#!/usr/bin/env bash
# The Debian package: `build` makes it with scripts/package.sh and checks its control fields (version,
# dependencies from dpkg-shlibdeps, Recommends and Suggests); `lintian` runs lintian on it (no errors).
# Usage: check-deb.sh build|lintian SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
step=$1 src=$2 build=$3 version=$4

required=0
if [ "${CI:-}" = "true" ] || [ "${FOLIOQUELL_REQUIRE_SERVICES:-}" = "1" ]; then required=1; fi
fail() { echo "check-deb: FAIL: $*" >&2; exit 1; }
skip() {
  [ "$required" = 1 ] && fail "$*"
  echo "check-deb: SKIP: $*"
  exit 77
}

case $step in
  build)
    for tool in cpack dpkg-shlibdeps dpkg-deb; do
      command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
    done
    deb=$(FOLIOQUELL_BUILD_DIR=$build FOLIOQUELL_PACKAGE_NO_BUILD=1 bash "$src/scripts/package.sh")
    echo "check-deb: built $deb"
    field() { dpkg-deb -f "$deb" "$1"; }
    dpkg-deb -I "$deb"
    [ "$(field Package)" = folioquell ] || fail "package name"
    [ "$(field Version)" = "$version" ] || fail "the package's version $(field Version) is not $version"
    # Libraries come from dpkg-shlibdeps, the Qt plugins from the project.
    for dep in libqt6core6 libqt6widgets6 libpoppler-qt6 libc6 libqt6sql6-sqlite; do
      field Depends | grep -q "\b$dep" || fail "Depends lacks $dep"
    done
    for rec in libreoffice-writer libsane1; do
      field Recommends | grep -q "\b$rec\b" || fail "Recommends lacks $rec"
    done
    field Suggests | grep -q '\btesseract-ocr\b' || fail "Suggests lacks tesseract-ocr"
    files=$(dpkg-deb -c "$deb")
    for path in ./usr/bin/folioquell ./usr/bin/folioquell-cli ./usr/share/applications/ ./usr/share/metainfo/ \
        ./usr/share/man/man1/folioquell-cli.1.gz ./usr/share/bash-completion/completions/folioquell-cli \
        ./usr/share/doc/folioquell/copyright; do
      grep -qF " $path" <<<"$files" || fail "the package lacks $path"
    done
    # Nothing of the build's own (tests, benchmarks, the documentation generator) goes in.
    if grep -E "tst_|bench_|folioquell-cli-doc" <<<"$files"; then fail "build-only files in the package"; fi
    ;;
  lintian)
    command -v lintian >/dev/null || skip "lintian is not installed (scripts/install-deps.sh installs it)"
    deb=$(ls "$build"/package/folioquell_*.deb)
    # Errors fail; warnings and notes are shown for whoever reads the log.
    lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
    echo "check-deb: lintian reports no errors"
    ;;
  *)
    echo "usage: $0 build|lintian SOURCE_DIR BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac
