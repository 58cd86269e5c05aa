# What the command's test scripts share: a scratch folder to run in,
# removed at the end, and the count of passed and failed checks.
#   source harness.sh; ...; finish NAME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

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

# The closing line CI reads, and the status.
finish() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
