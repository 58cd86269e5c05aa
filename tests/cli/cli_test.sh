#!/usr/bin/env bash
# Runs the sealwort command as a user would, and as a hostile user would:
# round trips through files and pipes, every error path with its exit
# status and one line on standard error, outputs to /dev/full, FIFOs,
# links and devices, signals, a pseudo-terminal and the user's locale.
# usage: cli_test.sh PATH_TO_SEALWORT NO_TMPFILE_SHIM LIBRARY  (SEALWORT_SANITIZED=1
#        for a sanitizer build, under which the shim cannot be preloaded)
set -u
SEALWORT=$(realpath "$1")
NO_TMPFILE=$(realpath "$2")
LIBRARY=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=harness.sh
source "$here/harness.sh"

# Under a pseudo-terminal: standard input, output and error are all it.
on_tty() { script -qec "$1" /dev/null | tr -d '\r'; }

S=$SEALWORT
# Files are made the user's own, as secrets' files should be: one that
# others can read draws a warning.  The data is made readable below.
umask 077
DEFAULT=$(contract default EncryptMessage "Hello, world")
WITH_PASSWORD=$(contract answer EncryptMessageWithPassword password "Hello, world")
CUT=${DEFAULT:0:4}  # a first Base64 group: the message's first 3 bytes
printf 'password\n' > pw.txt
head -c 100000 /dev/urandom > data.bin
chmod 644 data.bin
head -c 32 /dev/urandom > key.bin

echo "== messages: known answers, TEXT, records of standard input"
check "encrypt default" 0 "" -- "$S" encrypt "Hello, world"
echo "$DEFAULT" > want.txt; same "default ciphertext" out.txt want.txt
check "encrypt with password file" 0 "" -- "$S" encrypt --password-file pw.txt "Hello, world"
echo "$WITH_PASSWORD" > want.txt; same "password ciphertext" out.txt want.txt
check "decrypt with password env" 0 "" -- env PW=password "$S" decrypt --password-env PW "$WITH_PASSWORD"
echo "Hello, world" > want.txt; same "password plaintext" out.txt want.txt
echo "$WITH_PASSWORD" > one.txt
STDIN=one.txt check "'-' as TEXT is standard input" 0 "" -- "$S" decrypt --password-file pw.txt -
same "'-' as TEXT" out.txt want.txt
STDIN=pw.txt check "password from standard input, message as TEXT" 0 "" -- \
  "$S" decrypt --password-file - "$WITH_PASSWORD"
same "password from standard input" out.txt want.txt

printf 'first line\n\nthird: \xc3\xa9\n' > messages.txt
STDIN=messages.txt check "encrypt lines" 0 "" -- "$S" encrypt --utf8 --password-file pw.txt
cp out.txt ciphertexts.txt
[ "$(wc -l < ciphertexts.txt)" -eq 3 ] && pass || fail "one line out per line in"
STDIN=ciphertexts.txt check "decrypt lines" 0 "" -- "$S" decrypt --utf8 --password-file pw.txt
same "lines round trip" out.txt messages.txt
"$S" encrypt < messages.txt | "$S" decrypt > piped.txt
same "pipe round trip" piped.txt messages.txt

# Under a password the command runs on its own message key, and --utf8
# converts through the library's conversions linked into it: every line
# must be what the library's own functions make of it, in a UTF-8 locale
# and in ones that lack characters, whose substitutes --lenient takes.
# 2,000 lines of every printable length, some characters not ASCII.
awk 'BEGIN { srand(11); split("\303\251 \342\202\254 \346\227\245 \320\226 \303\274", wide, " ");
  for (i = 0; i < 2000; i++) { s = ""; n = i % 90 + 1;
    for (j = 0; j < n; j++)
      s = s (rand() < 0.1 ? wide[1 + int(rand() * 5)] : sprintf("%c", 32 + int(rand() * 95)))
    print s } }' > mixed.txt
