#!/usr/bin/env bash
# Runs the sealwort command as a user would: round trips through files and
# pipes, and every error path with its exit status and message.
# usage: cli_test.sh PATH_TO_SEALWORT
set -u
SEALWORT=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

check() {  # check NAME EXPECTED_STATUS EXPECTED_STDERR_PART -- COMMAND...
  local name=$1 status=$2 message=$3; shift 4
  "$@" > out.txt 2> err.txt < "${STDIN:-/dev/null}"
  local rc=$?
  local ok=1
  [ "$rc" -eq "$status" ] || ok=0
  if [ -n "$message" ]; then
    grep -qF -- "$message" err.txt && [ "$(wc -l < err.txt)" -eq 1 ] || ok=0
  elif [ "$status" -eq 0 ]; then
    [ -s err.txt ] && ok=0
  fi
  if [ "$ok" -eq 0 ]; then
    echo "FAIL $name: status $rc (want $status), stderr: $(cat err.txt)"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
}

same() {  # same NAME FILE_A FILE_B
  if cmp -s "$2" "$3"; then passed=$((passed + 1)); else echo "FAIL $1: $2 and $3 differ"; failed=$((failed + 1)); fi
}

# Message family: known answers, TEXT and line-by-line standard input.
check "encrypt default" 0 "" -- "$SEALWORT" encrypt "Hello, world"
echo "x4io/L4WM+XW4yJMnw==" > want.txt; same "default ciphertext" out.txt want.txt
printf 'password\n' > pw.txt
check "encrypt with password file" 0 "" -- "$SEALWORT" encrypt --password-file pw.txt "Hello, world"
echo "+ipoYT4heZQnB5moMg==" > want.txt; same "password ciphertext" out.txt want.txt
PW=password check "decrypt with password env" 0 "" -- env PW=password "$SEALWORT" decrypt --password-env PW "+ipoYT4heZQnB5moMg=="
echo "Hello, world" > want.txt; same "password plaintext" out.txt want.txt

printf 'first line\n\nthird: \xc3\xa9\n' > messages.txt
STDIN=messages.txt check "encrypt lines" 0 "" -- "$SEALWORT" encrypt --utf8 --password-file pw.txt
cp out.txt ciphertexts.txt
[ "$(wc -l < ciphertexts.txt)" -eq 3 ] && passed=$((passed + 1)) || { echo "FAIL one line out per line in"; failed=$((failed + 1)); }
STDIN=ciphertexts.txt check "decrypt lines" 0 "" -- "$SEALWORT" decrypt --utf8 --password-file pw.txt
same "lines round trip" out.txt messages.txt
"$SEALWORT" encrypt < messages.txt | "$SEALWORT" decrypt > piped.txt
same "pipe round trip" piped.txt messages.txt

# --ask-password reads the terminal without echo; script(1) gives it one.
if command -v script > /dev/null; then
  (sleep 1; printf 'password\n') |
    script -qec "'$SEALWORT' encrypt --ask-password 'Hello, world'" /dev/null | tr -d '\r' > tty.txt
  if grep -qx "+ipoYT4heZQnB5moMg==" tty.txt && ! grep -q "^password" tty.txt; then
    passed=$((passed + 1))
  else
    echo "FAIL ask-password: $(cat tty.txt)"; failed=$((failed + 1))
  fi
fi

# AES family: files, standard streams, Base64, the UTF-8 form.
head -c 100000 /dev/urandom > data.bin
check "aes-encrypt file" 0 "" -- "$SEALWORT" aes-encrypt --key-hex 000102030405 data.bin -o data.enc
check "aes-decrypt file" 0 "" -- "$SEALWORT" aes-decrypt --key-hex 000102030405 data.enc -o data.dec
same "aes round trip" data.bin data.dec
[ "$(stat -c %s data.enc)" -eq 100000 ] && { echo "FAIL ciphertext length"; failed=$((failed + 1)); } || passed=$((passed + 1))
head -c 32 /dev/urandom > key.bin
"$SEALWORT" aes-encrypt --key-file key.bin --base64 < data.bin | "$SEALWORT" aes-decrypt --key-file key.bin --base64 - > piped.bin
same "aes base64 pipe" data.bin piped.bin
export KEYHEX=00ff
check "aes utf8" 0 "" -- "$SEALWORT" aes-encrypt --utf8 --key-env KEYHEX messages.txt -o m.enc
check "aes utf8 back" 0 "" -- "$SEALWORT" aes-decrypt --utf8 --key-env KEYHEX m.enc -o m.txt
same "aes utf8 round trip" messages.txt m.txt

# Errors: one line, status 1 for a failed operation, 2 for wrong usage.
echo keep > existing.txt
check "wrong key" 1 "decryption failed: wrong key or damaged ciphertext" -- \
  "$SEALWORT" aes-decrypt --key-hex 0001 data.enc -o existing.txt
echo keep > want.txt; same "failed run keeps the existing output" existing.txt want.txt
check "damaged ciphertext" 1 "decryption failed: wrong key or damaged ciphertext" -- \
  "$SEALWORT" aes-decrypt --key-hex 000102030405 data.bin -o fresh.out
[ -e fresh.out ] && { echo "FAIL a failed run left an output file"; failed=$((failed + 1)); } || passed=$((passed + 1))
[ -z "$(ls | grep sealwort-)" ] && passed=$((passed + 1)) || { echo "FAIL a temporary file was left"; failed=$((failed + 1)); }
check "missing input" 1 "cannot read nowhere.bin" -- "$SEALWORT" aes-encrypt --key-hex 00 nowhere.bin
check "missing password file" 1 "cannot read nowhere.txt" -- "$SEALWORT" encrypt --password-file nowhere.txt hi
check "unset key variable" 1 "environment variable NO_SUCH_KEY is not set" -- "$SEALWORT" aes-encrypt --key-env NO_SUCH_KEY data.bin
check "bad base64" 1 "not Base64" -- "$SEALWORT" aes-decrypt --key-hex 00 --base64 messages.txt
check "key too long" 2 "at most 32" -- "$SEALWORT" aes-encrypt --key-hex "$(printf '%066d' 0)" data.bin
check "odd hex" 2 "even number of hex digits" -- "$SEALWORT" aes-encrypt --key-hex 123 data.bin
check "not hex" 2 "must be hex digits" -- "$SEALWORT" aes-encrypt --key-hex zz data.bin
check "no key" 2 "a key is needed" -- "$SEALWORT" aes-encrypt data.bin
check "two keys" 2 "excludes" -- "$SEALWORT" aes-encrypt --key-hex 00 --key-file key.bin data.bin
check "same file" 2 "input and output are the same file" -- "$SEALWORT" aes-encrypt --key-hex 00 data.bin -o ./data.bin
check "unknown command" 2 "sealwort" -- "$SEALWORT" frobnicate
check "no command" 2 "subcommand" -- "$SEALWORT"
check "password on the command line" 2 "" -- "$SEALWORT" encrypt --password secret hi
check "empty text" 2 "empty" -- "$SEALWORT" encrypt ""
check "help" 0 "" -- "$SEALWORT" --help
grep -q "Examples:" out.txt && passed=$((passed + 1)) || { echo "FAIL help has no examples"; failed=$((failed + 1)); }
check "version" 0 "" -- "$SEALWORT" --version
grep -q "^sealwort [0-9]" out.txt && passed=$((passed + 1)) || { echo "FAIL version"; failed=$((failed + 1)); }

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
