#!/usr/bin/env bash
# Quick start, part one: installs what building the library and the command
# needs (where missing), builds the two, and shows the command at work on
# both families.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
# A new build goes without the tests, benchmarks and extensions, whose
# tools setup.sh build does not install; an existing one keeps its settings.
settings=()
[ -f build/CMakeCache.txt ] || settings=(-DSEALWORT_BUILD_TESTS=OFF -DSEALWORT_BUILD_BENCH=OFF
                                         -DSEALWORT_BUILD_SQL=OFF -DSEALWORT_BUILD_JS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${settings[@]}" > /dev/null
cmake --build build --parallel "$(nproc)"

sealwort=build/tools/sealwort
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

message="Hello from Sealwort"
echo "== message family (default passphrase)"
ciphertext=$("$sealwort" encrypt "$message")
echo "encrypt \"$message\"  ->  $ciphertext"
# A failed decryption stops the demo here, rather than inside echo's argument.
plaintext=$("$sealwort" decrypt "$ciphertext")
echo "decrypt $ciphertext  ->  \"$plaintext\""

echo "== message family (password from a file)"
# A password file only its owner can read, as the command asks of one.
(umask 077 && printf 'correct horse battery staple\n' > "$work/password.txt")
ciphertext=$("$sealwort" encrypt --password-file "$work/password.txt" "$message")
echo "encrypt \"$message\"  ->  $ciphertext"
plaintext=$("$sealwort" decrypt --password-file "$work/password.txt" "$ciphertext")
echo "decrypt $ciphertext  ->  \"$plaintext\""

echo "== AES-256-CBC on a file"
cp README.md "$work/plain.txt"
"$sealwort" aes-encrypt --key-hex 000102030405060708090a0b0c0d0e0f "$work/plain.txt" -o "$work/plain.enc"
"$sealwort" aes-decrypt --key-hex 000102030405060708090a0b0c0d0e0f "$work/plain.enc" -o "$work/plain.dec"
echo "README.md: $(stat -c %s "$work/plain.txt") bytes -> ciphertext $(stat -c %s "$work/plain.enc") bytes -> decrypted $(stat -c %s "$work/plain.dec") bytes"
cmp "$work/plain.txt" "$work/plain.dec" && echo "decrypted file is identical to the original"