# A sanitized library loads only into a program built with the sanitizer:
# there the command's paths run, held to the plain build's comparisons.
library_lines() {
  if [ -n "${SEALWORT_SANITIZED:-}" ]; then cat > /dev/null; return; fi
  python3 "$(dirname "$0")/library_lines.py" "$LIBRARY" "$@"
}
like_library() {  # like_library NAME FILE WANT
  [ -n "${SEALWORT_SANITIZED:-}" ] || same "$@"
}
LC_ALL=C.UTF-8 "$S" encrypt --password-file pw.txt < mixed.txt > own_key.txt
LC_ALL=C.UTF-8 library_lines EncryptMessageWithPassword password < mixed.txt > want.txt
like_library "a run's own message key encrypts as the library does" own_key.txt want.txt
LC_ALL=C.UTF-8 "$S" decrypt --password-file pw.txt < own_key.txt > decrypted.txt
same "and decrypts what it made" decrypted.txt mixed.txt
LC_ALL=C.UTF-8 "$S" encrypt < mixed.txt > default_key.txt
for locale in C.UTF-8 en_US.ISO-8859-1 ru_RU.KOI8-R; do
  STDIN=own_key.txt check "decrypt --utf8 --lenient under $locale" 0 "" -- \
    env LC_ALL="$locale" "$S" decrypt --utf8 --lenient --password-file pw.txt
  LC_ALL=$locale library_lines DecryptMessageWithPasswordAndUTF8 password < own_key.txt > local.txt
  like_library "decrypt --utf8 under $locale is the library's" out.txt local.txt
  mv out.txt local.txt
  STDIN=default_key.txt check "decrypt --utf8 --lenient, default passphrase, under $locale" 0 "" -- \
    env LC_ALL="$locale" "$S" decrypt --utf8 --lenient
  LC_ALL=$locale library_lines DecryptMessageWithUTF8 < default_key.txt > want.txt
  like_library "decrypt --utf8 of the default passphrase under $locale is the library's" out.txt want.txt
  STDIN=local.txt check "encrypt --utf8 under $locale" 0 "" -- \
    env LC_ALL="$locale" "$S" encrypt --utf8 --password-file pw.txt
  LC_ALL=$locale library_lines EncryptMessageWithPasswordAndUTF8 password < local.txt > want.txt
  like_library "encrypt --utf8 under $locale is the library's" out.txt want.txt
done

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
printf '%s\n' "$DEFAULT" "$DEFAULT" > good.txt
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
  sh -c 'printf "%s\n" "$1" "$1" | "$0" decrypt > /dev/full' "$S" "$DEFAULT"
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
# The limit lies midway between what reading the line needs and what
# encrypting it does, on one core or many; under LC_ALL=C, as no other
# locale is, glibc maps none of the machine's locale archive, whose size
# is the machine's.
if [ -z "${SEALWORT_SANITIZED:-}" ]; then
  head -c 50000000 /dev/zero | tr '\0' a > long-line.txt
  STDIN=long-line.txt check "out of memory" 1 "line 1: encryption failed: memory ran out" -- \
    env LC_ALL=C sh -c 'ulimit -v 150000; exec "$0" encrypt' "$S"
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
check "hex text as a key file" 2 "holds hex text, not raw key bytes; --key-format hex reads the file as hex digits" -- \
  "$S" aes-encrypt --key-file hex.key data.bin
STDIN=data.bin check "key and data both on standard input" 2 "cannot both be standard input" -- \
  "$S" aes-encrypt --key-file - -o x.enc
# The call contract's refusals, in its words.
contract_reason() {  # contract_reason FUNCTION: the reason of its failure row
  awk -F'\t' -v fn="$1" '$1 == "failure" && $2 == fn { print $3; exit }' "$SEALWORT_CONTRACT"
}
check "key too long" 2 "--key-hex: $(contract_reason AES_Encrypt)" -- \
  "$S" aes-encrypt --key-hex "$(printf '6b%.0s' $(seq 33))" data.bin
head -c 33 /dev/urandom > long.key
check "key file too long" 2 "the key file long.key: $(contract_reason AES_Encrypt)" -- \
  "$S" aes-encrypt --key-format raw --key-file long.key data.bin
check "hex with a space" 2 "holds a separator" -- "$S" aes-encrypt --key-hex "00 11" data.bin
check "hex with 0x" 2 "starts with 0x" -- "$S" aes-encrypt --key-hex 0x0011 data.bin
check "odd hex" 2 "odd number of hex digits (3)" -- "$S" aes-encrypt --key-hex 123 data.bin
check "not hex" 2 "a character that is not a hex digit, at position 1" -- "$S" aes-encrypt --key-hex zz data.bin
check "a bad key variable shows no byte of it" 2 "--key-env KEY holds a character that is not a hex digit, at position 1" -- \
  env KEY=s3cr3t "$S" aes-encrypt --key-env KEY data.bin
lacks "no byte of the secret" err.txt "'s'"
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
check "wrong key" 1 "decryption failed: $(contract_reason AES_Decrypt)" -- \
  "$S" aes-decrypt --key-hex 0001 data.enc -o existing.txt
