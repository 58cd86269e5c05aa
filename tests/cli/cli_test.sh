#!/usr/bin/env bash
# Runs the sealwort command as a user would, and as a hostile user would:
# round trips through files and pipes, every error path with its exit
# status and one line on standard error, outputs to /dev/full, FIFOs,
# links and devices, signals, a pseudo-terminal and the user's locale.
# usage: cli_test.sh PATH_TO_SEALWORT  (SEALWORT_SANITIZED=1 for a sanitizer build)
set -u
SEALWORT=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

# check NAME EXPECTED_STATUS EXPECTED_STDERR_PART -- COMMAND...
# Standard input is $STDIN (default /dev/null).  A failing case must print
# exactly one line holding the part; a passing case without one, nothing.
check() {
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
  if [ "$ok" -eq 0 ]; then fail "$name: status $rc (want $status), stderr: $(cat err.txt)"; else pass; fi
}

same() {  # same NAME FILE_A FILE_B
  if cmp -s "$2" "$3"; then pass; else fail "$1: $2 and $3 differ"; fi
}

holds() {  # holds NAME FILE TEXT: the file holds the text
  if grep -qF -- "$3" "$2"; then pass; else fail "$1: $2 lacks '$3': $(head -c 300 "$2")"; fi
}

lacks() {  # lacks NAME FILE TEXT
  if grep -qF -- "$3" "$2"; then fail "$1: $2 holds '$3'"; else pass; fi
}

# Under a pseudo-terminal: standard input, output and error are all it.
on_tty() { script -qec "$1" /dev/null | tr -d '\r'; }

S=$SEALWORT
printf 'password\n' > pw.txt
head -c 100000 /dev/urandom > data.bin
head -c 32 /dev/urandom > key.bin

echo "== messages: known answers, TEXT, records of standard input"
check "encrypt default" 0 "" -- "$S" encrypt "Hello, world"
echo "x4io/L4WM+XW4yJMnw==" > want.txt; same "default ciphertext" out.txt want.txt
check "encrypt with password file" 0 "" -- "$S" encrypt --password-file pw.txt "Hello, world"
echo "+ipoYT4heZQnB5moMg==" > want.txt; same "password ciphertext" out.txt want.txt
check "decrypt with password env" 0 "" -- env PW=password "$S" decrypt --password-env PW "+ipoYT4heZQnB5moMg=="
echo "Hello, world" > want.txt; same "password plaintext" out.txt want.txt
echo "+ipoYT4heZQnB5moMg==" > one.txt
STDIN=one.txt check "'-' as TEXT is standard input" 0 "" -- "$S" decrypt --password-file pw.txt -
same "'-' as TEXT" out.txt want.txt
STDIN=pw.txt check "password from standard input, message as TEXT" 0 "" -- \
  "$S" decrypt --password-file - "+ipoYT4heZQnB5moMg=="
same "password from standard input" out.txt want.txt

printf 'first line\n\nthird: \xc3\xa9\n' > messages.txt
STDIN=messages.txt check "encrypt lines" 0 "" -- "$S" encrypt --utf8 --password-file pw.txt
cp out.txt ciphertexts.txt
[ "$(wc -l < ciphertexts.txt)" -eq 3 ] && pass || fail "one line out per line in"
STDIN=ciphertexts.txt check "decrypt lines" 0 "" -- "$S" decrypt --utf8 --password-file pw.txt
same "lines round trip" out.txt messages.txt
"$S" encrypt < messages.txt | "$S" decrypt > piped.txt
same "pipe round trip" piped.txt messages.txt

# -z: records end with NUL, so any text, line breaks included, round-trips.
printf 'two\nlines\0\0tab\there\r\n\0' > records.bin
STDIN=records.bin check "encrypt -z" 0 "" -- "$S" encrypt -z --password-file pw.txt
cp out.txt records.enc
[ "$(tr -cd '\0' < records.enc | wc -c)" -eq 3 ] && pass || fail "-z: one record out per record in"
STDIN=records.enc check "decrypt -z" 0 "" -- "$S" decrypt -z --password-file pw.txt
same "-z round trip" out.txt records.bin
tr '\0' '\n' < records.enc > records.lines
STDIN=records.lines check "a line break cannot be one line" 1 \
  "line 1 decrypts to a message with a line break" -- "$S" decrypt --password-file pw.txt
