#!/usr/bin/env bash
# The DLLs' AES under Wine (32- and 64-bit) against the Linux library's on
# this machine, in one run: MB/s of each, the medians of ROUNDS rounds that
# take the three in turn, and each DLL's ratio to Linux (1.0 is parity), at
# SIZE bytes.  Wine runs in the prefixes the Windows builds' tests use
# (.deps/wine-<triplet>), never in ~/.wine.
#   usage: bench/dll_vs_linux.sh [SIZE] [ROUNDS]   (after scripts/test.sh and
#   both Windows workflows, which build the timing hosts)
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-65536}
rounds=${2:-5}
wine_host() {  # wine_host BUILD_DIR TRIPLET
  WINEPREFIX="$PWD/.deps/wine-$2" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$1/bin/sealwort_aes_timing.exe" \
    "$1/bin/Sealwort.dll" "$size" | tr -d '\r'
}
for tool in build/bench/sealwort_aes_timing build-windows/bin/sealwort_aes_timing.exe \
            build-windows-x64/bin/sealwort_aes_timing.exe; do
  [ -e "$tool" ] || { echo "dll_vs_linux: $tool is missing: build it first" >&2; exit 1; }
done
declare -A runs
for _ in $(seq "$rounds"); do
  for side in linux dll32 dll64; do
    case $side in
      linux) out=$(build/bench/sealwort_aes_timing build/src/libsealwort.so "$size") ;;
      dll32) out=$(wine_host build-windows i686-w64-mingw32) ;;
      dll64) out=$(wine_host build-windows-x64 x86_64-w64-mingw32) ;;
    esac
    for job in encrypt decrypt; do
      runs[$side-$job]+="$(echo "$out" | awk -v j="$job" '$1 == j { print $3 }') "
    done
  done
done
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-8s %8s %12s %14s %14s %7s %7s\n' job bytes "Linux MB/s" "DLL x86 MB/s" "DLL x64 MB/s" "x86/L" "x64/L"
for job in encrypt decrypt; do
  l=$(echo "${runs[linux-$job]}" | median)
  w32=$(echo "${runs[dll32-$job]}" | median)
  w64=$(echo "${runs[dll64-$job]}" | median)
  printf '%-8s %8s %12s %14s %14s %7.2f %7.2f\n' "$job" "$size" "$l" "$w32" "$w64" \
    "$(awk "BEGIN { print $w32 / $l }")" "$(awk "BEGIN { print $w64 / $l }")"
done