echo keep > want.txt; same "failed run keeps the existing output" existing.txt want.txt
# The last plaintext byte, the padding's 0x10, turned into 0x11 through the
# block before it: damaged for certain, where random bytes pass 1 time in 256.
cp data.enc damaged.enc
at=$(($(stat -c %s damaged.enc) - 17))
byte=$(od -An -tu1 -j "$at" -N1 damaged.enc | tr -d ' ')
printf "\\$(printf %o $((byte ^ 1)))" | dd of=damaged.enc bs=1 seek="$at" conv=notrunc status=none
check "damaged ciphertext" 1 "decryption failed: wrong key or damaged ciphertext" -- \
  "$S" aes-decrypt --key-hex 000102030405 damaged.enc -o fresh.out
[ -e fresh.out ] && fail "a failed run left an output file" || pass
[ -z "$(find . -name '.sealwort-*')" ] && pass || fail "a temporary file was left"
check "bad base64" 1 "not Base64" -- "$S" aes-decrypt --key-hex 00 --base64 messages.txt
printf 'AAAA=AAA\n' > inner-pad.b64
check "padding inside base64" 1 "not Base64" -- "$S" aes-decrypt --key-hex 00 --base64 inner-pad.b64

# Every signal whose default ends the process, a fault's and the real-time
# ones included, leaves the folder as it was: with O_TMPFILE, and without
# it, where a named temporary file stands until the signal removes it.
modes=(tmpfile)
[ -n "${SEALWORT_SANITIZED:-}" ] || modes+=(named)
for mode in "${modes[@]}"; do
  rm -rf signals; mkdir signals
  (
    cd signals || exit 1
    mkfifo in.fifo
    before=$(ls -A)
    preload=
    [ "$mode" = named ] && preload=$NO_TMPFILE
    for sig in INT TERM HUP QUIT PIPE ALRM USR1 USR2 XFSZ XCPU VTALRM PROF ABRT BUS SEGV FPE ILL \
               TRAP SYS IO PWR STKFLT RTMIN RTMIN+1 RTMAX-1 RTMAX; do
      (head -c 3000000 /dev/urandom; sleep 5) > in.fifo &
      writer=$!
      env --default-signal LD_PRELOAD="$preload" "$S" aes-decrypt --key-hex 00 in.fifo -o plain.out \
        2> /dev/null &
      job=$!
      sleep 0.5
      during=$(ls -A | grep -c '^\.sealwort-')
      kill -"$sig" "$job"
      wait "$job"
      rc=$?
      kill "$writer" 2> /dev/null; wait "$writer" 2> /dev/null
      want=$((128 + $(kill -l "$sig")))
      if [ "$mode" = named ] && [ "$during" -ne 1 ]; then
        echo "fail $mode SIG$sig: no named temporary while it ran"
      elif [ "$rc" -eq "$want" ] && [ "$(ls -A)" = "$before" ]; then echo pass
      else echo "fail $mode SIG$sig: status $rc, folder: $(ls -A)"; fi
    done
  ) > signals.txt 2> /dev/null
  while read -r verdict rest; do
    if [ "$verdict" = pass ]; then pass; else fail "$rest"; fi
  done < signals.txt
done

# A SIGKILL, which nothing can catch, at any moment of a replace: the
# target is the old file or the new one, whole, and what may stay behind is
# a 0600 temporary, never one others can read.
for mode in "${modes[@]}"; do
  rm -rf killed; mkdir killed
  preload=
  [ "$mode" = named ] && preload=$NO_TMPFILE
  head -c 600000 /dev/urandom > killed/plain
  "$S" aes-encrypt --key-hex 00 killed/plain -o killed/cipher
  torn=0 open=0
  for i in $(seq 1 60); do
    echo old > killed/target; chmod 644 killed/target
    LD_PRELOAD="$preload" "$S" aes-decrypt --key-hex 00 killed/cipher -o killed/target &
    job=$!
    sleep "0.00$((RANDOM % 10))"
    kill -KILL "$job" 2> /dev/null; wait "$job" 2> /dev/null
    { [ "$(cat killed/target)" = old ] || cmp -s killed/target killed/plain; } || torn=$((torn + 1))
    for left in killed/.sealwort-*; do
      [ -e "$left" ] || continue
      [ "$(stat -c %a "$left")" = 600 ] || open=$((open + 1))
      rm -f "$left"
    done
  done
  [ "$torn" -eq 0 ] && pass || fail "$mode: $torn targets torn by a SIGKILL"
  [ "$open" -eq 0 ] && pass || fail "$mode: $open temporaries left readable by others"