[ ! -s out.txt ] && pass || fail "nothing written before the failing first line"

# A failed line stops the run, naming it; what came before it stays.
printf 'x4io/L4WM+XW4yJMnw==\nx4io/L4WM+XW4yJMnw==\n' > good.txt
printf 'Hello, world\nHello, world\n' > want.txt
STDIN=good.txt check "decrypt two lines" 0 "" -- "$S" decrypt
same "two lines" out.txt want.txt
printf 'a\nb\nc\0d\ne\n' > nul.txt
STDIN=nul.txt check "NUL in a line" 1 "line 3 holds a NUL byte, which a message cannot carry" -- "$S" encrypt
[ "$(wc -l < out.txt)" -eq 2 ] && pass || fail "the lines before a failing one stay: $(cat out.txt)"

echo "== output and input errors are errors"
check "encrypt > /dev/full" 1 "cannot write standard output: No space left on device" -- \
  sh -c '"$0" encrypt hello > /dev/full' "$S"
check "encrypt >&-" 1 "cannot write standard output: Bad file descriptor" -- \
  sh -c '"$0" encrypt hello >&-' "$S"
check "decrypt lines > /dev/full" 1 "No space left on device" -- \
  sh -c 'printf "a\nb\n" | "$0" decrypt > /dev/full' "$S"
for args in "--help" "--version" "info" "help aes-encrypt" "decrypt --help"; do
  # shellcheck disable=SC2086
  check "$args > /dev/full" 1 "cannot write standard output" -- sh -c '"$0" '"$args"' > /dev/full' "$S"
done
check "aes-encrypt > /dev/full" 1 "cannot write standard output" -- \
  sh -c '"$0" aes-encrypt --key-hex 00 --base64 data.bin > /dev/full' "$S"
check "aes-encrypt <&-" 1 "cannot read standard input: Bad file descriptor" -- \
  sh -c '"$0" aes-encrypt --key-hex 00 --base64 <&-' "$S"
check "aes-encrypt < directory" 1 "cannot read standard input: Is a directory" -- \
  sh -c '"$0" aes-encrypt --key-hex 00 --base64 < .' "$S"
check "encrypt < directory" 1 "cannot read standard input: Is a directory" -- sh -c '"$0" encrypt < .' "$S"
mkdir keydir
check "key file is a directory" 1 "cannot read keydir: Is a directory" -- \
  "$S" aes-encrypt --key-file keydir data.bin
check "missing input" 1 "cannot read nowhere.bin: No such file or directory" -- \
  "$S" aes-encrypt --key-hex 00 nowhere.bin
check "missing password file" 1 "cannot read nowhere.txt" -- "$S" encrypt --password-file nowhere.txt hi
# A sanitizer's runtime needs more address space than any such limit.
if [ -z "${SEALWORT_SANITIZED:-}" ]; then
  head -c 50000000 /dev/zero | tr '\0' a > long-line.txt
  STDIN=long-line.txt check "out of memory" 1 "sealwort: out of memory" -- \
    sh -c 'ulimit -v 120000; exec "$0" encrypt' "$S"
fi

echo "== empty, hostile or ambiguous sources are refused"
: > empty.txt
printf 'pass\0word\n' > nul-pw.txt
head -c 5000 /dev/zero | tr '\0' p > long-pw.txt
printf '00112233\n' > hex.key
check "--password-file ''" 2 "--password-file needs a file name" -- "$S" encrypt --password-file "" hi
check "--password-env ''" 2 "--password-env needs a variable name" -- "$S" encrypt --password-env "" hi
check "unset password variable" 2 "environment variable NO_SUCH_PW is not set" -- \
  "$S" encrypt --password-env NO_SUCH_PW hi
