#!/usr/bin/env bash
# Starts and stops the loopback PostgreSQL and MariaDB servers used by the database tests.
# Usage: test-servers.sh start|stop DIR   (start writes DIR/env.sh with the FQ_PG_* and FQ_MY_* settings)
#        test-servers.sh restart-pg DIR   (restarts the PostgreSQL server, for the reconnect test)
set -uo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|restart-pg DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

required=0
if [ "${CI:-}" = "true" ] || [ "${FOLIOQUELL_REQUIRE_SERVICES:-}" = "1" ]; then required=1; fi
is_root=0
[ "$(id -u)" = "0" ] && is_root=1

log() { echo "test-servers: $*"; }

# A server that cannot be had is fatal where the services are required, a note elsewhere.
unavailable() {
  if [ "$required" = 1 ]; then
    log "ERROR: $* (the database servers are required here)" >&2
    stop_pg
    stop_my
    exit 1
  fi
  log "$* - tests that need this server will be skipped"
}

pg_bindir() {
  local d
  for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && [ -x "$d/psql" ]; then
      echo "$d"
      return 0
    fi
  done
  return 1
}

my_bin() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    for p in /usr/sbin /usr/bin /usr/local/sbin /usr/local/bin; do
      if [ -x "$p/$name" ]; then echo "$p/$name"; return 0; fi
    done
  done
  return 1
}

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
  local p i
  for i in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    if port_free "$p"; then echo "$p"; return 0; fi
  done
  return 1
}

