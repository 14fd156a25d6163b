#!/usr/bin/env bash
# Installs the Debian packages Folioquell needs to build, run and test.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format git ccache mold
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc
  qt6-image-formats-plugins libqt6svg6
  libbz2-dev libzip-dev libgsf-1-dev libpoppler-qt6-dev libpoppler-cpp-dev libdeflate-dev libmspack-dev libsqlite3-dev libssl-dev
  libmagick++-6.q16-dev libsane-dev qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus-daemon dbus-bin
  libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-rus fonts-dejavu-core
  libfreexl-dev antiword
  # tests: an independent reader of dBASE tables; cabinet tools that must read the program's backups (and
  # write the Windows program's tables); bench/bench_backup's baseline compressor
  python3-dbfread gcab cabextract pigz
  # the text tests compare the PDF text with pdftotext's
  poppler-utils
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  postgresql mariadb-server mariadb-client unixodbc
  xvfb xauth sqlite3
  # scripts/manual-screenshots.sh: a window manager, keys and screen pictures on the virtual screen
  openbox xdotool imagemagick
  desktop-file-utils appstream lintian debootstrap file groff-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Servers are started by the test scripts in private folders, never as system services.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