done

echo "== outputs a shell makes"
printf 'hello\n' > small.txt
"$S" aes-encrypt --key-hex 00 --base64 small.txt > want.txt
check "-o >(...)" 0 "" -- bash -c '"$0" aes-encrypt --key-hex 00 --base64 small.txt -o >(cat > got.txt); wait' "$S"
sleep 0.2; same "-o >(...) wrote the pipe" got.txt want.txt
for path in /dev/fd/1 /proc/self/fd/1; do
  check "-o $path into a pipe" 0 "" -- bash -c '"$0" aes-encrypt --key-hex 00 --base64 small.txt -o "$1" | cat > got.txt' "$S" "$path"
  same "-o $path wrote the pipe" got.txt want.txt
done
check "-o /dev/fd/ and no number is a path, not descriptor 0" 1 "cannot create a file in /dev/fd" -- \
  "$S" aes-encrypt --key-hex 00 small.txt -o /dev/fd/x
check "-o a deleted file" 2 "the output /dev/fd/3 is a file that was deleted" -- \
  bash -c 'exec 3> gone.txt; rm gone.txt; "$0" aes-encrypt --key-hex 00 small.txt -o /dev/fd/3' "$S"
[ -z "$(ls gone* 2> /dev/null)" ] && pass || fail "a file named after the deleted one: $(ls gone*)"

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

echo "== decryption verdicts: the decrypted bytes end at the terminator"
"$S" encrypt --password-file pw.txt "a message long enough to be cut short in the middle" > whole.txt
cut -c1-40 whole.txt > cut.txt
STDIN=cut.txt check "a cut ciphertext fails" 1 "line 1: wrong password or damaged message" -- \
  "$S" decrypt --password-file pw.txt
[ ! -s out.txt ] && pass || fail "a cut ciphertext printed: $(cat out.txt)"
STDIN=cut.txt check "--strict fails it too" 1 "wrong password or damaged message" -- \
  "$S" decrypt --strict --password-file pw.txt
printf 'not the password\n' > wrong-pw.txt
for i in $(seq 100); do echo "message $i: some text of a usual kind, $((i * i))"; done > many.txt
"$S" encrypt --password-file pw.txt < many.txt > many.enc
STDIN=many.enc check "right password" 0 "" -- "$S" decrypt --password-file pw.txt
same "a hundred right passwords pass" out.txt many.txt
STDIN=many.enc check "wrong password" 1 "line 1: wrong password or damaged message" -- \
  "$S" decrypt --password-file wrong-pw.txt
"$S" decrypt -k --password-file wrong-pw.txt < many.enc > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 1 ] && [ "$(grep -c 'wrong password or damaged message' err.txt)" -ge 97 ] &&
  [ "$(wc -l < out.txt)" -eq 100 ] && pass ||
  fail "-k under a wrong password: status $rc, $(wc -l < err.txt) error lines, $(wc -l < out.txt) out"
holds "-k ends with the count" err.txt "of 100 lines failed"
check "not Base64" 1 "the message: wrong password or damaged message" -- "$S" decrypt '!!!'
check "a cut group" 1 "the message: wrong password or damaged message" -- "$S" decrypt "$CUT"
check "--raw prints it anyway" 0 "printed as it decrypts (--raw)" -- "$S" decrypt --raw "$CUT"
echo Hel > want.txt; same "--raw output" out.txt want.txt
printf '%s\n' "$DEFAULT" "$CUT" '!!!!' "$DEFAULT" > raw.txt
"$S" decrypt --raw < raw.txt > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 0 ] && [ "$(wc -l < err.txt)" -eq 2 ] &&
  grep -q "line 2: wrong password or damaged message; printed as it decrypts" err.txt &&
  grep -q "line 3: wrong password or damaged message; printed as it decrypts" err.txt &&
  [ "$(wc -l < out.txt)" -eq 4 ] && pass ||
  fail "--raw names every failing line: status $rc, err $(cat err.txt)"
lacks "a passing message is no reason for a password hint" err.txt "probably"
printf '%s\n' "$DEFAULT" "$CUT" "$DEFAULT" > mixed.txt
"$S" decrypt --keep-going < mixed.txt > out.txt 2> err.txt
rc=$?
printf 'Hello, world\n\nHello, world\n' > want.txt
[ "$rc" -eq 1 ] && cmp -s out.txt want.txt && [ "$(wc -l < err.txt)" -eq 2 ] &&
  grep -q "line 2: wrong password or damaged message" err.txt &&
  grep -q "1 of 3 lines failed" err.txt && pass ||
  fail "--keep-going: status $rc, out $(od -c out.txt | head -3), err $(cat err.txt)"
