#!/usr/bin/env bash
# Holds the subjects of the commits after the first one the rule applies to
# to scripts/hooks/subject-rule.sh; older history is left as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
# The last commit before the rule.
before=6782aac8902b3652b1e962208d23df0562fe8f77
if ! git cat-file -e "$before^{commit}" 2>/dev/null; then
  echo "check-subjects: skipped, the history does not reach $before (a shallow clone)"
  exit 0
fi
git log --no-merges --format=%s "$before..HEAD" | scripts/hooks/subject-rule.sh
echo "check-subjects: $(git rev-list --no-merges --count "$before..HEAD") subjects follow the rule"
