#!/usr/bin/env bash
# The README's install, `cmake --install BUILD --prefix /usr/local`, then
# used as Debian's own tools find it: /usr/bin/python3 imports the module,
# the sqlite3 shell loads the extension, a C host builds with pkg-config
# and runs without a RUNPATH once ldconfig has run, the command runs, and a
# PostgreSQL server runs CREATE EXTENSION after the links the install
# printed.  All in a private mount namespace in which /usr/local is an
# empty tmpfs and /etc (ldconfig's cache) and the server's extension
# folders are scratch copies, so the machine stays as it was.
# usage: usr_local_test.sh BUILD_DIR PG_CONFIG CONTRACT C_COMPILER CONSUMER_C
# Exits 77 (skipped) without root or mount namespaces.
set -euo pipefail
# The server, as nobody, reads what the install and the copies make: the
# usual umask, whatever the caller's (cmake --install makes its folders
# under the umask).
umask 022
fail() { echo "usr_local_test: $*" >&2; exit 1; }
if [ -z "${SEALWORT_IN_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2> /dev/null; then
    echo "usr_local_test: skipped: needs root and a mount namespace"
    exit 77
  fi
  exec env SEALWORT_IN_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
build=$(realpath "$1") pg_config=$2 contract=$(realpath "$3") cc=$4 consumer=$(realpath "$5")
answer=$(awk -F'\t' '$1 == "default" && $2 == "EncryptMessage" && $4 == "Hello, world" { print $3 }' \
  "$contract")
[ -n "$answer" ] || fail "no default answer for \"Hello, world\" in $contract"

scratch=$(mktemp -d)
chmod 755 "$scratch"
pg_bin=$("$pg_config" --bindir)
cleanup() {
  if [ -f "$scratch/pg/data/postmaster.pid" ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$pg_bin/pg_ctl" -D "$scratch/pg/data" \
      -m immediate stop > /dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

mount -t tmpfs tmpfs /usr/local
overlay() {
  mkdir -p "$scratch/copy$1"
  cp -a "$1/." "$scratch/copy$1"
  mount --bind "$scratch/copy$1" "$1"
}
overlay /etc
overlay "$("$pg_config" --pkglibdir)"
overlay "$("$pg_config" --sharedir)/extension"

cmake --install "$build" --prefix /usr/local > "$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
links=$(sed -n 's/^  \(ln -s .*\)$/\1/p' "$scratch/install.log")
[ -n "$links" ] || fail "the install printed no links for PostgreSQL: $(cat "$scratch/install.log")"
bash -euc "$links"
ldconfig

cd "$scratch"
module=$(/usr/bin/python3 -I -c '
import sys, sealwort
assert sealwort.decrypt_message(sys.argv[1]) == b"Hello, world"
print(sealwort.__file__)' "$answer") || fail "Debian's python3 cannot use the installed module"
case "$module" in
  /usr/local/lib/python3*/dist-packages/*) ;;
  *) fail "the module was imported from $module" ;;
esac
echo "python3: $module"

got=$(/usr/bin/sqlite3 :memory: ".load /usr/local/lib/sqlite3/libsealwort_sqlite" \
  "SELECT sealwort_encrypt('Hello, world');") || fail "sqlite3 cannot load the installed extension"
[ "$got" = "$answer" ] || fail "sqlite3 gave $got"
echo "sqlite3: .load /usr/local/lib/sqlite3/libsealwort_sqlite"

"$cc" -std=c99 -Wall -Werror "$consumer" $(pkg-config --cflags --libs sealwort) -o consumer ||
  fail "the consumer did not build with pkg-config"
readelf -d consumer | grep -q 'R.*PATH' && fail "the consumer has a RUNPATH"
./consumer > /dev/null || fail "the consumer did not run"
echo "pkg-config consumer: $(pkg-config --libs sealwort)"

[ "$(/usr/local/bin/sealwort encrypt "Hello, world")" = "$answer" ] || fail "the command"

as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
mkdir -m 700 pg
chown 65534:65534 pg
as_nobody "$pg_bin/initdb" -D pg/data -A trust -U postgres --no-sync -E UTF8 --locale=C.UTF-8 \
  > initdb.log 2>&1 || { cat initdb.log >&2; fail "initdb"; }
as_nobody "$pg_bin/pg_ctl" -D pg/data -l pg/server.log -w \
  -o "-c listen_addresses= -c unix_socket_directories=$scratch/pg" start > /dev/null ||
  { cat pg/server.log >&2; fail "the server did not start"; }
got=$(as_nobody "$pg_bin/psql" -h "$scratch/pg" -U postgres -d postgres -qAtX -v ON_ERROR_STOP=1 \
  -c "CREATE EXTENSION sealwort" -c "SELECT sealwort_encrypt('Hello, world')") ||
  fail "CREATE EXTENSION: $(tail -n 5 pg/server.log)"
[ "$got" = "$answer" ] || fail "PostgreSQL gave $got"
echo "PostgreSQL: CREATE EXTENSION sealwort"