# Runs a command as the postgres system user when we are root (PostgreSQL refuses to run as root).
as_pg() {
  if [ "$is_root" = 1 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# ---- stop ------------------------------------------------------------------------------------------

stop_pg() {
  local root
  root=$(cat "$dir/pg.root" 2>/dev/null) || root="$dir/pg"
  local bin
  bin=$(pg_bindir) || bin=""
  if [ -n "$bin" ] && [ -f "$root/data/postmaster.pid" ]; then
    as_pg "$bin/pg_ctl" -D "$root/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
  fi
  # Whatever survived pg_ctl (or had no pg_ctl) is ended by its recorded process id.
  if [ -f "$root/data/postmaster.pid" ]; then
    local pid
    pid=$(head -n 1 "$root/data/postmaster.pid" 2>/dev/null)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [ "$root" != "$dir/pg" ]; then rm -rf "$root"; fi
}

stop_my() {
  local pid_file="$dir/my.pid"
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file" 2>/dev/null)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 60); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
}

stop_all() {
  stop_pg
  stop_my
  rm -rf "$dir"
}

# ---- start -----------------------------------------------------------------------------------------

env_lines=()

start_pg() {
  local bin
  if ! bin=$(pg_bindir); then
    unavailable "PostgreSQL server binaries (initdb, pg_ctl, psql) are not installed"
    return 0
  fi
  if [ "$is_root" = 1 ] && ! id postgres >/dev/null 2>&1; then
    unavailable "the postgres system user is missing, and PostgreSQL does not run as root"
    return 0
  fi
  local root="$dir/pg"
  mkdir -p "$root"
  [ "$is_root" = 1 ] && chown postgres: "$root"
  # The postgres user must reach the folder, and a unix socket path must stay short.
  if ! as_pg test -w "$root" 2>/dev/null || [ ${#root} -gt 80 ]; then
    rm -rf "$root"
    root=$(mktemp -d /tmp/fq-pg.XXXXXX)
    [ "$is_root" = 1 ] && chown postgres: "$root"
    echo "$root" >"$dir/pg.root"
  fi
  local port
  port=$(free_port) || { unavailable "no free port for PostgreSQL"; return 0; }
  if ! as_pg "$bin/initdb" -D "$root/data" -U postgres -E UTF8 --no-locale --auth-local=trust \
      --auth-host=scram-sha-256 >"$dir/pg-initdb.log" 2>&1; then
    cat "$dir/pg-initdb.log" >&2
    unavailable "PostgreSQL initdb failed"
    return 0
  fi
  if ! as_pg "$bin/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$root -c fsync=off" \
      start >/dev/null 2>&1; then
    cat "$root/server.log" >&2 2>/dev/null
    unavailable "the PostgreSQL server did not start"
    return 0
  fi
  local ok=0
  for _ in $(seq 1 60); do
    if as_pg "$bin/psql" -h "$root" -p "$port" -U postgres -d postgres -Atqc "select 1" >/dev/null 2>&1; then
      ok=1
      break
    fi
    sleep 0.5
  done
  if [ "$ok" != 1 ]; then
    unavailable "the PostgreSQL server does not accept connections"
    return 0
  fi
  if ! as_pg "$bin/psql" -h "$root" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -Atqc \
      "CREATE ROLE fq LOGIN CREATEDB PASSWORD 'fq'" >/dev/null; then
    unavailable "cannot create the PostgreSQL user fq"
    return 0
  fi
  log "PostgreSQL listens on 127.0.0.1:$port"
  env_lines+=("FQ_PG_HOST=127.0.0.1" "FQ_PG_PORT=$port" "FQ_PG_USER=fq" "FQ_PG_PASSWORD=fq")
}

start_my() {
  local server install client admin
  server=$(my_bin mariadbd mysqld) || server=""
  install=$(my_bin mariadb-install-db mysql_install_db) || install=""
  client=$(my_bin mariadb mysql) || client=""
  admin=$(my_bin mariadb-admin mysqladmin) || admin=""
  if [ -z "$server" ] || [ -z "$install" ] || [ -z "$client" ] || [ -z "$admin" ]; then
    unavailable "MariaDB server binaries (mariadbd, mariadb-install-db, mariadb, mariadb-admin) are not installed"
    return 0
  fi
  local sock="$dir/my.sock"
  if [ ${#sock} -gt 100 ]; then
    sock=$(mktemp -u /tmp/fq-my.XXXXXX.sock)
  fi
  local user_opt=()
  [ "$is_root" = 1 ] && user_opt=(--user=root)
  # Temporary tables in a folder of its own: in the shared /tmp, servers of other runs (in other process
  # namespaces, with the same process numbers) take the same file names and remove each other's files.
  mkdir -p "$dir/my-tmp"
  if ! "$install" --no-defaults --datadir="$dir/my" --tmpdir="$dir/my-tmp" "${user_opt[@]}" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/my-install.log" 2>&1; then
    cat "$dir/my-install.log" >&2
    unavailable "mariadb-install-db failed"
    return 0
  fi
  local port
  port=$(free_port) || { unavailable "no free port for MariaDB"; return 0; }
  local detach=()
  command -v setsid >/dev/null 2>&1 && detach=(setsid)
  "${detach[@]}" "$server" --no-defaults --datadir="$dir/my" --tmpdir="$dir/my-tmp" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 \
    --pid-file="$dir/my.pid" --log-error="$dir/my.err" --skip-name-resolve --innodb-flush-log-at-trx-commit=2 \
    "${user_opt[@]}" </dev/null >/dev/null 2>&1 &
  local ok=0
  for _ in $(seq 1 120); do
    if "$admin" --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; then
      ok=1
      break
    fi
    sleep 0.5
  done
  if [ "$ok" != 1 ]; then
    cat "$dir/my.err" >&2 2>/dev/null
    unavailable "the MariaDB server does not accept connections"
    return 0
  fi
  if ! "$client" --no-defaults --socket="$sock" -uroot -e \
      "CREATE USER 'fq'@'%' IDENTIFIED BY 'fq'; CREATE USER 'fq'@'localhost' IDENTIFIED BY 'fq';
       GRANT ALL PRIVILEGES ON *.* TO 'fq'@'%'; GRANT ALL PRIVILEGES ON *.* TO 'fq'@'localhost';
       FLUSH PRIVILEGES;"; then
    unavailable "cannot create the MariaDB user fq"
    return 0
  fi
  log "MariaDB listens on 127.0.0.1:$port"
  env_lines+=("FQ_MY_HOST=127.0.0.1" "FQ_MY_PORT=$port" "FQ_MY_USER=fq" "FQ_MY_PASSWORD=fq")
}

# Restarts the running PostgreSQL server on its port; every open session is ended by it.
restart_pg() {
  local root bin
  root=$(cat "$dir/pg.root" 2>/dev/null) || root="$dir/pg"
  if ! bin=$(pg_bindir) || [ ! -f "$root/data/postmaster.pid" ]; then
    log "ERROR: no PostgreSQL test server runs in $dir" >&2
    exit 1
  fi
  if ! as_pg "$bin/pg_ctl" -D "$root/data" -l "$root/server.log" -m fast -w -t 60 restart >/dev/null 2>&1; then
    log "ERROR: the PostgreSQL server did not restart" >&2
    exit 1
  fi
  log "PostgreSQL restarted"
}

case "$action" in
  restart-pg)
    restart_pg
    ;;
  start)
    stop_all
    mkdir -p "$dir"
    start_pg
    start_my
    {
      echo "# Loopback database servers for the tests, written by test-servers.sh."
      for line in "${env_lines[@]}"; do echo "$line"; done
    } >"$dir/env.sh"
    log "wrote $dir/env.sh"
    ;;
  stop)
    stop_all
    log "stopped"
    ;;
  *)
    echo "usage: $0 start|stop|restart-pg DIR" >&2
    exit 2
    ;;
esac
exit 0
