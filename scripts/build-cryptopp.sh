#!/usr/bin/env bash
# Builds Crypto++ as a static library for a cross build, from Debian's own
# source package, into PREFIX (include/cryptopp, lib/libcryptopp.a), with
# lib/libcryptopp.stamp holding the hash of this script: the build reads it
# to tell a library made with other flags.  TARGET is a mingw-w64 triplet
# (i686-w64-mingw32, x86_64-w64-mingw32: scripts/setup.sh --windows) or
# wasm32-emscripten (scripts/setup.sh).
#   usage: scripts/build-cryptopp.sh [--check] TARGET PREFIX
# With --check it builds nothing: its status is 0 where the library is
# built and stamped so, else 1.
set -euo pipefail
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
target=$1
prefix=$(realpath -m "$2")
stamp=$(sha256sum "$0" | cut -d' ' -f1)
if [ -f "$prefix/lib/libcryptopp.a" ] && [ "$(cat "$prefix/lib/libcryptopp.stamp" 2> /dev/null)" = "$stamp" ]; then
  exit 0
fi
[ "$check" -eq 0 ] || exit 1

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# apt-get source needs deb-src entries for the suites the machine uses.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    grep -q '^Types: deb$' "$list" || continue
    sed 's/^Types: deb$/Types: deb-src/' "$list" |
      as_root tee "/etc/apt/sources.list.d/sealwort-src-$(basename "$list")" > /dev/null
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
      as_root tee /etc/apt/sources.list.d/sealwort-src.list > /dev/null
  fi
  as_root apt-get update -q
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -q libcrypto++ > /dev/null)
src=$(find "$work" -maxdepth 1 -type d -name 'libcrypto++-*' | head -n 1)
[ -n "$src" ] || { echo "apt-get source libcrypto++ gave no source tree" >&2; exit 1; }

case "$target" in
  # With its assembly: Crypto++ picks AES-NI, SSSE3 or its portable code at
  # run time by CPUID (GNUmakefile-cross gives the files that need them
  # their -maes and -msse4.1), so the library runs on any x86 and uses the
  # hardware where there is some.
  *-w64-mingw32)
    tools=(CXX="$target-g++-posix" AR="$target-ar" RANLIB="$target-ranlib")
    flags="-O2 -DNDEBUG" ;;
  # Portable code, with the WebAssembly exception handling the module is
  # linked with (a standalone module, no JavaScript support code).
  wasm32-emscripten)
    tools=(CXX=em++ AR=emar RANLIB=emranlib)
    flags="-O2 -DNDEBUG -DCRYPTOPP_DISABLE_ASM -fwasm-exceptions" ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
make -C "$src" -f GNUmakefile-cross static -j"$(nproc)" "${tools[@]}" \
  CXXFLAGS="$flags" > "$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }

mkdir -p "$prefix/include/cryptopp" "$prefix/lib"
cp "$src"/*.h "$prefix/include/cryptopp/"
cp "$src/libcryptopp.a" "$prefix/lib/"
echo "$stamp" > "$prefix/lib/libcryptopp.stamp"
echo "Crypto++ for $target is in $prefix"
