# What the command's test scripts share: a scratch folder to run in,
# removed at the end, and the count of passed and failed checks.
#   source harness.sh; ...; finish NAME
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

# The closing line CI reads, and the status.
finish() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
