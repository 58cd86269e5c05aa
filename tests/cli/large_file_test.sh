#!/usr/bin/env bash
# A sparse file just over 2 GiB through the AES commands: past the one-shot
# functions' limit the command streams on, and says once that hosts using
# those functions cannot read the ciphertext.
# usage: large_file_test.sh PATH_TO_SEALWORT
set -u
S=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/sealwort-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

size=$((2 * 1024 * 1024 * 1024 + 4096))
truncate -s "$size" big.bin
printf 'the end' >> big.bin
"$S" aes-encrypt --key-hex 0011 big.bin -o big.enc 2> err.txt
rc=$?
[ "$rc" -eq 0 ] && pass || fail "aes-encrypt: status $rc: $(cat err.txt)"
[ "$(stat -c %s big.enc)" -eq $(((size + 7) / 16 * 16 + 16)) ] && pass || fail "ciphertext length"
[ "$(grep -c "longer than 2 GiB" err.txt)" -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] && pass ||
  fail "the warning, once: $(cat err.txt)"
"$S" aes-decrypt --key-hex 0011 big.enc | cmp -s - big.bin && pass || fail "round trip"
# From a pipe the size shows only when 2 GiB have been written: the warning
# comes in mid-run, and takes the place of the progress line, erased first.
script -qec "cat big.bin | '$S' aes-encrypt --progress --key-hex 0011 -o piped.enc" /dev/null > tty.txt
grep -q $'\r\033\\[Ksealwort: warning: the ciphertext is longer than 2 GiB' tty.txt && pass ||
  fail "the warning in mid-run did not erase the progress line: $(tr -d '\033' < tty.txt | tail -c 300)"
rm -f piped.enc
# The --utf8 forms read the whole text, so they refuse it before reading.
timeout 10 "$S" aes-encrypt --utf8 --key-hex 0011 big.bin -o utf8.enc 2> err.txt
rc=$?
[ "$rc" -eq 1 ] && grep -q "longer than the --utf8 forms take" err.txt && [ ! -e utf8.enc ] && pass ||
  fail "--utf8 past the limit: status $rc: $(cat err.txt)"
# Base64 both ways, through pipes: nothing needs the whole file.
"$S" aes-encrypt -q --key-hex 0011 --base64 big.bin | "$S" aes-decrypt --key-hex 0011 --base64 |
  cmp -s - big.bin && pass || fail "base64 round trip"

# A line past the message limit: the run stops at it, naming the limit, or
# with -k refuses that line alone and goes on, without holding it.
limit=1610612732
line() { head -c "$1" /dev/zero | tr '\0' x; }
{ echo first; line $((limit + 1)); echo; echo last; } > long.txt
"$S" encrypt < long.txt > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 1 ] && grep -q "line 2 is longer than the longest message the library takes ($limit bytes)" err.txt &&
  [ "$(wc -l < out.txt)" -eq 1 ] && pass || fail "a line past the limit: status $rc: $(cat err.txt)"
/usr/bin/time -f %M -o peak.txt "$S" encrypt -k < long.txt > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 1 ] && [ "$(wc -l < out.txt)" -eq 3 ] && [ "$(sed -n 2p out.txt)" = "" ] &&
  [ "$(sed -n 3p out.txt)" = "$("$S" encrypt last)" ] &&
  grep -q "line 2 is longer than the longest message the library takes ($limit bytes)" err.txt &&
  grep -q "1 of 3 lines failed" err.txt && pass ||
  fail "-k past a long line: status $rc, $(wc -l < out.txt) lines out: $(cat err.txt)"
# It holds no more of the line than the limit: no doubling past it.
[ "$(tail -n 1 peak.txt)" -lt $(((limit + 64 * 1024 * 1024) / 1024)) ] && pass ||
  fail "-k held more than the limit: $(tail -n 1 peak.txt) KiB"
{ echo first; line "$limit"; echo; } > limit.txt
"$S" encrypt < limit.txt > /dev/null 2> err.txt && pass || fail "a line at the limit: $(cat err.txt)"
rm -f long.txt limit.txt
# Threads read no line beside one past their batches' size: two long lines
# among short ones cost what they cost -j 1, one at a time.
{ seq 100; line 200000000; seq 100; line 200000000; seq 100; } > two-long.txt
for j in 1 4; do
  /usr/bin/time -f %M -o "peak$j.txt" "$S" encrypt -j "$j" < two-long.txt > "out$j.txt" 2> err.txt ||
    fail "-j $j over two long lines: $(cat err.txt)"
done
cmp -s out1.txt out4.txt && pass || fail "-j 4 over two long lines wrote other bytes"
[ "$(tail -n 1 peak4.txt)" -lt $(($(tail -n 1 peak1.txt) + 64 * 1024)) ] && pass ||
  fail "-j 4 held more than a long line: $(tail -n 1 peak4.txt) KiB, -j 1 $(tail -n 1 peak1.txt) KiB"
rm -f two-long.txt out1.txt out4.txt

echo "large file: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
