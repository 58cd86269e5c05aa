#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and fuzzes each for a bounded time,
# starting from the committed corpus.  usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSEALWORT_SANITIZE="address;undefined" -DSEALWORT_BUILD_FUZZERS=ON \
  -DSEALWORT_BUILD_TOOLS=OFF -DSEALWORT_BUILD_BENCH=OFF -DSEALWORT_BUILD_TESTS=ON \
  -DSEALWORT_BUILD_JS=OFF > /dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target \
  fuzz_message_decrypt fuzz_base64_decode fuzz_aes_decrypt fuzz_conversions
for target in message_decrypt base64_decode aes_decrypt conversions; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  echo "== fuzzing $target for ${seconds}s"
  (cd build-fuzz && "./tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
     "corpus/$target" "../tests/fuzz/corpus/$target" 2>&1 | grep -E "^(Done|stat::number_of_executed_units)|ERROR|property" || true)
  if ls build-fuzz/crash-* build-fuzz/leak-* build-fuzz/timeout-* > /dev/null 2>&1; then
    echo "fuzz_$target found a failing input:" >&2
    ls build-fuzz/crash-* build-fuzz/leak-* build-fuzz/timeout-* 2>/dev/null >&2
    exit 1
  fi
done
