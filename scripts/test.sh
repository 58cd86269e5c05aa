#!/usr/bin/env bash
# Quick start, part two: installs what the build needs (where missing),
# builds with warnings as errors, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# setup.sh installed every test's tool, so none may be skipped.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSEALWORT_WERROR=ON -DSEALWORT_REQUIRE_TEST_TOOLS=ON > /dev/null
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, where set, bound the jobs.
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
ctest --test-dir build --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
