# What the command's test scripts share: a scratch folder to run in,
# removed at the end, the checks, and the count of passed and failed ones.
#   source harness.sh; ...; finish NAME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0
# The command speaks the caller's locale (its messages, the system's words
# for errors, the decimal point of its progress): the checks read English
# under C.UTF-8, and a case that needs another locale names it.
export LC_ALL=C.UTF-8
unset LANGUAGE

# contract KIND FUNCTION ARGUMENT...: the result of that row of the call
# contract (SEALWORT_CONTRACT, the build's own; rows in plain text only).
contract() {
  local kind=$1 function=$2; shift 2
  awk -F'\t' -v kind="$kind" -v fn="$function" -v arguments="$(printf '%s\t' "$@")" '
    $1 == kind && $2 == fn {
      line = ""; for (i = 4; i <= NF; ++i) line = line $i "\t"
      if (line == arguments) { print $3; found = 1; exit }
    }
    END { exit !found }' "${SEALWORT_CONTRACT:?names the build contract}" ||
    { echo "no contract row: $kind $function $*" >&2; exit 1; }
}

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

# The closing line CI reads, and the status.
finish() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
