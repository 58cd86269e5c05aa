#!/usr/bin/env bash
# Decrypting SIZE bytes of UTF-8 into the local code page, in one run: the
# Linux library in CP1252, ISO-8859-15 and KOI8-R locales, the DLL under
# Wine at ANSI code page 1252, and optionally another Linux build
# (BASELINE=its build folder) to compare with.  Characters the code page
# has ("€"; "─" in KOI8-R) against ones it lacks (one CJK ideograph, and
# all 20,992 in turn), in MB/s, and the conversion's cost for missing
# characters over its cost for ones the page has, as passes: 1.0 is the
# same cost.
#   usage: [BASELINE=DIR] bench/codepage_timing.sh [SIZE]   (after
#   scripts/test.sh and the windows-x64 workflow, which build both hosts)
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-1048576}
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
# locale, charmap, a three-byte character the charmap has
sets='en_US.CP1252 CP1252 €
de_DE.ISO-8859-15 ISO-8859-15 €
ru_RU.KOI8-R KOI8-R ─'
while read -r name charmap _; do
  localedef -c -i "${name%%.*}" -f "$charmap" "$locales/$name" > /dev/null 2>&1 || true
  [ -d "$locales/$name" ] || { echo "localedef could not make $name" >&2; exit 1; }
done <<< "$sets"

report() {
  awk -v name="$1" '{ rate[$1] = $3 }
    END {
      convert = 1 / rate["utf8-in-page"] - 1 / rate["decrypt"]
      missing = 1 / rate["utf8-missing"] - 1 / rate["decrypt"]
      all = 1 / rate["utf8-missing-all"] - 1 / rate["decrypt"]
      printf "%-22s %10.2f %10.2f %10.2f %7.2f %7.2f\n", name, rate["utf8-in-page"],
        rate["utf8-missing"], rate["utf8-missing-all"], missing / convert, all / convert
    }'
}
printf '%-22s %10s %10s %10s %7s %7s\n' library "in page" "one CJK" "all CJK" passes "(all)"
while read -r name _ char; do
  for build in build ${BASELINE:+"$BASELINE"}; do
    label=linux; [ "$build" = build ] || label=baseline
    env -u LC_ALL LOCPATH="$locales" LANG=C LC_CTYPE="$name" build/bench/sealwort_aes_timing "$build/src/libsealwort.so" \
      "$size" 3 text "$char" | report "$label ${name#*.}"
  done
done <<< "$sets"
if [ -x build-windows-x64/bin/sealwort_aes_timing.exe ]; then
  LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 WINEDEBUG=-all wine build-windows-x64/bin/sealwort_aes_timing.exe \
    build-windows-x64/bin/Sealwort.dll "$size" 3 text | tr -d '\r' | report "dll CP1252"
fi