check "empty password variable" 2 "environment variable EMPTY is empty" -- \
  env EMPTY= "$S" encrypt --password-env EMPTY hi
check "empty first line" 2 "the first line of empty.txt is empty" -- "$S" encrypt --password-file empty.txt hi
check "NUL in the password" 2 "the password holds a NUL byte" -- "$S" encrypt --password-file nul-pw.txt hi
check "password file past the bound" 2 "the first line of long-pw.txt is longer than 4096 bytes" -- \
  "$S" encrypt --password-file long-pw.txt hi
STDIN=messages.txt check "password and messages both on '-'" 2 "cannot both be standard input" -- \
  "$S" encrypt --password-file -
STDIN=messages.txt check "password and messages both on /dev/stdin" 2 "is standard input" -- \
  "$S" encrypt --password-file /dev/stdin
check "empty key file" 2 "the key file empty.txt is empty" -- "$S" aes-encrypt --key-file empty.txt data.bin
check "empty key variable" 2 "environment variable EMPTY is empty" -- \
  env EMPTY= "$S" aes-encrypt --key-env EMPTY data.bin
check "unset key variable" 2 "environment variable NO_SUCH_KEY is not set" -- \
  "$S" aes-encrypt --key-env NO_SUCH_KEY data.bin
check "endless key file" 2 "the key file /dev/zero is longer than 32 bytes" -- \
  timeout 5 "$S" aes-encrypt --key-file /dev/zero data.bin
check "hex text as a key file" 2 "holds hex text, not raw key bytes; pass hex with --key-env or --key-hex" -- \
  "$S" aes-encrypt --key-file hex.key data.bin
STDIN=data.bin check "key and data both on standard input" 2 "cannot both be standard input" -- \
  "$S" aes-encrypt --key-file - -o x.enc
check "key too long" 2 "at most 32" -- "$S" aes-encrypt --key-hex "$(printf '%066d' 0)" data.bin
check "hex with a space" 2 "holds a separator" -- "$S" aes-encrypt --key-hex "00 11" data.bin
check "hex with 0x" 2 "starts with 0x" -- "$S" aes-encrypt --key-hex 0x0011 data.bin
check "odd hex" 2 "odd number of hex digits (3)" -- "$S" aes-encrypt --key-hex 123 data.bin
check "not hex" 2 "'z', which is not a hex digit" -- "$S" aes-encrypt --key-hex zz data.bin
check "no key" 2 "a key is needed" -- "$S" aes-encrypt data.bin
check "two keys" 2 "excludes" -- "$S" aes-encrypt --key-hex 00 --key-file key.bin data.bin
check "deliberate empty key" 0 "" -- "$S" aes-encrypt --key-hex "" data.bin -o empty-key.enc
# The output may be none of the inputs, through any name for them.
cp key.bin key.keep
ln -s data.bin data.link
ln key.bin key.hardlink
check "output is the input" 2 "the output ./data.bin is the input" -- \
  "$S" aes-encrypt --key-hex 00 data.bin -o ./data.bin
check "output links to the input" 2 "the output data.link is the input" -- \
  "$S" aes-encrypt --key-hex 00 data.bin -o data.link
check "output is the key file" 2 "the output key.bin is the key file" -- \
  "$S" aes-encrypt --key-file key.bin data.bin -o key.bin
check "output is a hard link to the key file" 2 "is the key file" -- \
  "$S" aes-encrypt --key-file key.bin data.bin -o key.hardlink
same "the key file is untouched" key.bin key.keep
check "standard output is the password file" 2 "the output standard output is the password file" -- \
  sh -c '"$0" encrypt --password-file pw.txt hi >> pw.txt' "$S"
check "empty -o" 2 "-o is empty" -- "$S" aes-encrypt --key-hex 00 data.bin -o ""

