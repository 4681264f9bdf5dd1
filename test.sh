#!/usr/bin/env bash
# Builds Korvane in a clean folder and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvane_install_deps "${korvane_test_packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
rm -rf build-test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=ON
cmake --build build-test -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-test --output-on-failure -j"$jobs"
