#!/usr/bin/env bash
# A private PostgreSQL server for the ledger's tests: its data and its Unix socket in a temporary
# folder, no TCP, run by an unprivileged user (nobody when started as root).
#
#   pg-test-server.sh run CMD ARGS...  starts a server, runs CMD with QL480_TEST_PG and
#                                      QL480_TEST_PG_DIR set, then stops and removes the server,
#                                      pass or fail; exits with CMD's status.
#   pg-test-server.sh start            starts one and prints the two variables as shell exports
#                                      (eval "$(scripts/pg-test-server.sh start)").
#   pg-test-server.sh stop DIR         stops it and removes DIR.
#   pg-test-server.sh pause DIR        stops it and keeps its data (a test of a lost server).
#   pg-test-server.sh resume DIR       starts it again on its data.
set -euo pipefail

bindir() {
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    dirname "$(command -v pg_ctl)"
    return
  fi
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [[ -n $d && -x $d/initdb ]] || { echo "pg-test-server: PostgreSQL is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
  echo "$d"
}
BIN=$(bindir)

# Runs a server program as the folder's owner: root hands it to nobody.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

server_start() {  # DIR
  as_owner "$BIN/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 -s \
    -o "-c listen_addresses='' -c unix_socket_directories='$1' -c max_connections=60" start >&2 ||
    { cat "$1/server.log" >&2; return 1; }
}

server_stop() {  # DIR
  [[ -f $1/data/postmaster.pid ]] || return 0
  as_owner "$BIN/pg_ctl" -D "$1/data" -w -t 60 -s -m fast stop >&2 || true
}

start() {
  local dir
  dir=$(mktemp -d /tmp/ql480-pg.XXXXXX)  # short: the socket's path has a length limit
  chmod 755 "$dir"
  [[ $(id -u) -eq 0 ]] && chown nobody "$dir"
  if ! as_owner "$BIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    return 1
  fi
  if ! server_start "$dir"; then
    rm -rf "$dir"
    return 1
  fi
  START_DIR=$dir
}

uri_of() { echo "postgresql:///postgres?host=$1&user=postgres"; }

case "${1:-}" in
  run)
    shift
    [[ $# -gt 0 ]] || { echo "usage: $0 run CMD [ARGS...]" >&2; exit 2; }
    start
    dir=$START_DIR
    trap 'server_stop "$dir"; rm -rf "$dir"' EXIT
    export QL480_TEST_PG QL480_TEST_PG_DIR
    QL480_TEST_PG=$(uri_of "$dir")
    QL480_TEST_PG_DIR=$dir
    set +e
    "$@"
    rc=$?
    set -e
    exit "$rc"
    ;;
  start)
    start
    printf 'export QL480_TEST_PG=%q QL480_TEST_PG_DIR=%q\n' "$(uri_of "$START_DIR")" "$START_DIR"
    ;;
  stop)
    [[ -n ${2:-} && -d $2/data ]] || { echo "usage: $0 stop DIR (a folder this script started)" >&2; exit 2; }
    server_stop "$2"
    rm -rf "$2"
    ;;
  pause) server_stop "${2:?usage: $0 pause DIR}" ;;
  resume) server_start "${2:?usage: $0 resume DIR}" ;;
  *)
    echo "usage: $0 run CMD [ARGS...] | start | stop DIR | pause DIR | resume DIR" >&2
    exit 2
    ;;
esac