printf '%s\0' "$CUT" > cut.bin
# What the check cannot catch: a bit flipped in the middle keeps the length.
"$S" encrypt --password-file pw.txt "Pay 100 EUR to Bob" > pay.txt
python3 -c 'import base64, sys
raw = bytearray(base64.b64decode(open(sys.argv[1]).read()))
raw[4] ^= ord("1") ^ ord("9")
print(base64.b64encode(bytes(raw)).decode())' pay.txt > tampered.txt
check "a bit flipped in the middle is not caught" 0 "" -- \
  "$S" decrypt --strict --utf8 --password-file pw.txt "$(cat tampered.txt)"
echo "Pay 900 EUR to Bob" > want.txt; same "the changed message" out.txt want.txt
STDIN=cut.bin check "-z records too" 1 "record 1: wrong password or damaged message" -- "$S" decrypt -z

echo "== inputs and outputs"
printf 'hello\n' > grow.txt
check "standard output is standard input" 2 "the output standard output is standard input" -- \
  sh -c 'exec "$0" encrypt < grow.txt >> grow.txt' "$S"
[ "$(wc -c < grow.txt)" -eq 6 ] && pass || fail "the input grew: $(wc -c < grow.txt) bytes"
check "decrypt too" 2 "is standard input" -- sh -c 'exec "$0" decrypt < grow.txt >> grow.txt' "$S"
for key in "00112233" "00112233\n" "00112233\r\n"; do
  printf "$key" > text.key
  check "hex text key file $(printf %q "$key")" 2 "holds hex text, not raw key bytes" -- \
    "$S" aes-encrypt --key-file text.key data.bin -o t.enc
done
openssl rand -hex 32 > rand.key
check "openssl rand -hex 32 gets the hint" 2 "--key-format hex reads the file as hex digits" -- \
  "$S" aes-encrypt --key-file rand.key data.bin -o t.enc
# The hint's ways through give the key each means.
check "--key-format hex reads hex text" 0 "" -- \
  "$S" aes-encrypt --key-format hex --key-file rand.key data.bin -o hex-file.enc
"$S" aes-encrypt --key-hex "$(cat rand.key)" data.bin -o hex-option.enc
same "--key-format hex is --key-hex" hex-file.enc hex-option.enc
printf 1234 > pin.key  # a PIN-like key that the library takes as it is
"$S" aes-encrypt --key-format raw --key-file pin.key data.bin -o pin-file.enc
"$S" aes-encrypt --key-hex 31323334 data.bin -o pin-hex.enc
same "--key-format raw takes the bytes as they are" pin-file.enc pin-hex.enc
check "and decrypts by the same way" 0 "" -- \
  "$S" aes-decrypt --key-format raw --key-file pin.key pin-hex.enc -o pin.dec
same "the PIN key's plaintext" pin.dec data.bin
check "--key-format needs --key-file" 2 "--key-format requires --key-file" -- \
  "$S" aes-encrypt --key-format raw --key-hex 00 data.bin
echo mysecretkey > line.key
check "a line of text as a key file" 2 "holds a line of text, not raw key bytes" -- \
  "$S" aes-encrypt --key-file line.key data.bin -o t.enc
check "a binary 32-byte key still works" 0 "" -- "$S" aes-encrypt --key-file key.bin data.bin -o t.enc
empty=$(contract_reason DecryptMessageWithPassword)
check "empty AES input" 1 "standard input: $empty" -- "$S" aes-decrypt --key-hex 00
check "empty Base64 input" 1 "standard input: $empty (it holds no Base64 text)" -- \
  "$S" aes-decrypt --key-hex 00 --base64
