#!/usr/bin/env bash
# The man page and the bash completion against the command's own help:
# every option `sealwort help COMMAND` lists is in both, and the checks
# fail on a copy with one option taken out.  The completion is driven
# through bash as readline drives it (COMP_WORDS, COMP_CWORD), file names
# with spaces included.
# usage: docs_test.sh SEALWORT MAN_PAGE COMPLETION
set -u
S=$(realpath "$1") man=$(realpath "$2") completion=$(realpath "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"

commands="encrypt decrypt aes-encrypt aes-decrypt info"
# The options of one command's help: "  -o,--output FILE  ..." lines.
options_of() {
  "$S" help "$1" | sed -n 's/^ *\(-[A-Za-z0-9-]*\)\(,\(--[A-Za-z0-9-]*\)\)\{0,1\}.*/\1 \3/p' | tr ' ' '\n' | grep .
}

# in_man MAN_FILE: every option of every command is in the page, in roff.
in_man() {
  local text missing=0 c o
  text=$(sed 's/\\-/-/g; s/\\f[BIR]//g' "$1")
  for c in $commands; do
    grep -q "^\.SS $c\$" <<< "$text" || { echo "  no section for $c"; missing=1; }
    for o in $(options_of "$c"); do
      grep -qe "$o" <<< "$text" || { echo "  $c $o is missing"; missing=1; }
    done
  done
  return $missing
}

# completes SCRIPT WORD...: what the completion offers for the last word.
completes() {
  local script=$1; shift
  bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _sealwort
           printf "%s\n" "${COMPREPLY[@]}"' "$script" "$@"
}

in_completion() {
  local missing=0 c o
  for c in $commands; do
    [ "$c" = info ] && continue
    for o in $(options_of "$c"); do
      completes "$1" sealwort "$c" "${o:0:2}" | grep -qx -- "$o" || { echo "  $c $o is not completed"; missing=1; }
    done
  done
  return $missing
}

echo "== the man page"
if in_man "$man"; then pass; else fail "the man page lacks options"; fi
sed '/key\\-env/d' "$man" > doctored.1
if in_man doctored.1 > /dev/null; then fail "the check passed a page without --key-env"; else pass; fi
for section in SYNOPSIS COMMANDS VERDICTS "EXIT STATUS" SECURITY; do
  grep -q "^\.SH $section" "$man" && pass || fail "no $section section"
done
grep -q 'key\\-hex\\fR is visible to every user' "$man" && pass || fail "SECURITY does not warn of --key-hex"
for noise in UINT Excludes: Needs: "{raw"; do
  grep -qF -- "$noise" "$man" && fail "the man page holds '$noise'" || pass
done
# decrypt's note after its examples is prose, not set as examples.
[ "$(awk '/^\.nf/ { nf = 1 } /^\.fi/ { nf = 0 } /^The check catches/ { print nf }' "$man" | sort -u)" = 0 ] && pass ||
  fail "decrypt's note is not a paragraph"
# Each example is a line of its own.
[ "$(grep -c '^sealwort ' "$man")" -ge 8 ] && pass || fail "examples are not laid out one a line"
if command -v groff > /dev/null; then
  groff -man -Tutf8 -ww "$man" > rendered.txt 2> groff.txt
  [ -s rendered.txt ] && [ ! -s groff.txt ] && pass || fail "groff: $(head -3 groff.txt)"
else
  echo "groff is missing: the rendering check is skipped"
fi

echo "== the completion"
if in_completion "$completion"; then pass; else fail "the completion lacks options"; fi
sed 's/ --key-env//g' "$completion" > doctored.bash
if in_completion doctored.bash > /dev/null; then fail "the check passed a completion without --key-env"; else pass; fi
[ "$(completes "$completion" sealwort aes)" = "$(printf 'aes-encrypt\naes-decrypt')" ] && pass ||
  fail "commands: $(completes "$completion" sealwort aes)"
mkdir "my dir" && touch "my dir/file" "my data.bin"
[ "$(completes "$completion" sealwort aes-encrypt my)" = "$(printf 'my data.bin\nmy dir')" ] && pass ||
  fail "a file name with spaces: $(completes "$completion" sealwort aes-encrypt my | od -c | head -3)"
[ "$(completes "$completion" sealwort encrypt --password-file "my di")" = "my dir" ] && pass ||
  fail "--password-file FILE: $(completes "$completion" sealwort encrypt --password-file "my di")"
# A variable of the test's own: the caller's environment may lack any other.
SEALWORT_TEST_KEY=00 completes "$completion" sealwort aes-decrypt --key-env SEALWORT_TEST_K |
  grep -qx SEALWORT_TEST_KEY && pass || fail "--key-env completes variable names"
[ -z "$(completes "$completion" sealwort encrypt my)" ] && pass || fail "a message is not a file name"
[ "$(completes "$completion" sealwort aes-decrypt --key-format "")" = "$(printf 'raw\nhex')" ] && pass ||
  fail "--key-format completes its values: $(completes "$completion" sealwort aes-decrypt --key-format "")"
[ "$(completes "$completion" sealwort aes-encrypt --key-format = h)" = hex ] && pass ||
  fail "--key-format=h: $(completes "$completion" sealwort aes-encrypt --key-format = h)"

# Every option that takes no value, before an option prefix and before a
# file prefix: the word completes as it would without the option.
flags_of() {
  "$S" help "$1" | sed -n 's/^ *\(-[A-Za-z0-9-]*\)\(,\(--[A-Za-z0-9-]*\)\)\{0,1\}\( [A-Z][A-Z]*[^ ]*\)\{0,1\} .*/\1 \3|\4/p' |
    grep '| *$' | cut -d'|' -f1 | tr ' ' '\n' | grep .
}
rows=0
for c in encrypt decrypt aes-encrypt aes-decrypt; do
  for flag in $(flags_of "$c"); do
    for prefix in -- my; do
      rows=$((rows + 1))
      want=$(completes "$completion" sealwort "$c" "$prefix")
      got=$(completes "$completion" sealwort "$c" "$flag" "$prefix")
      [ "$got" = "$want" ] && pass || fail "$c $flag $prefix: '$got', not '$want'"
    done
  done
done
[ "$rows" -ge 40 ] && pass || fail "only $rows rows of flags: is the help parsed?"
# --opt=value, which readline splits at the '='.
[ "$(completes "$completion" sealwort encrypt --password-file = "my di")" = "my dir" ] && pass ||
  fail "--password-file=FILE: $(completes "$completion" sealwort encrypt --password-file = "my di")"
[ "$(completes "$completion" sealwort encrypt --password-file =)" = \
  "$(completes "$completion" sealwort encrypt --password-file "")" ] && pass ||
  fail "--password-file=: $(completes "$completion" sealwort encrypt --password-file =)"
# After --, no option is offered.
[ -z "$(completes "$completion" sealwort aes-encrypt -- --)" ] && pass || fail "options offered after --"
[ "$(completes "$completion" sealwort aes-encrypt -- my)" = "$(printf 'my data.bin\nmy dir')" ] && pass ||
  fail "files after --: $(completes "$completion" sealwort aes-encrypt -- my)"

echo "== the help and the man page's synopsis"
for c in encrypt decrypt aes-encrypt aes-decrypt; do
  "$S" help "$c" | grep -Eq '^ *(TEXT TEXT|INPUT INPUT)' && fail "help $c names its operand twice" || pass
done
grep -A1 '^\.B sealwort help' "$man" | grep -q 'COMMAND' && pass || fail "the synopsis of help lacks COMMAND"
date=$(sed -n 's/^\.TH SEALWORT 1 "\([^"]*\)".*/\1/p' "$man")
release=$(sed -n 's/^ -- .*  [A-Z][a-z][a-z], \(.*\) [0-9:]* [-+][0-9]*$/\1/p' "$root/CHANGELOG" | head -1)
[ -n "$date" ] && [ "$(date -d "$release" +%F)" = "$date" ] && pass ||
  fail "the man page's date '$date' is not the release's ($release)"

finish docs
