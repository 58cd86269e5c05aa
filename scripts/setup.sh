#!/usr/bin/env bash
# Installs what a part of the work needs on Debian, where it is missing.
#   scripts/setup.sh build      building the library and the command: the
#                               compiler, CMake, pkg-config, Crypto++ and CLI11
#   scripts/setup.sh [test]     (the default) also every test's tool, the
#                               locales the conversion tests run under, the npm
#                               package's WebAssembly build (emscripten,
#                               Crypto++ built for it into .deps/) and its
#                               tests' Node.js packages (js/test/node_modules)
#   scripts/setup.sh --windows  also the Windows cross builds, 32- and 64-bit,
#                               and their tests: mingw-w64, Wine (with the
#                               i386 architecture), and Crypto++ built for
#                               each into .deps/
#   scripts/setup.sh --check PART...
#                               installs nothing: names on standard output,
#                               one a line, what those parts would install,
#                               and exits 1 if anything, 0 if nothing
# Each part includes the ones above it; given several, the largest is done.
set -euo pipefail
here=$(dirname "$0")
# shellcheck source=scripts/apt.sh
. "$here/apt.sh"

build_packages=(build-essential cmake pkg-config libcrypto++-dev libcli11-dev)
test_packages=(libgtest-dev libssl-dev libbenchmark-dev locales clang libclang-rt-14-dev
              python3 python3-cryptography-vectors openssl time bsdutils age
              dpkg-dev lintian abigail-tools python3-pytest python3-cryptography
              python3-build python3-venv python3-setuptools python3-wheel mypy python3-dask python3-distributed python3-pandas python3-psycopg2
              mono-mcs mono-runtime libmono-i18n-west4.0-cil libsqlite3-dev sqlite3 postgresql-15 postgresql-server-dev-15 postgresql-server-dev-all
              debhelper dh-python pybuild-plugin-pyproject python3-all devscripts fakeroot valgrind
              autopkgtest emscripten chromium)
level=1 parts=0 check=0
for arg in "$@"; do
  case "$arg" in
    build) ;;
    test) [ "$level" -ge 2 ] || level=2 ;;
    windows|--windows) level=3 ;;
    --check) check=1; continue ;;
    *) echo "usage: $0 [--check] [build | test | --windows]..." >&2; exit 2 ;;
  esac
  parts=$((parts + 1))
done
[ "$parts" -gt 0 ] || level=2

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# Under --check, what would be installed is named instead.
lacking=0
lacks() { echo "$1"; lacking=1; }

updated=0
install() {
  local need
  need=$(missing "$@")
  [ -z "$need" ] && return 0
  if [ "$check" -eq 1 ]; then
    lacks "$need"
    return 0
  fi
  if [ "$updated" -eq 0 ]; then apt_update; updated=1; fi
  # shellcheck disable=SC2086
  apt_get install -y -q --no-install-recommends $need
}

if [ "$level" -eq 1 ]; then
  install "${build_packages[@]}"
  exit "$lacking"
fi

# Node.js and npm as commands: a machine may have them from elsewhere than
# Debian, which Debian's packages would conflict with.
command -v node > /dev/null || test_packages+=(nodejs)
command -v npm > /dev/null || test_packages+=(npm)
# The tests start PostgreSQL servers of their own in scratch folders: the
# cluster that installing the server creates, and starts where systemd
# runs, is dropped again, unless it was there before.
had_cluster=0
[ -d /etc/postgresql/15/main ] && had_cluster=1
install "${build_packages[@]}" "${test_packages[@]}"
if [ "$check" -eq 0 ] && [ "$had_cluster" -eq 0 ] && [ -d /etc/postgresql/15/main ]; then
  as_root pg_dropcluster --stop 15 main
fi

if [ "$level" -ge 3 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$check" -eq 1 ]; then
      lacks "the i386 architecture"
    else
      as_root dpkg --add-architecture i386
      updated=0
    fi
  fi
  install g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine wine32:i386 wine64 dpkg-dev xz-utils
fi

# name input charmap, for each locale the tests switch between (the UTF-8
# ones also select Wine's ANSI code pages 1252, 1251 and 932; TCVN5712-1's
# converter holds a letter back until it knows no combining mark follows).
while read -r name input charmap; do
  if ! locale -a 2>/dev/null | grep -qix "$(echo "$name" | sed 's/-//g')"; then
    [ "$check" -eq 0 ] || { lacks "the locale $name"; continue; }
    as_root localedef -i "$input" -f "$charmap" "$name" || true
  fi
done <<'LOCALES'
en_US.UTF-8 en_US UTF-8
en_US.ISO-8859-1 en_US ISO-8859-1
de_DE.ISO-8859-15 de_DE ISO-8859-15
ru_RU.KOI8-R ru_RU KOI8-R
ru_RU.UTF-8 ru_RU UTF-8
ja_JP.UTF-8 ja_JP UTF-8
ja_JP.EUC-JP ja_JP EUC-JP
zh_CN.GB18030 zh_CN GB18030
vi_VN.TCVN5712-1 vi_VN TCVN5712-1
LOCALES

cryptopp() {
  if [ "$check" -eq 1 ]; then
    "$here/build-cryptopp.sh" --check "$@" || lacks "Crypto++ built for $1"
  else
    "$here/build-cryptopp.sh" "$@"
  fi
}
cryptopp wasm32-emscripten "$here/../.deps/wasm32-emscripten/cryptopp"
# The versions the lock file names, again whenever it changes.
tests="$here/../js/test"
if ! cmp -s "$tests/package-lock.json" "$tests/node_modules/.installed-lock.json"; then
  if [ "$check" -eq 1 ]; then
    lacks "js/test's npm packages"
  else
    (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$tests/package-lock.json" "$tests/node_modules/.installed-lock.json"
  fi
fi

if [ "$level" -ge 3 ]; then
  for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
    cryptopp "$triplet" "$here/../.deps/$triplet/cryptopp"
  done
fi
exit "$lacking"
