#!/usr/bin/env bash
# Builds Korvane and runs it.
#   ./run.sh                      the whole Var/Shape analysis of the bundled example
#   ./run.sh example shape-shape  the Shape/Shape example
#   ./run.sh gui                  opens the program's main window
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvane_install_deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build build -j"$jobs"

what=${1:-example}
case "$what" in
  gui)
    exec build/src/gui/korvane "${@:2}"
    ;;
  example)
    echo "Built:"
    find build/src -maxdepth 2 -type f -executable -printf '  %p\n' -o -maxdepth 2 -name '*.a' -printf '  %p\n' | sort
    ;;
  *)
    echo "usage: ./run.sh [example [var-shape|shape-shape] | gui]" >&2
    exit 2
    ;;
esac
