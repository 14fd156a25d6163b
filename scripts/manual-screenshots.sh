#!/usr/bin/env bash
# Makes the pictures of the HTML manual (docs/manual/images/*.png): the built program on a virtual screen
# (Xvfb, with the openbox window manager) on a sample database made with folioquell-cli, its dialogs opened
# by keys sent with xdotool, and each picture taken with ImageMagick's import. Nothing of the user's own
# settings or data is touched: the run has a home folder of its own.
#   bash scripts/manual-screenshots.sh            (after bash scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FOLIOQUELL_BUILD_DIR:-$top/build}
out=$top/docs/manual/images
app=$build/bin/folioquell
cli=$build/bin/folioquell-cli

for tool in Xvfb openbox xdotool import convert soffice; do
  command -v "$tool" >/dev/null || { echo "manual-screenshots: $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$app" ] && [ -x "$cli" ] || { echo "manual-screenshots: build the program first (bash scripts/build.sh)" >&2; exit 1; }

# A home folder of its own, under a short name: the folder tree's top node shows the database's path.
work=/tmp/anna
[ ! -e "$work" ] || { echo "manual-screenshots: $work is in the way" >&2; exit 1; }
mkdir -m 700 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$XDG_CONFIG_HOME/Marlquent" "$XDG_DATA_HOME/applications" "$XDG_RUNTIME_DIR" "$out"
chmod 700 "$XDG_RUNTIME_DIR"

# The desktop entries an office suite installs, so that "New document" offers its document types.
office_entry() { # id name types
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=soffice %%U\nMimeType=%s\n' "$2" "$3" \
    >"$XDG_DATA_HOME/applications/$1.desktop"
}
office_entry libreoffice-writer "LibreOffice Writer" \
  "application/vnd.oasis.opendocument.text;application/vnd.openxmlformats-officedocument.wordprocessingml.document;application/msword;application/rtf;"
office_entry libreoffice-calc "LibreOffice Calc" \
  "application/vnd.oasis.opendocument.spreadsheet;application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;application/vnd.ms-excel;"
office_entry libreoffice-impress "LibreOffice Impress" \
  "application/vnd.oasis.opendocument.presentation;application/vnd.openxmlformats-officedocument.presentationml.presentation;application/vnd.ms-powerpoint;"

# Sample documents: a letter as PDF and .docx, a budget as .xlsx, and photos.
samples=$work/samples
mkdir -p "$samples"
cat >"$samples/Letter to the landlord.txt" <<'TEXT'
Dear Mrs Hollins,

thank you for the quick repair of the heating. As agreed, the rent for March is paid on the first.

Kind regards,
Anna Berg
TEXT
printf 'Item,January,February,March\nRent,950,950,950\nPower,84,79,71\nInternet,35,35,35\n' >"$samples/Household budget.csv"
cp "$samples/Letter to the landlord.txt" "$samples/Insurance claim.txt"
soffice -env:UserInstallation=file://$work/profile --headless --convert-to pdf --outdir "$samples" \
  "$samples/Letter to the landlord.txt" >/dev/null 2>&1
soffice -env:UserInstallation=file://$work/profile --headless --convert-to docx --outdir "$samples" \
  "$samples/Insurance claim.txt" >/dev/null 2>&1
soffice -env:UserInstallation=file://$work/profile --headless --convert-to xlsx --outdir "$samples" \
  "$samples/Household budget.csv" >/dev/null 2>&1
convert -size 900x600 gradient:'#9ecae1-#08519c' -fill '#f0e68c' -draw 'circle 700,150 760,150' \
  -fill '#2f4f2f' -draw 'polygon 0,600 250,330 480,600' -fill '#3b5e3b' -draw 'polygon 300,600 620,280 900,600' \
  "$samples/Mountains in May.jpg"
convert -size 900x600 gradient:'#fdd49e-#d7301f' -fill '#08306b' -draw 'rectangle 0,420 900,600' \
  "$samples/Harbour at dusk.jpg"

# The database at its default place, with a few folders.
db=$XDG_DATA_HOME/Marlquent/Folioquell
"$cli" create-db --local "$db" >/dev/null
letters=$("$cli" --local "$db" mkdir 0 Letters)
"$cli" --local "$db" mkdir "$letters" 2024 >/dev/null
photos=$("$cli" --local "$db" mkdir 0 Photos)
home_folder=$("$cli" --local "$db" mkdir 0 Household)
"$cli" --local "$db" import --folder "$letters" "$samples/Insurance claim.docx" >/dev/null
pdf=$("$cli" --local "$db" import --folder "$letters" "$samples/Letter to the landlord.pdf" | cut -f1)
"$cli" --local "$db" import --folder "$home_folder" "$samples/Household budget.xlsx" >/dev/null
"$cli" --local "$db" import --folder "$photos" "$samples/Mountains in May.jpg" "$samples/Harbour at dusk.jpg" >/dev/null

settings() { # first_start
  cat >"$XDG_CONFIG_HOME/Marlquent/PVX.conf" <<CONF
[General]
first_start=$1
db_type=1
db_path=$db/
sel_folder=$letters
Maximized=2
ViewStyle=3
left_panel_s=230
right_top_s=230
CONF
}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1100x760x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

shot_screen() { import -window root "$out/$1"; }
# The active window with its frame.
shot_window() { import -frame -window "$(xdotool getactivewindow)" "$out/$1"; }
keys() { xdotool key --delay 120 "$@"; sleep 1.5; }
wait_title() { xdotool search --sync --onlyvisible --name "$1" >/dev/null; sleep 1.5; }

start() {
  "$app" >"$work/app.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
}
stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# First start: the wizard.
settings true
start
wait_title "First Start Wizard"
shot_window first-start.png
stop

# The main window with a PDF previewed, then the dialogs.
settings false
FOLIOQUELL_SELECT_DOCUMENT=$pdf start
wait_title "^Folioquell$"
sleep 3
shot_screen main-window.png

# (Up: "C&opy reference..." shares the mnemonic of "&Options...".)
keys alt+e Up Return
wait_title "^Options$"
shot_window options.png
# Two quick documents, added as a user does: the QuickDocuments page, Insert, a type, OK (the chooser lists
# Word 97-2003, Word, Excel 97-2003, Excel, ..., OpenDocument Text, ...).
keys ctrl+Tab Insert
wait_title "^Document Type$"
keys Down Down Down Return
keys Insert
wait_title "^Document Type$"
keys Down Down Down Down Down Down Return
keys Return
# They are in "Document > New" (and the toolbar's Document drop-down) at once.
keys alt+d n
import -window root -crop 520x250+0+0 +repage "$out/quick-documents.png"
keys Escape Escape Escape

keys alt+d n d
wait_title "^New document$"
shot_window new-document.png
keys Escape

keys ctrl+f
wait_title "^Search$"
shot_window search.png
keys Escape

keys alt+d m
wait_title "^Import Documents$"
shot_window import-wizard.png
keys Escape

keys alt+a b
wait_title "Backup"
shot_window backup.png
keys Escape

keys alt+a o
wait_title "^Data Source$"
shot_window data-source.png
keys Escape
stop

# Pictures as small as they can be without losing anything.
for f in "$out"/*.png; do convert "$f" -strip "$f"; done
ls -l "$out"
