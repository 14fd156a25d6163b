#!/usr/bin/env bash
# Installs the build into a staging folder as `cmake --install --prefix /usr` does and checks what a desktop
# sees: desktop entry and AppStream metainfo valid, icons, manual pages, completion, doc files, the version.
# Usage: check-install.sh SOURCE_DIR BUILD_DIR VERSION APP_ID
set -euo pipefail
src=$1 build=$2 version=$3 app_id=$4

required=0
if [ "${CI:-}" = "true" ] || [ "${FOLIOQUELL_REQUIRE_SERVICES:-}" = "1" ]; then required=1; fi
fail() { echo "check-install: FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli groff; do
  if ! command -v "$tool" >/dev/null; then
    [ "$required" = 1 ] && fail "$tool is not installed (scripts/install-deps.sh installs it)"
    echo "check-install: SKIP: $tool is not installed"
    exit 77
  fi
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || { cat "$stage.log" >&2; fail "cmake --install failed"; }
rm -f "$stage.log"
usr=$stage/usr

for program in folioquell folioquell-cli; do
  [ -x "$usr/bin/$program" ] || fail "bin/$program is not installed"
done

desktop=$usr/share/applications/$app_id.desktop
[ -f "$desktop" ] || fail "no desktop entry $desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
# Hints are advice; errors and warnings are not accepted.
if grep -E "error|warning" <<<"$out"; then fail "desktop-file-validate reports problems"; fi
grep -qx 'Exec=folioquell %F' "$desktop" || fail "the desktop entry does not hand over files one per argument"
grep -qx 'GenericName=Document Database' "$desktop" || fail "generic name"
grep -q '^Categories=Office;' "$desktop" || fail "not in the Office menu"
grep -q '^MimeType=.*application/pdf;' "$desktop" || fail "PDFs are not offered for 'Open with'"

metainfo=$usr/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
# The tree check ties the metainfo to its desktop entry and icon.
appstreamcli validate-tree --no-net "$stage" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"

for size in 16 22 24 32 48 64 128 256 512; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a $size x $size PNG"
done
[ -f "$usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"

for page in folioquell folioquell-cli; do
  gz=$usr/share/man/man1/$page.1.gz
  [ -f "$gz" ] || fail "no manual page $page.1.gz"
  warnings=$(zcat "$gz" | groff -man -ww -z 2>&1) || fail "groff cannot read $page.1"
  [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
  zcat "$gz" | grep -q "^\.TH .* \"Folioquell $version\"" || fail "$page.1 is not of version $version"
done
[ -f "$usr/share/bash-completion/completions/folioquell-cli" ] || fail "no bash completion"
bash -n "$usr/share/bash-completion/completions/folioquell-cli" || fail "the bash completion does not parse"

[ -f "$usr/share/doc/folioquell/copyright" ] || fail "no copyright file"
zcat "$usr/share/doc/folioquell/changelog.gz" | head -n 1 | grep -q "^folioquell ($version)" ||
  fail "the changelog does not start with version $version"

got=$("$usr/bin/folioquell-cli" --version)
[ "$got" = "folioquell-cli $version" ] || fail "--version says '$got', not $version"

# The manual and language files, when the project has them, land in the folder the program searches.
data=$usr/share/Marlquent/Folioquell
if [ -d "$src/docs/manual" ]; then
  [ -d "$data/help" ] || fail "docs/manual is not installed as $data/help"
fi
for lng in "$src"/lang/*.lng; do
  [ -e "$lng" ] || continue
  [ -f "$data/$(basename "$lng")" ] || fail "$(basename "$lng") is not installed in $data"
done
echo "check-install: the installed files are valid"