echo "== output files"
check "aes-encrypt file" 0 "" -- "$S" aes-encrypt --key-hex 000102030405 data.bin -o data.enc
check "aes-decrypt file" 0 "" -- "$S" aes-decrypt --key-hex 000102030405 data.enc -o data.dec
same "aes round trip" data.bin data.dec
[ "$(stat -c %s data.enc)" -eq 100016 ] && pass || fail "ciphertext length"
"$S" aes-encrypt --key-file key.bin --base64 < data.bin | "$S" aes-decrypt --key-file key.bin --base64 - > piped.bin
same "aes base64 pipe" data.bin piped.bin
echo keep > existing.txt; chmod 640 existing.txt
check "replace keeps the mode" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o existing.txt
[ "$(stat -c %a existing.txt)" = 640 ] && pass || fail "mode after replace: $(stat -c %a existing.txt)"
for mask in 022 077; do
  rm -f new.enc
  (umask "$mask"; "$S" aes-encrypt --key-hex 00 data.bin -o new.enc)
  want=$(printf '%o' $((0666 & ~0$mask)))
  [ "$(stat -c %a new.enc)" = "$want" ] && pass || fail "new file under umask $mask: $(stat -c %a new.enc)"
done
ln -s existing.txt dest.link
check "through a symbolic link" 0 "" -- "$S" aes-encrypt --key-hex 00 --base64 data.bin -o dest.link
[ -L dest.link ] && pass || fail "the link was replaced"
holds "the link's target was written" existing.txt "="
ln -s made-by-link.enc dangling.link
check "through a dangling link" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o dangling.link
[ -L dangling.link ] && [ -f made-by-link.enc ] && pass || fail "dangling link: target not made"
if [ -w /dev/null ]; then
  check "-o /dev/null" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o /dev/null
  [ -c /dev/null ] && pass || fail "/dev/null is no longer a device"
fi
mkfifo out.fifo
cat out.fifo > from-fifo.bin &
check "-o FIFO" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o out.fifo
wait
[ -p out.fifo ] && pass || fail "the FIFO was replaced"
"$S" aes-encrypt --key-hex 00 data.bin -o direct.enc
same "written through the FIFO" from-fifo.bin direct.enc
long=$(printf 'n%.0s' $(seq 255))
check "a name of NAME_MAX bytes" 0 "" -- "$S" aes-encrypt --key-hex 00 data.bin -o "$long"
same "long name" "$long" direct.enc
rm -f "$long"
echo keep > existing.txt
check "wrong key" 1 "decryption failed: wrong key or damaged ciphertext" -- \
  "$S" aes-decrypt --key-hex 0001 data.enc -o existing.txt
echo keep > want.txt; same "failed run keeps the existing output" existing.txt want.txt
check "damaged ciphertext" 1 "decryption failed: wrong key or damaged ciphertext" -- \
  "$S" aes-decrypt --key-hex 000102030405 data.bin -o fresh.out
[ -e fresh.out ] && fail "a failed run left an output file" || pass
[ -z "$(find . -name '.sealwort-*')" ] && pass || fail "a temporary file was left"
check "bad base64" 1 "not Base64" -- "$S" aes-decrypt --key-hex 00 --base64 messages.txt
printf 'AAAA=AAA\n' > inner-pad.b64
check "padding inside base64" 1 "not Base64" -- "$S" aes-decrypt --key-hex 00 --base64 inner-pad.b64

# A signal to a running job leaves the folder as it was.
mkdir signals
(
  cd signals || exit 1
  mkfifo in.fifo
  before=$(ls -A)
  for sig in INT TERM HUP; do
    (head -c 3000000 /dev/urandom; sleep 5) > in.fifo &
    writer=$!
    env --default-signal=INT,TERM,HUP "$S" aes-decrypt --key-hex 00 in.fifo -o plain.out 2> /dev/null &
    job=$!
    sleep 0.5
    kill -"$sig" "$job"
    wait "$job"
    rc=$?
    kill "$writer" 2> /dev/null; wait "$writer" 2> /dev/null
    want=$((128 + $(kill -l "$sig")))
    if [ "$rc" -eq "$want" ] && [ "$(ls -A)" = "$before" ]; then echo pass; else echo "fail SIG$sig: status $rc, folder: $(ls -A)"; fi
  done
) > signals.txt 2> /dev/null
while read -r verdict rest; do
  if [ "$verdict" = pass ]; then pass; else fail "$rest"; fi
