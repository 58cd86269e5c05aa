#!/usr/bin/env bash
# Installs what building and testing need on Debian, where it is missing,
# and generates the locales the conversion tests run under.
#   scripts/setup.sh            the Linux build and its tests, the npm
#                               package's WebAssembly build (emscripten,
#                               Crypto++ built for it into .deps/) and its
#                               tests' Node.js packages (js/test/node_modules)
#   scripts/setup.sh --windows  also the Windows cross builds, 32- and 64-bit:
#                               mingw-w64, Wine, and Crypto++ built for each
#                               into .deps/
set -euo pipefail

packages=(build-essential cmake pkg-config libcrypto++-dev libgtest-dev
          libssl-dev libcli11-dev libbenchmark-dev locales clang libclang-rt-14-dev
          python3 python3-cryptography-vectors openssl time bsdutils
          dpkg-dev lintian abigail-tools python3-pytest python3-cryptography
          python3-build python3-venv python3-setuptools python3-wheel mypy python3-dask python3-distributed python3-pandas python3-psycopg2
          mono-mcs mono-runtime libsqlite3-dev sqlite3 postgresql-15 postgresql-server-dev-15 postgresql-server-dev-all
          debhelper dh-python pybuild-plugin-pyproject python3-all devscripts fakeroot valgrind
          autopkgtest emscripten chromium)
windows=0
for arg in "$@"; do
  case "$arg" in
    --windows) windows=1 ;;
    *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
  esac
done

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

updated=0
install() {
  local need
  need=$(missing "$@")
  [ -z "$need" ] && return 0
  if [ "$updated" -eq 0 ]; then as_root apt-get update -q; updated=1; fi
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need
}

# Node.js and npm as commands: a machine may have them from elsewhere than
# Debian, which Debian's packages would conflict with.
command -v node > /dev/null || packages+=(nodejs)
command -v npm > /dev/null || packages+=(npm)
install "${packages[@]}"

if [ "$windows" -eq 1 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    updated=0
  fi
  install g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine wine32:i386 wine64 dpkg-dev xz-utils
fi

# name input charmap, for each locale the tests switch between (the UTF-8
# ones also select Wine's ANSI code pages 1252, 1251 and 932; TCVN5712-1's
# converter holds a letter back until it knows no combining mark follows).
while read -r name input charmap; do
  if ! locale -a 2>/dev/null | grep -qix "$(echo "$name" | sed 's/-//g')"; then
    as_root localedef -i "$input" -f "$charmap" "$name" || true
  fi
done <<'LOCALES'
en_US.UTF-8 en_US UTF-8
en_US.ISO-8859-1 en_US ISO-8859-1
ru_RU.KOI8-R ru_RU KOI8-R
ru_RU.UTF-8 ru_RU UTF-8
ja_JP.UTF-8 ja_JP UTF-8
vi_VN.TCVN5712-1 vi_VN TCVN5712-1
LOCALES

here=$(dirname "$0")
"$here/build-cryptopp.sh" wasm32-emscripten "$here/../.deps/wasm32-emscripten/cryptopp"
# The versions the lock file names, again whenever it changes.
tests="$here/../js/test"
if ! cmp -s "$tests/package-lock.json" "$tests/node_modules/.installed-lock.json"; then
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$tests/package-lock.json" "$tests/node_modules/.installed-lock.json"
fi

if [ "$windows" -eq 1 ]; then
  for triplet in i686-w64-mingw32 x86_64-w64-mingw32; do
    "$here/build-cryptopp.sh" "$triplet" "$here/../.deps/$triplet/cryptopp"
  done
fi
