#!/usr/bin/env bash
# Quick start, part two: installs what the build needs (where missing),
# builds with warnings as errors, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# setup.sh installed every test's tool, so none may be skipped.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSEALWORT_WERROR=ON -DSEALWORT_REQUIRE_TEST_TOOLS=ON > /dev/null
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
