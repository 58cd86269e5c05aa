#!/usr/bin/env bash
# Decrypting SIZE bytes of UTF-8 into code page 1252, in one run: the Linux
# library in a CP1252 locale, the DLL under Wine at ANSI code page 1252,
# and optionally another Linux build (BASELINE=its build folder) to compare
# with.  Characters the code page has ("€") against ones it lacks (CJK), in
# MB/s, and the conversion's share of a call as passes: a conversion that
# costs as much for a missing character as for one the page has is 1.0.
#   usage: [BASELINE=DIR] bench/codepage_timing.sh [SIZE]   (after
#   scripts/test.sh and the windows-x64 workflow, which build both hosts)
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-1048576}
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
localedef -c -i en_US -f CP1252 "$locales/en_US.CP1252" > /dev/null 2>&1 || true
[ -d "$locales/en_US.CP1252" ] || { echo "localedef could not make en_US.CP1252" >&2; exit 1; }

run_linux() { LOCPATH=$locales LC_ALL=en_US.CP1252 build/bench/sealwort_aes_timing "$1" "$size" 3 text; }
report() {
  awk -v name="$1" '{ rate[$1] = $3 }
    END {
      convert = 1 / rate["utf8-in-page"] - 1 / rate["decrypt"]
      missing = 1 / rate["utf8-missing"] - 1 / rate["decrypt"]
      printf "%-10s %14.1f %14.1f %8.2f\n", name, rate["utf8-in-page"], rate["utf8-missing"], missing / convert
    }'
}
printf '%-10s %14s %14s %8s\n' library "in page MB/s" "missing MB/s" passes
run_linux build/src/libsealwort.so | report linux
if [ -n "${BASELINE:-}" ]; then run_linux "$BASELINE/src/libsealwort.so" | report baseline; fi
if [ -x build-windows-x64/bin/sealwort_aes_timing.exe ]; then
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 WINEDEBUG=-all wine build-windows-x64/bin/sealwort_aes_timing.exe \
    build-windows-x64/bin/Sealwort.dll "$size" 3 text | tr -d '\r' | report dll
fi