check "empty AES input, --utf8" 1 "empty.txt: $empty" -- "$S" aes-decrypt --utf8 --key-hex 00 empty.txt
check "empty ciphertext TEXT" 2 "$empty" -- "$S" decrypt ""
check "a TEXT argument is taken as given" 0 "" -- "$S" encrypt "$(printf 'abc\r')"
"$S" encrypt abc > plain.txt
if cmp -s out.txt plain.txt; then fail "a CR was stripped from TEXT"; else pass; fi
check "and comes back as given" 0 "" -- "$S" decrypt -z "$(cat out.txt)"
printf 'abc\r\0' > want.txt; same "TEXT's CR" out.txt want.txt
head -c 4096 /dev/zero | tr '\0' p > pw4096
{ cat pw4096; printf '\n'; } > pw-lf.txt
{ cat pw4096; printf '\r\n'; } > pw-crlf.txt
{ cat pw4096; printf 'p\n'; } > pw-4097.txt
check "4096-byte password, LF" 0 "" -- "$S" encrypt --password-file pw-lf.txt hi
cp out.txt lf.txt
check "4096-byte password, CRLF" 0 "" -- "$S" encrypt --password-file pw-crlf.txt hi
same "one rule for both line endings" out.txt lf.txt
check "4097-byte password" 2 "longer than 4096 bytes" -- "$S" encrypt --password-file pw-4097.txt hi
{ printf '\xef\xbb\xbf'; cat pw4096; printf '\r\n'; } > pw-bom.txt
check "4096-byte password after a byte order mark" 0 "" -- "$S" encrypt --password-file pw-bom.txt hi
same "the limit counts the password alone" out.txt lf.txt
STDIN=/dev/zero check "/dev/zero is refused at once" 1 "line 1 holds a NUL byte" -- timeout 10 "$S" encrypt
chmod 600 data.enc
rm -f secret.dec
(umask 022; "$S" aes-decrypt --key-hex 000102030405 data.enc -o secret.dec)
[ "$(stat -c %a secret.dec)" = 600 ] && pass || fail "a 0600 ciphertext decrypts to $(stat -c %a secret.dec)"
chmod 644 data.enc

echo "== text and the locale"
# Decrypted text the locale's character set lacks is refused, as encrypt
# refuses text it cannot read; --lenient lets the library transliterate.
mixed=$(LC_ALL=C.UTF-8 "$S" encrypt --utf8 --password-file pw.txt "$(printf '\342\202\254 caf\303\251 \346\227\245')")
for locale in en_US.ISO-8859-1 ru_RU.KOI8-R; do
  check "a character $locale lacks is refused" 1 "the message holds a character at byte 1 that" -- \
    env LC_ALL="$locale" "$S" decrypt --utf8 --strict --password-file pw.txt "$mixed"
  [ ! -s out.txt ] && pass || fail "$locale: text written before the refusal"
  check "--lenient converts it as the library does ($locale)" 0 "" -- \
    env LC_ALL="$locale" "$S" decrypt --utf8 --lenient --password-file pw.txt "$mixed"
  holds "--lenient's transliteration ($locale)" out.txt "EUR caf"
done
cafe=$(LC_ALL=C.UTF-8 "$S" encrypt --utf8 --password-file pw.txt "$(printf 'caf\303\251')")
check "a character the locale has is written" 0 "" -- \
  env LC_ALL=en_US.ISO-8859-1 "$S" decrypt --utf8 --password-file pw.txt "$cafe"
printf 'caf\351\n' > want.txt; same "café in Latin-1" out.txt want.txt
check "a locale that cannot be set is said" 1 "" -- \
  sh -c 'printf "\317\360\n" | LC_ALL=bg_BG.CP1251 exec "$0" encrypt --utf8' "$S"
holds "the locale is named" err.txt "the locale LC_ALL=bg_BG.CP1251 cannot be set"
holds "the text is refused" err.txt "line 1 is not valid UTF-8 text at byte 1"
# aes-decrypt --utf8 refuses what its conversion would substitute, as
# aes-encrypt --utf8 refuses what it cannot read: a character the locale
# lacks, invalid UTF-8.  --lenient takes the library's substitutes.
# locale, plaintext, the refusal, what --lenient writes (od -An -tx1)
while IFS='|' read -r locale plain refusal lenient; do
  printf "$plain" > plain.txt
  "$S" aes-encrypt --key-hex 00 plain.txt -o plain.enc
  check "aes-decrypt --utf8 under $locale: $plain" 1 "plain.enc decrypts to $refusal" -- \
    env LC_ALL="$locale" "$S" aes-decrypt --utf8 --key-hex 00 plain.enc
  [ ! -s out.txt ] && pass || fail "$locale: $plain: written before the refusal: $(od -c out.txt)"
  check "aes-decrypt --utf8 --lenient under $locale: $plain" 0 "" -- \
    env LC_ALL="$locale" "$S" aes-decrypt --utf8 --lenient --key-hex 00 plain.enc
  [ "$(od -An -tx1 out.txt | tr -d ' \n')" = "$lenient" ] && pass ||
    fail "$locale: $plain: --lenient wrote $(od -An -tx1 out.txt)"
