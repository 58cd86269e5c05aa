#!/usr/bin/env bash
# Quick start, part two: installs what the build needs (where missing),
# builds with warnings as errors, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
# setup.sh installed every test's tool, so none may be skipped; every part
# on, also in a build that scripts/demo.sh made without them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSEALWORT_WERROR=ON -DSEALWORT_REQUIRE_TEST_TOOLS=ON \
  -DSEALWORT_BUILD_TESTS=ON -DSEALWORT_BUILD_BENCH=ON -DSEALWORT_BUILD_SQL=ON -DSEALWORT_BUILD_JS=ON > /dev/null
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, where set, bound the jobs.
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
ctest --test-dir build --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
