#!/usr/bin/env bash
# Installs the Debian package on a clean Debian 12 as a user would (`apt-get install ./folioquell_*.deb`), runs
# it, and removes it again: the system must be as before. The clean system is a minimal Debian 12 made with
# debootstrap from Debian's archive (kept as a tar file in WORK_DIR for the next run, unpacked fresh each time)
# and entered with chroot in a private mount namespace, so no mount outlives the test.
# Usage: deb-install.sh DEB VERSION WORK_DIR   (needs root and Debian's archive; skips elsewhere outside CI)
set -euo pipefail
deb=$(readlink -f "$1") version=$2 work=$3

required=0
if [ "${CI:-}" = "true" ] || [ "${FOLIOQUELL_REQUIRE_SERVICES:-}" = "1" ]; then required=1; fi
log() { echo "deb-install: $*"; }
fail() { echo "deb-install: FAIL: $*" >&2; exit 1; }
skip() {
  [ "$required" = 1 ] && fail "$*"
  log "SKIP: $*"
  exit 77
}

[ "$(id -u)" = 0 ] || skip "a chroot needs root"
for tool in debootstrap unshare chroot tar; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
[ -f "$deb" ] || fail "no package $1"
mirror=${FOLIOQUELL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${FOLIOQUELL_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

mkdir -p "$work"
work=$(cd "$work" && pwd)
base=$work/bookworm-base.tar
root=$work/root
archives=$work/apt-archives

# Removes the chroot folder, but never while anything is mounted below it.
remove_root() {
  if grep -qF " $root/" /proc/self/mountinfo; then
    fail "something is still mounted under $root; not removing it"
  fi
  rm -rf "$root"
}

if [ ! -f "$base" ]; then
  log "making a minimal Debian 12 with debootstrap from $mirror"
  rm -rf "$work/base"
  if ! debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log" >&2
    rm -rf "$work/base"
    skip "debootstrap failed (is Debian's archive reachable?)"
  fi
  rm -f "$work/base"/var/cache/apt/archives/*.deb
  tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$work/base"
fi

remove_root
mkdir -p "$root" "$archives/partial"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
SOURCES
# No service of a dependency may start inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp "$deb" "$root/tmp/"
# The user's settings: the first-start wizard is not wanted in a run without a person.
mkdir -p "$root/root/.config/Marlquent"
printf '[General]\nfirst_start=false\n' >"$root/root/.config/Marlquent/PVX.conf"

cat >"$root/tmp/inside.sh" <<'INSIDE'
set -euo pipefail
version=$1 deb=$2
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin
fail() { echo "deb-install: FAIL: $*" >&2; exit 1; }
cd /tmp
apt-get update -qq
# A user's Debian 12 has its updates: a dependency may need one, which would look like a change here.
apt-get dist-upgrade -y -q >/tmp/upgrade.log 2>&1 || { cat /tmp/upgrade.log; fail "apt-get dist-upgrade"; }
dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort >/tmp/before.txt

# With its Recommends (LibreOffice, SANE...) the package resolves too; only simulated, nothing fetched.
apt-get install -s "./$deb" >/tmp/simulate.log || { cat /tmp/simulate.log; fail "apt cannot resolve the package with its Recommends"; }
grep -q "^Inst libreoffice-writer" /tmp/simulate.log || fail "installing would not bring LibreOffice Writer"

echo "deb-install: apt-get install ./$deb"
apt-get install -y -q --no-install-recommends "./$deb" >/tmp/install.log 2>&1 || { cat /tmp/install.log; fail "apt-get install"; }
got=$(folioquell-cli --version)
[ "$got" = "folioquell-cli $version" ] || fail "--version says '$got', not $version"
echo "deb-install: folioquell-cli --version: $got"

# The command line works on a new database, with a document going through the document store.
folioquell-cli create-db --local /tmp/db
folder=$(folioquell-cli --local /tmp/db mkdir 0 Letters)
printf 'A letter\n' >/tmp/letter.txt
folioquell-cli --local /tmp/db import --folder "$folder" /tmp/letter.txt
folioquell-cli --local /tmp/db ls "$folder" | grep -q letter || fail "the imported document is not listed"
folioquell-cli --local /tmp/db info | grep -q "Total Documents: 1" || fail "info does not count the document"

# The desktop program finds all its libraries and starts (hidden run, no display needed).
if ldd /usr/bin/folioquell | grep "not found"; then fail "the desktop program lacks libraries"; fi
QT_QPA_PLATFORM=offscreen timeout 120 folioquell /AUTOMATION || fail "folioquell /AUTOMATION exited with $?"
[ -f /root/.local/share/Marlquent/Folioquell/pvx.sqlite ] || fail "the desktop program did not open its database"
man -w folioquell-cli >/dev/null 2>&1 || [ -f /usr/share/man/man1/folioquell-cli.1.gz ] || fail "no manual page"

echo "deb-install: apt-get purge folioquell; apt-get autoremove --purge"
apt-get purge -y -q folioquell >/tmp/purge.log 2>&1 || { cat /tmp/purge.log; fail "apt-get purge"; }
apt-get autoremove --purge -y -q >>/tmp/purge.log 2>&1 || { cat /tmp/purge.log; fail "apt-get autoremove"; }
dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort >/tmp/after.txt
diff -u /tmp/before.txt /tmp/after.txt || fail "the installed packages differ from before the install"
INSIDE

log "installing into a clean Debian 12 at $root"
status=0
unshare --mount --propagation private bash -c '
  set -e
  root=$1 archives=$2
  mount -t proc proc "$root/proc"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  chroot "$root" /bin/bash /tmp/inside.sh "$3" "$4"
' bash "$root" "$archives" "$version" "$(basename "$deb")" || status=$?
[ "$status" = 0 ] || { remove_root; fail "the install test failed (status $status)"; }

# Every file the package brought is gone; a folder it brought stays only when another package owns it.
leftover=0
while read -r path; do
  path=${path#.}
  [ -n "$path" ] && [ "$path" != / ] || continue
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  if [ -d "$root$path" ] && [ ! -L "$root$path" ]; then
    chroot "$root" dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fi
  echo "deb-install: left behind: $path" >&2
  leftover=1
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
remove_root
[ "$leftover" = 0 ] || fail "the package left files behind"
log "installed, ran and removed cleanly"