done <<'CASES'
en_US.ISO-8859-1|\342\202\254 caf\303\251 \346\227\245|a character at byte 1 that ISO-8859-1 (the locale's character set) lacks|45555220636166e9203f
en_US.ISO-8859-1|caf\303\251 \346\227\245|a character at byte 7 that ISO-8859-1|636166e9203f
ru_RU.KOI8-R|\320\226 caf\303\251|a character at byte 7 that KOI8-R|f62063616665
C.UTF-8|ab\377cd|invalid UTF-8 at byte 3|6162efbfbd6364
en_US.ISO-8859-1|ab\300\257|invalid UTF-8 at byte 3|61623f3f
CASES
printf 'caf\303\251' > plain.txt
"$S" aes-encrypt --key-hex 00 plain.txt -o plain.enc
check "aes-decrypt --utf8 writes what the locale has" 0 "" -- \
  env LC_ALL=en_US.ISO-8859-1 "$S" aes-decrypt --utf8 --key-hex 00 plain.enc
printf 'caf\351' > want.txt; same "aes-decrypt --utf8 in Latin-1" out.txt want.txt
check "--utf8 refuses binary input" 1 "is not valid UTF-8 text at byte" -- \
  env LC_ALL=C.UTF-8 "$S" aes-encrypt --utf8 --key-hex 00 data.bin -o t.enc
check "--lenient converts it as the library does" 0 "" -- \
  env LC_ALL=C.UTF-8 "$S" aes-encrypt --utf8 --lenient --key-hex 00 data.bin -o t.enc
printf 'caf\351\n' > latin1.txt
STDIN=latin1.txt check "--utf8 refuses a line not in the locale's charset" 1 \
  "line 1 is not valid UTF-8 text at byte 4" -- env LC_ALL=C.UTF-8 "$S" encrypt --utf8

echo "== permissions, as a user without root's rights"
if [ "$(id -u)" -eq 0 ]; then
  # The build may lie where that user cannot reach: it runs a copy.
  chmod 755 "$work"
  mkdir user
  cp "$S" user/sealwort
  cp "$(ldd "$S" | awk '/libsealwort/ { print $3 }')" user/
  chmod -R a+rX user
  as_user() {
    local program=$1; shift
    [ "$program" = "$S" ] && program=$work/user/sealwort
    setpriv --reuid=65534 --regid=65534 --clear-groups -- env LD_LIBRARY_PATH="$work/user" "$program" "$@"
  }
else
  as_user() { "$@"; }
fi
mkdir perm && chmod 777 perm
as_user sh -c 'echo keep > perm/keep && chmod 444 perm/keep'
check "a read-only output is kept" 1 "cannot write perm/keep: Permission denied (--force replaces it)" -- \
  as_user "$S" aes-encrypt --key-hex 00 data.bin -o perm/keep
holds "kept as it was" perm/keep "keep"
check "--force replaces it" 0 "" -- as_user "$S" aes-encrypt --force --key-hex 00 data.bin -o perm/keep
as_user sh -c 'mkdir perm/ro && echo x > perm/ro/owned && chmod 555 perm/ro'
check "a folder that cannot take the file is named" 1 "cannot create a file in perm/ro: Permission denied" -- \
  as_user "$S" aes-encrypt --key-hex 00 data.bin -o perm/ro/owned
as_user sh -c 'mkdir perm/wx && chmod 300 perm/wx'
check "a drop box: complete, then a warning" 0 "could not be synced" -- \
  as_user "$S" aes-encrypt --key-hex 00 data.bin -o perm/wx/out
[ "$(stat -c %s perm/wx/out)" -eq 100016 ] && pass || fail "the drop box's file"
mkfifo perm/pw.fifo && chmod 666 perm/pw.fifo
as_user "$S" encrypt --password-file perm/pw.fifo hi > /dev/null 2>&1 &
job=$!
sleep 0.5
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %u "/proc/$job/environ" 2> /dev/null)" = 0 ] && pass ||
    fail "the command is dumpable: /proc/$job/environ is $(stat -c %U "/proc/$job/environ")'s"
fi
echo password > perm/pw.fifo
wait "$job" && pass || fail "the password from a FIFO"

echo "== secrets' files as users have them"
printf '\xef\xbb\xbfpassword\r\n' > bom.txt  # as Windows editors save it
check "a byte order mark is not part of the password" 0 "" -- \
  "$S" encrypt --password-file bom.txt "Hello, world"
echo "$WITH_PASSWORD" > want.txt; same "the password without its mark" out.txt want.txt
cp pw.txt open-pw.txt; chmod 644 open-pw.txt
check "a password file others can read draws a warning" 0 \
  "warning: the password file open-pw.txt can be read by other users (mode 0644); chmod 600 it" -- \
  "$S" encrypt --password-file open-pw.txt "Hello, world"
