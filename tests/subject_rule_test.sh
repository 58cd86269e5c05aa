#!/usr/bin/env bash
# The commit subject rule over subjects it must take and refuse.
set -euo pipefail
rule="$1"
failed=0
while IFS='|' read -r expect subject; do
  if printf '%s\n' "$subject" | "$rule" > /dev/null; then got=take; else got=refuse; fi
  if [ "$got" != "$expect" ]; then
    echo "expected to $expect: $subject"
    failed=1
  fi
done <<'CASES'
take|cli: --line-buffered writes each line as it is done
take|src/aes: one CBC class that takes its direction
take|docs: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
refuse|docs: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
refuse|Engine: every pass goes through one Encrypt template
refuse|cli:no space after the scope
refuse|cli:  two spaces after the scope
refuse|src/nothing: a folder that is no scope
refuse|a subject with no scope at all
CASES
exit "$failed"
