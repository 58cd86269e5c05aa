#!/usr/bin/env bash
# The message commands on threads: whatever -j says, the same bytes out,
# the same lines on standard error and the same status as -j 1, and the
# threads that -j and the processors it may use call for.
# usage: threads_test.sh PATH_TO_SEALWORT
set -u
S=$(realpath "$1")
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
umask 077
DEFAULT=$(contract default EncryptMessage "Hello, world")
printf 'password\n' > pw.txt
# Under this password these decrypt to control bytes and to invalid UTF-8.
bad=$("$S" encrypt --password-file pw.txt "$(printf 'ab\001cd')")
bad8=$("$S" encrypt --password-file pw.txt "$(printf 'ab\377cd')")

# Tables past two batches (8,192 records), with a record of every kind that
# fails or warns strewn through them: each mode's output, standard error
# and status must match byte for byte.
awk 'BEGIN { srand(7); for (i = 1; i <= 20000; i++) { s = ""; n = i % 70 + 1;
  for (j = 0; j < n; j++) s = s sprintf("%c", 32 + int(rand() * 95)); print s } }' > many.plain
"$S" encrypt -j 1 --password-file pw.txt < many.plain > many.cipher
two_lines=$("$S" encrypt --password-file pw.txt "$(printf 'two\nlines')")
awk -v control="$bad" -v lines="$two_lines" -v utf8="$bad8" '
  NR % 997 == 0 { print substr($0, 1, 8); next }
  NR % 1499 == 0 { print "!!!!"; next }
  NR % 2003 == 0 { print ""; next }
  NR % 1009 == 0 { print $0 "\r"; next }
  NR % 3001 == 0 { print control; next }
  NR % 3203 == 0 { print lines; next }
  NR % 4001 == 0 { print utf8; next }
  NR % 5003 == 0 { printf "%s%cx\n", $0, 0; next }
  { print }' many.cipher > mixed.cipher
tr '\n' '\0' < mixed.cipher > mixed.records
awk 'NR % 1201 == 0 { printf "%s%c\n", $0, 255; next }
  NR % 2501 == 0 { printf "%s%cx\n", $0, 0; next } { print }' many.plain > mixed.plain
awk 'NR == 15000 { print "!!!!"; next } { print }' many.cipher > late-failure.cipher
threads_agree() {  # threads_agree NAME STATUS INPUT COMMAND...
  local name=$1 status=$2 input=$3 one eight
  shift 3
  "$@" -j 1 < "$input" > one.out 2> one.err; one=$?
  "$@" -j 8 < "$input" > eight.out 2> eight.err; eight=$?
  if [ "$one" -eq "$status" ] && [ "$eight" -eq "$status" ] && cmp -s one.out eight.out &&
     cmp -s one.err eight.err; then pass
  else fail "$name: status $one with -j 1, $eight with -j 8; $(diff one.err eight.err | head -4)"; fi
}
P=(--password-file pw.txt)
threads_agree "decrypt" 0 many.cipher "$S" decrypt "${P[@]}"
same "and it is the plaintext" eight.out many.plain
threads_agree "decrypt -k" 1 mixed.cipher "$S" decrypt -k "${P[@]}"
[ "$(wc -l < eight.out)" -eq 20000 ] && [ "$(wc -l < eight.err)" -eq 49 ] && pass ||
  fail "decrypt -k: $(wc -l < eight.out) lines out, $(wc -l < eight.err) on standard error"
threads_agree "decrypt -k --raw" 1 mixed.cipher "$S" decrypt -k --raw "${P[@]}"
threads_agree "decrypt -k --strict" 1 mixed.cipher "$S" decrypt -k --strict "${P[@]}"
threads_agree "decrypt -k -q" 1 mixed.cipher "$S" decrypt -k -q "${P[@]}"
threads_agree "decrypt -k --utf8" 1 mixed.cipher env LC_ALL=C.UTF-8 "$S" decrypt -k --utf8 "${P[@]}"
threads_agree "decrypt -k, default passphrase" 1 mixed.cipher "$S" decrypt -k
# Each thread converts with its own iconv state: café passes, 日 fails.
awk 'NR % 701 == 0 { print $0 " \346\227\245"; next } NR % 503 == 0 { print $0 " caf\303\251"; next }
  { print }' many.plain > many.utf8