echo "$WITH_PASSWORD" > want.txt; same "and is used" out.txt want.txt
check "-q keeps that quiet too" 0 "" -- "$S" encrypt -q --password-file open-pw.txt hi
cp key.bin open.key; chmod 640 open.key
check "a key file the group can read draws a warning" 0 "the key file open.key can be read by other users (mode 0640)" -- \
  "$S" aes-encrypt --key-file open.key data.bin -o open.enc

echo "== decrypted text that is not text"
# Under the default passphrase this ciphertext decrypts to control bytes.
bad=$("$S" encrypt --password-file pw.txt "$(printf 'ab\001cd')")
check "control bytes warn" 0 "the message decrypts to control bytes" -- \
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
  if grep -qx "$WITH_PASSWORD" tty.txt && ! grep -q "^password" tty.txt &&
     grep -q "Password again" tty.txt; then pass; else fail "ask-password twice: $(cat tty.txt)"; fi
  (sleep 1; printf 'password\n'; sleep 0.5; printf 'other\n') |
    on_tty "'$S' encrypt --ask-password hi; echo status \$?" > tty.txt
  holds "a mismatch is refused" tty.txt "the passwords do not match"
  holds "a mismatch is usage" tty.txt "status 2"
  (sleep 1; printf 'password\n') |
    on_tty "'$S' decrypt --password-file - '$WITH_PASSWORD'; stty -a" > tty.txt
  if grep -qx "Hello, world" tty.txt && ! grep -q "^password" tty.txt && grep -qw echo tty.txt &&
     ! grep -qw -- -echo tty.txt; then pass; else fail "a password typed on standard input: $(cat tty.txt)"; fi
  for sig in TERM ABRT PWR RTMIN; do
    on_tty "'$S' encrypt --ask-password hi & sleep 1; kill -$sig \$!; wait \$!; stty -a" > tty.txt
    if grep -qw echo tty.txt && ! grep -qw -- -echo tty.txt; then pass; else fail "echo after $sig: $(cat tty.txt)"; fi
  done
  # Ctrl-Z and fg at the prompt in an interactive bash, standard input as
  # the password file, output line by line to a terminal and --line-buffered.
  python3 "$here/terminal_test.py" "$S" "$WITH_PASSWORD" > terminal.txt 2>&1
  rc=$?
  [ "$rc" -eq 0 ] && [ "$(grep -c '^pass$\|^fail ' terminal.txt)" -eq 14 ] && pass ||
    fail "terminal_test.py: status $rc, $(grep -vc '^pass$\|^fail ' terminal.txt) other lines: $(head -c 300 terminal.txt)"
  while read -r verdict rest; do
    if [ "$verdict" = pass ]; then pass; elif [ "$verdict" = fail ]; then fail "$rest"; fi
  done < terminal.txt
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
check "-j abc is said plainly" 2 "--threads: takes a number of threads from 1 to 1024, not 'abc'" -- \
  "$S" encrypt -j abc hi
check "top-level help" 0 "" -- "$S" help
holds "the top-level help lists -j" out.txt "-j,--threads N"
holds "the top-level help lists --line-buffered" out.txt "--line-buffered"
holds "the top-level help lists the AES keys" out.txt "--key-format FORMAT"
# help COMMAND is that command's own help, its own examples.
for c in info help; do
  check "help $c" 0 "" -- "$S" help "$c"
  holds "help $c is its own" out.txt "Usage: sealwort $c"
  lacks "help $c has not the top-level examples" out.txt "Hello, world"
  [ "$(tail -c 1 out.txt | od -An -c | tr -d ' ')" = '\n' ] && pass || fail "help $c ends without a line break"
done
# No parser's notes on types, ranges or exclusions in any help.
for c in encrypt decrypt aes-encrypt aes-decrypt info help; do "$S" help "$c"; done > helps.txt
"$S" --help >> helps.txt
for noise in UINT "[1 - 1024]" Excludes: Needs: "{raw"; do lacks "help without '$noise'" helps.txt "$noise"; done
check "version" 0 "" -- "$S" --version
grep -q "^sealwort [0-9]" out.txt && pass || fail "version"
check "info" 0 "" -- "$S" info
holds "info shows the IV" out.txt "AES-256-CBC IV: "
grep -Eq "fingerprint [0-9a-f]{16}$" out.txt && pass || fail "info fingerprint: $(cat out.txt)"

finish cli
