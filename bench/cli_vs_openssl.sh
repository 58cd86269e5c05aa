#!/usr/bin/env bash
# The AES commands against `openssl enc -aes-256-cbc` on the same file, in
# one run: the best of three wall-clock times of each, their ratio, and each
# one's peak memory (GNU time's maximum resident set size).
#   usage: bench/cli_vs_openssl.sh [SEALWORT] [SIZE_MIB]
set -euo pipefail
sealwort=$(realpath "${1:-build/tools/sealwort}")
mib=${2:-1024}
command -v openssl > /dev/null || { echo "openssl is missing: apt-get install openssl" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is missing: run scripts/setup.sh (Debian's time)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sealwort-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

key=000102030405060708090a0b0c0d0e0f
iv=$("$sealwort" info | sed -n 's/^AES-256-CBC IV: //p')
block=$key$(printf '80%.0s' $(seq $((32 - ${#key} / 2))))
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/plain"
"$sealwort" aes-encrypt --key-hex "$key" "$work/plain" -o "$work/cipher"
"$sealwort" aes-encrypt --key-hex "$key" --base64 "$work/plain" -o "$work/cipher.b64"

# best TIME and peak KIB of three runs of a command
measure() {
  local best="" peak=0 line seconds kib
  for _ in 1 2 3; do
    line=$(/usr/bin/time -f '%e %M' "$@" 2>&1 > /dev/null | tail -n 1)
    seconds=${line% *} kib=${line#* }
    if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$best $peak"
}

printf '%-22s %9s %9s %7s %12s %12s\n' job sealwort openssl ratio "sealwort MiB" "openssl MiB"
row() {  # row NAME "SEALWORT ARGS" "OPENSSL ARGS"
  # shellcheck disable=SC2086
  read -r st sm < <(measure "$sealwort" $2)
  # shellcheck disable=SC2086
  read -r ot om < <(measure openssl enc -aes-256-cbc -K "$block" -iv "$iv" $3)
  printf '%-22s %8ss %8ss %7.2f %12.1f %12.1f\n' "$1" "$st" "$ot" \
    "$(awk "BEGIN { print $st / $ot }")" "$(awk "BEGIN { print $sm / 1024 }")" \
    "$(awk "BEGIN { print $om / 1024 }")"
}
row "encrypt ${mib} MiB" "aes-encrypt --key-hex $key $work/plain -o $work/out" "-in $work/plain -out $work/out"
row "decrypt" "aes-decrypt --key-hex $key $work/cipher -o $work/out" "-d -in $work/cipher -out $work/out"
row "encrypt --base64" "aes-encrypt --key-hex $key --base64 $work/plain -o $work/out" \
  "-a -in $work/plain -out $work/out"
row "decrypt --base64" "aes-decrypt --key-hex $key --base64 $work/cipher.b64 -o $work/out" \
  "-d -a -in $work/cipher.b64 -out $work/out"