LC_ALL=C.UTF-8 "$S" encrypt --utf8 -j 1 "${P[@]}" < many.utf8 > many.utf8.cipher
threads_agree "decrypt -k --utf8 in ISO-8859-1" 1 many.utf8.cipher \
  env LC_ALL=en_US.ISO-8859-1 "$S" decrypt -k --utf8 "${P[@]}"
[ "$(grep -c "that ISO-8859-1 (the locale's character set) lacks" eight.err)" -eq 28 ] &&
  [ "$(LC_ALL=C grep -c "$(printf 'caf\351')" eight.out)" -eq 39 ] && pass ||
  fail "decrypt --utf8 in ISO-8859-1: $(head -2 eight.err)"
threads_agree "decrypt -z -k" 1 mixed.records "$S" decrypt -z -k "${P[@]}"
threads_agree "the first failure stops the run" 1 mixed.cipher "$S" decrypt "${P[@]}"
[ "$(wc -l < eight.out)" -eq 996 ] && pass || fail "stopped after $(wc -l < eight.out) lines"
threads_agree "a failure in the second batch" 1 late-failure.cipher "$S" decrypt "${P[@]}"
cmp -s eight.out <(head -n 14999 many.plain) && pass || fail "before line 15000: $(wc -l < eight.out) lines"
threads_agree "encrypt" 0 many.plain "$S" encrypt "${P[@]}"
same "and it is the library's ciphertext" eight.out many.cipher
threads_agree "encrypt -k, default passphrase" 1 mixed.plain "$S" encrypt -k
threads_agree "encrypt -k --utf8" 1 mixed.plain env LC_ALL=C.UTF-8 "$S" encrypt -k --utf8 "${P[@]}"
holds "encrypt -k --utf8 names the byte" eight.err "line 1201 is not valid UTF-8 text at byte"
threads_agree "encrypt stops at a NUL" 1 mixed.plain "$S" encrypt "${P[@]}"
# The workers are there while the run waits on its input: one fewer than
# asked, beside the thread that reads and writes; by default one fewer
# than the processors it may use; none with -j 1, which reads no line
# ahead.  They are told from other threads (a sanitizer's) by name.
mkfifo input.fifo
workers() { grep -lx sealwort-worker /proc/"$1"/task/*/comm 2> /dev/null | wc -l; }
for run in "-j 1:0" "-j 8:7" "taskset -c 0,1:1"; do
  args=${run%:*} want=${run##*:}
  if [ "${args%% *}" = taskset ]; then
    [ "$(nproc --all)" -ge 2 ] || { echo "skip: one processor, no default to see"; continue; }
    cmd=(taskset -c 0,1 "$S" decrypt "${P[@]}")
  else
    read -ra flags <<< "$args"; cmd=("$S" decrypt "${P[@]}" "${flags[@]}")
  fi
  rm -f go
  ( head -n 10000 many.cipher; while [ ! -e go ]; do sleep 0.05; done
    tail -n +10001 many.cipher ) > input.fifo &
  writer=$!
  "${cmd[@]}" < input.fifo > fifo.out & pid=$!
  # Past the first batch the run waits on the writer, its threads started.
  for _ in $(seq 200); do
    sleep 0.05
    [ "$(wc -l < fifo.out)" -ge 1 ] 2> /dev/null && [ "$want" -eq 0 ] && break
    [ "$(workers "$pid")" -ge "$want" ] && [ "$want" -gt 0 ] && break
  done
  sleep 0.2
  count=$(workers "$pid")
  touch go; wait "$writer"; wait "$pid"
  [ "$count" -eq "$want" ] && cmp -s fifo.out many.plain && pass ||
    fail "${cmd[*]}: $count workers while it waits on input, where $want were due"
done
check "-j 0" 2 "--threads" -- "$S" decrypt -j 0 "$DEFAULT"
check "-j past the bound" 2 "--threads" -- "$S" encrypt -j 100000 hi

finish cli_threads
