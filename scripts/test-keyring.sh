#!/usr/bin/env bash
# Starts and stops a private D-Bus session bus with gnome-keyring's Secret Service for the keyring tests.
# Usage: test-keyring.sh start|stop DIR   (start writes DIR/env.sh with FQ_DBUS_ADDRESS)
set -uo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

required=0
if [ "${CI:-}" = "true" ] || [ "${FOLIOQUELL_REQUIRE_SERVICES:-}" = "1" ]; then required=1; fi

log() { echo "test-keyring: $*"; }

stop_pid_file() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file" 2>/dev/null)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 20); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

stop_all() {
  # The keyring daemon ends by itself once its bus is gone.
  stop_pid_file "$dir/bus.pid"
  stop_pid_file "$dir/keyring.pid"
  rm -rf "$dir"
}

# A keyring that cannot be had is fatal where the services are required, a note elsewhere.
unavailable() {
  if [ "$required" = 1 ]; then
    log "ERROR: $* (the keyring is required here)" >&2
    stop_all
    exit 1
  fi
  stop_pid_file "$dir/keyring.pid"
  stop_pid_file "$dir/bus.pid"
  log "$* - the keyring tests will be skipped"
  mkdir -p "$dir"
  { echo "# No keyring: $*"; } >"$dir/env.sh"
  exit 0
}

start() {
  stop_all
  mkdir -p "$dir/run" "$dir/data" "$dir/home"
  chmod 700 "$dir/run"
  command -v dbus-daemon >/dev/null 2>&1 || unavailable "dbus-daemon is not installed"
  command -v dbus-send >/dev/null 2>&1 || unavailable "dbus-send is not installed"
  command -v gnome-keyring-daemon >/dev/null 2>&1 || unavailable "gnome-keyring-daemon is not installed"

  if ! dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/bus.address" 4>"$dir/bus.pid"; then
    unavailable "the private D-Bus session bus did not start"
  fi
  local address
  address=$(head -n 1 "$dir/bus.address")
  [ -n "$address" ] || unavailable "the private D-Bus session bus gave no address"

  # A keyring of its own, unlocked with a password made for this run, so no prompt is ever needed.
  local password
  password=$(head -c 18 /dev/urandom | base64)
  printf '%s' "$password" | env DBUS_SESSION_BUS_ADDRESS="$address" XDG_DATA_HOME="$dir/data" \
    XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" setsid gnome-keyring-daemon --foreground --unlock \
    --components=secrets >"$dir/keyring.log" 2>&1 &
  echo $! >"$dir/keyring.pid"

  local ok=0
  for _ in $(seq 1 100); do
    if DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null | grep -q '"org.freedesktop.secrets"'; then
      ok=1
      break
    fi
    sleep 0.1
  done
  if [ "$ok" != 1 ]; then
    cat "$dir/keyring.log" >&2 2>/dev/null
    unavailable "gnome-keyring did not offer the Secret Service"
  fi
  {
    echo "# Private session bus with a Secret Service, written by test-keyring.sh."
    echo "FQ_DBUS_ADDRESS=$address"
  } >"$dir/env.sh"
  log "Secret Service on $address"
}

case "$action" in
  start) start ;;
  stop)
    stop_all
    log "stopped"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
exit 0
