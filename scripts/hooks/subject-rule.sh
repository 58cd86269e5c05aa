#!/usr/bin/env bash
# The rule for a commit subject, shared by the commit-msg hook and CI:
#   scope: what changed      at most 72 characters, scope from the list below
# Reads subjects on standard input, one a line; prints each that breaks the
# rule with the reason, and exits 1 if any did.
set -euo pipefail
scopes='include|src|src/api|src/message|src/aes|src/encoding|src/provider|src/common|cli|sql|js|python|dotnet|debian|windows|build|scripts|ci|docs|tests|bench'
status=0
while IFS= read -r subject; do
  if [ "${#subject}" -gt 72 ]; then
    echo "subject has ${#subject} characters, at most 72: $subject"
    status=1
  elif ! printf '%s\n' "$subject" | grep -Eq "^($scopes): [^ ]"; then
    echo "subject does not start with 'scope: ' (scopes: ${scopes//|/, }): $subject"
    status=1
  fi
done
exit "$status"
