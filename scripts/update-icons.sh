#!/usr/bin/env bash
# Copies the icons the program ships (src/ui/icons) out of Debian's breeze-icon-theme package (LGPL-3+).
# Run it again after changing the list below; the copies are committed, so building never needs the package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/src/ui/icons

# category: names (each copied at every size Breeze draws it in).
declare -A ICONS=(
  [actions]="folder-new document-new document-scan document-import document-export edit-delete edit-copy edit-find
             edit-paste document-edit document-print document-properties application-exit edit-link configure
             document-open document-revert tools-wizard help-contents help-about go-home mail-send
             view-sort-ascending view-list-icons view-grid view-list-text view-list-details view-preview backup
             package object-locked zoom-in zoom-out zoom-fit-best zoom-fit-width zoom-original go-previous go-next"
  [preferences]="preferences-desktop-locale"
  [status]="dialog-information"
  [devices]="printer drive-harddisk scanner"
  [places]="folder folder-open folder-documents folder-locked folder-unlocked server-database network-server-database"
  [mimetypes]="x-office-document x-office-spreadsheet x-office-presentation text-x-generic application-pdf
               image-x-generic package-x-generic application-octet-stream unknown"
)

src=${BREEZE_ROOT:-}
if [ -z "$src" ]; then
  if [ -d /usr/share/icons/breeze/actions ]; then
    src=/usr/share/icons
  else
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && apt-get download breeze-icon-theme >/dev/null && dpkg-deb -x breeze-icon-theme_*.deb x)
    src=$tmp/x/usr/share/icons
  fi
fi

rm -rf "$out/folioquell" "$out/folioquell-dark"
light_dirs=() dark_dirs=()
for category in "${!ICONS[@]}"; do
  for name in ${ICONS[$category]}; do
    found=0
    for dir in "$src/breeze/$category"/*/; do
      size=$(basename "$dir")
      [[ $size =~ ^[0-9]+$ ]] || continue # the @2x folders hold the same drawings
      file=$dir$name.svg
      [ -e "$file" ] || continue
      found=1
      mkdir -p "$out/folioquell/$category/$size"
      cp -L "$file" "$out/folioquell/$category/$size/"
      light_dirs+=("$category/$size")
      # The dark theme keeps only the drawings that differ (monochrome ones in a light colour).
      dark=$src/breeze-dark/$category/$size/$name.svg
      if [ -e "$dark" ] && ! cmp -s "$file" "$dark"; then
        mkdir -p "$out/folioquell-dark/$category/$size"
        cp -L "$dark" "$out/folioquell-dark/$category/$size/"
        dark_dirs+=("$category/$size")
      fi
    done
    [ "$found" = 1 ] || { echo "update-icons: Breeze has no $category/$name" >&2; exit 1; }
  done
done

write_index() { # theme-folder name inherits dirs...
  local folder=$1 name=$2 inherits=$3
  shift 3
  local dirs
  dirs=$(printf '%s\n' "$@" | sort -u -V)
  {
    echo "[Icon Theme]"
    echo "Name=$name"
    echo "Comment=Icons of Folioquell, taken from KDE's Breeze icon theme (LGPL-3.0-or-later)"
    echo "Inherits=$inherits"
    echo "Directories=$(echo "$dirs" | paste -sd,)"
    # At twice the scale the same drawings serve (the resource file names each one twice), so a 16-pixel
    # icon keeps its 16-pixel design instead of becoming the larger, differently drawn one.
    echo "ScaledDirectories=$(echo "$dirs" | sed 's/$/@2x/' | paste -sd,)"
    for d in $dirs; do
      for scale in 1 2; do
        echo
        if [ "$scale" = 1 ]; then echo "[$d]"; else echo "[$d@2x]"; fi
        echo "Size=${d#*/}"
        echo "Scale=$scale"
        echo "Type=Fixed"
      done
    done
  } >"$out/$folder/index.theme"
}
write_index folioquell "Folioquell" hicolor "${light_dirs[@]}"
write_index folioquell-dark "Folioquell Dark" folioquell "${dark_dirs[@]}"

{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '  <qresource prefix="/icons">'
  (cd "$out" && find folioquell folioquell-dark -type f | sort -V | while read -r f; do
    echo "    <file>$f</file>"
    case $f in
    *.svg) echo "    <file alias=\"$(dirname "$f")@2x/$(basename "$f")\">$f</file>" ;;
    esac
  done)
  echo '  </qresource>'
  echo '</RCC>'
} >"$out/icons.qrc"
echo "update-icons: $(find "$out/folioquell" "$out/folioquell-dark" -name '*.svg' | wc -l) icons in $out"
