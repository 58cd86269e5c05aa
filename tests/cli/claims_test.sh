#!/usr/bin/env bash
# What the command's page promises of files it replaces and of mistyped
# options, each case as a user meets it.
# usage: claims_test.sh SEALWORT
set -u
S=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
umask 077
printf 'some data\n' > data.bin

echo "== the nearest option is named"
for case in "decrypt --pasword-file|--password-file" "aes-encrypt --key-hx|--key-hex" \
            "encrypt --thread|--threads"; do
  option=${case%%|*} nearest=${case#*|}
  # shellcheck disable=SC2086
  check "$option" 2 "unknown option '${option#* }' for ${option%% *} (did you mean '$nearest'?)" -- \
    "$S" $option x
done
check "no option near it" 2 "unknown option '--frobnicate'" -- "$S" decrypt --frobnicate x
lacks "nothing suggested far from every option" err.txt "did you mean"

echo "== a replaced file keeps its mode, owner and group"
printf 'old\n' > target.enc
chmod 0640 target.enc
check "replace" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o target.enc
[ "$(stat -c %a target.enc)" = 640 ] && pass || fail "mode after replacing: $(stat -c %a target.enc)"
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 target.enc
  check "replace another user's file as root" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o target.enc
  [ "$(stat -c %u:%g:%a target.enc)" = 65534:65534:640 ] && pass ||
    fail "owner, group and mode after replacing: $(stat -c %u:%g:%a target.enc)"
else
  echo "skipped: the owner kept on replace needs root to give the file another owner"
fi
"$S" aes-decrypt --key-hex 00 target.enc -o back.bin && same "the replaced file holds the new data" data.bin back.bin

finish claims
