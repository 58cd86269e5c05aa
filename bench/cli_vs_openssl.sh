#!/usr/bin/env bash
# The AES commands against `openssl enc -aes-256-cbc` on the same file, in
# one run: the best of three wall-clock times of each (the two taking turns),
# their ratio, and each one's peak memory (GNU time's maximum resident set
# size).  The command syncs what it writes before it exits; openssl does
# not, so its runs end with a sync of its output, and both are timed to
# the data on disk.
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

# TIME and peak KIB of one run of a command
once() {
  local line
  line=$(/usr/bin/time -f '%e %M' "$@" 2>&1 > /dev/null | tail -n 1)
  echo "$line"
}

printf '%-22s %9s %9s %7s %12s %12s\n' job sealwort openssl ratio "sealwort MiB" "openssl MiB"
row() {  # row NAME "SEALWORT ARGS" "OPENSSL ARGS" OUTPUT
  local st="" sm=0 ot="" om=0 seconds kib
  for _ in 1 2 3; do
    # shellcheck disable=SC2086
    read -r seconds kib < <(once "$sealwort" $2)
    if [ -z "$st" ] || awk "BEGIN { exit !($seconds < $st) }"; then st=$seconds; fi
    [ "$kib" -gt "$sm" ] && sm=$kib
    # shellcheck disable=SC2086
    read -r seconds kib < <(once sh -c 'openssl enc -aes-256-cbc "$@" && sync "$0"' "$4" \
                                   -K "$block" -iv "$iv" $3)
    if [ -z "$ot" ] || awk "BEGIN { exit !($seconds < $ot) }"; then ot=$seconds; fi
    [ "$kib" -gt "$om" ] && om=$kib
  done
  printf '%-22s %8ss %8ss %7.2f %12.1f %12.1f\n' "$1" "$st" "$ot" \
    "$(awk "BEGIN { print $st / $ot }")" "$(awk "BEGIN { print $sm / 1024 }")" \
    "$(awk "BEGIN { print $om / 1024 }")"
}
out=$work/out
row "encrypt ${mib} MiB" "aes-encrypt --key-hex $key $work/plain -o $out" "-in $work/plain -out $out" "$out"
row "decrypt" "aes-decrypt --key-hex $key $work/cipher -o $out" "-d -in $work/cipher -out $out" "$out"
row "encrypt --base64" "aes-encrypt --key-hex $key --base64 $work/plain -o $out" \
  "-a -in $work/plain -out $out" "$out"
row "decrypt --base64" "aes-decrypt --key-hex $key --base64 $work/cipher.b64 -o $out" \
  "-d -a -in $work/cipher.b64 -out $out" "$out"
