#!/usr/bin/env bash
# The DLL's AES under Wine against the Linux library's on this machine, in
# one run: MB/s of each and their ratio (1.0 is parity), at SIZE bytes.
#   usage: bench/dll_vs_linux.sh [SIZE]   (after scripts/test.sh and the
#   windows-x86 workflow, which build both timing hosts)
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-65536}
linux=$(build/bench/sealwort_aes_timing build/src/libsealwort.so "$size")
windows=$(WINEDEBUG=-all wine build-windows/bin/sealwort_aes_timing.exe build-windows/bin/Sealwort.dll "$size" | tr -d '\r')
printf '%-8s %8s %12s %12s %6s\n' job bytes "Linux MB/s" "DLL MB/s" ratio
for job in encrypt decrypt; do
  l=$(echo "$linux" | awk -v j="$job" '$1 == j { print $3 }')
  w=$(echo "$windows" | awk -v j="$job" '$1 == j { print $3 }')
  printf '%-8s %8s %12s %12s %6.2f\n' "$job" "$size" "$l" "$w" "$(awk "BEGIN { print $w / $l }")"
done