done < signals.txt

echo "== openssl enc reads and writes the same files"
iv=$("$S" info | sed -n 's/^AES-256-CBC IV: //p')
keyhex=000102030405
keyblock=$keyhex$(printf '80%.0s' $(seq $((32 - ${#keyhex} / 2))))
openssl enc -aes-256-cbc -K "$keyblock" -iv "$iv" -in data.bin -out openssl.enc
same "aes-encrypt = openssl enc" data.enc openssl.enc
openssl enc -d -aes-256-cbc -K "$keyblock" -iv "$iv" -in data.enc -out openssl.dec
same "openssl enc -d reads aes-encrypt's output" openssl.dec data.bin
"$S" aes-encrypt --key-hex "$keyhex" --base64 data.bin -o data.b64
openssl enc -aes-256-cbc -a -K "$keyblock" -iv "$iv" -in data.bin -out openssl.b64
same "aes-encrypt --base64 = openssl enc -a" data.b64 openssl.b64
"$S" aes-decrypt --key-hex "$keyhex" --base64 openssl.b64 -o from-openssl.bin
same "aes-decrypt --base64 reads openssl enc -a" from-openssl.bin data.bin

echo "== UTF-8 forms and the locale"
export KEYHEX=00ff
check "aes utf8" 0 "" -- "$S" aes-encrypt --utf8 --key-env KEYHEX messages.txt -o m.enc
check "aes utf8 back" 0 "" -- "$S" aes-decrypt --utf8 --key-env KEYHEX m.enc -o m.txt
same "aes utf8 round trip" messages.txt m.txt
# name, the word in the locale's charset, the same word in UTF-8
while read -r locale word utf8; do
  if ! locale -a 2> /dev/null | grep -qix "$(echo "$locale" | tr -d '-')"; then
    fail "locale $locale is missing: run scripts/setup.sh"; continue
  fi
  local_word=$(printf "$word")
  LC_ALL=C "$S" encrypt "$(printf "$utf8")" > want.txt
  check "encrypt --utf8 under $locale" 0 "" -- env LC_ALL="$locale" "$S" encrypt --utf8 "$local_word"
  same "$locale text encrypts as its UTF-8" out.txt want.txt
  check "decrypt --utf8 under $locale" 0 "" -- env LC_ALL="$locale" "$S" decrypt --utf8 "$(cat want.txt)"
  printf '%s\n' "$local_word" > want.txt
  same "$locale text comes back" out.txt want.txt
  printf '%s' "$local_word" > word.txt
  env LC_ALL="$locale" "$S" aes-encrypt --utf8 --key-hex 00 word.txt -o word.enc
  "$S" aes-decrypt --key-hex 00 word.enc -o word.utf8
  printf "$utf8" > want.txt
  same "aes-encrypt --utf8 under $locale" word.utf8 want.txt
done <<'LOCALES'
en_US.ISO-8859-1 Caf\xe9 Caf\xc3\xa9
ru_RU.KOI8-R \xf0\xd2\xc9\xd7\xc5\xd4 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82
LOCALES

echo "== a wrong password is probably the reason"
# Under the default passphrase this ciphertext decrypts to control bytes.
bad=$("$S" encrypt --password-file pw.txt "$(printf 'ab\001cd')")
check "control bytes warn" 0 "probably not the one it was encrypted with" -- \
  "$S" decrypt --password-file pw.txt "$bad"
check "--strict makes it fail" 1 "control bytes" -- "$S" decrypt --strict --password-file pw.txt "$bad"
check "-q keeps quiet" 0 "" -- "$S" decrypt -q --password-file pw.txt "$bad"
[ ! -s err.txt ] && pass || fail "-q printed: $(cat err.txt)"
bad8=$("$S" encrypt --password-file pw.txt "$(printf 'ab\377cd')")
check "invalid UTF-8 under --utf8 fails --strict" 1 "invalid UTF-8" -- \
  env LC_ALL=C.UTF-8 "$S" decrypt --utf8 --strict --password-file pw.txt "$bad8"

echo "== the terminal"
if ! command -v script > /dev/null; then
  fail "script(1) is missing: run scripts/setup.sh (bsdutils)"
else
  (sleep 1; printf 'password\n'; sleep 0.5; printf 'password\n') |
    on_tty "'$S' encrypt --ask-password 'Hello, world'" > tty.txt
  if grep -qx "+ipoYT4heZQnB5moMg==" tty.txt && ! grep -q "^password" tty.txt &&
     grep -q "Password again" tty.txt; then pass; else fail "ask-password twice: $(cat tty.txt)"; fi
  (sleep 1; printf 'password\n'; sleep 0.5; printf 'other\n') |
    on_tty "'$S' encrypt --ask-password hi; echo status \$?" > tty.txt
  holds "a mismatch is refused" tty.txt "the passwords do not match"
  holds "a mismatch is usage" tty.txt "status 2"
  on_tty "'$S' encrypt --ask-password hi & sleep 1; kill -TERM \$!; wait \$!; stty -a" > tty.txt
  if grep -qw echo tty.txt && ! grep -qw -- -echo tty.txt; then pass; else fail "echo after TERM: $(cat tty.txt)"; fi
  on_tty "'$S' aes-encrypt --key-hex 00 data.bin; echo status \$?" > tty.txt
  holds "binary ciphertext to a terminal" tty.txt "use -o FILE or --base64"
  holds "binary ciphertext to a terminal is usage" tty.txt "status 2"
  on_tty "'$S' aes-decrypt --key-hex 000102030405 data.enc; echo status \$?" > tty.txt
  holds "binary plaintext to a terminal" tty.txt "the plaintext is binary"
  on_tty "'$S' aes-encrypt --key-hex 00 --progress --base64 data.bin -o p.b64 2>&1" > tty.txt
  holds "progress under a terminal with --progress" tty.txt "sealwort: "
  holds "progress shows the total" tty.txt "/ 97.7 KiB (100%)"
  check "no progress in a pipe" 0 "" -- "$S" aes-encrypt --key-hex 00 --progress data.bin -o p.enc
fi

echo "== help that fits people's habits"
check "unknown command" 2 "unknown command 'encrpyt' (did you mean 'encrypt'?)" -- "$S" encrpyt hello
check "far from any command" 2 "unknown command 'frobnicate' (see sealwort --help)" -- "$S" frobnicate
check "no command" 2 "subcommand" -- "$S"
check "password on the command line" 2 "" -- "$S" encrypt --password secret hi
check "empty text" 2 "empty" -- "$S" encrypt ""
check "help" 0 "" -- "$S" --help
holds "help has examples" out.txt "Examples:"
check "help COMMAND" 0 "" -- "$S" help decrypt
holds "help decrypt" out.txt "Usage: sealwort decrypt"
lacks "decrypt's help is its own" out.txt "Encrypt"
holds "placeholders say what they take" out.txt "--password-file FILE"
holds "placeholders say what they take" out.txt "--password-env NAME"
check "aes-encrypt --help" 0 "" -- "$S" aes-encrypt --help
holds "key placeholder" out.txt "--key-hex HEX"
holds "subcommand examples" out.txt "Examples:"
check "help of an unknown command" 2 "unknown command 'nope'" -- "$S" help nope
check "version" 0 "" -- "$S" --version
grep -q "^sealwort [0-9]" out.txt && pass || fail "version"
check "info" 0 "" -- "$S" info
holds "info shows the IV" out.txt "AES-256-CBC IV: "
grep -Eq "fingerprint [0-9a-f]{16}$" out.txt && pass || fail "info fingerprint: $(cat out.txt)"

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
