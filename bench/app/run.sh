#!/usr/bin/env bash
# The main window during a 9,999-permutation test (offscreen): cancel latency
# on the Var/Shape example and the longest event-loop block on a generated set
# of 200 specimens x 100 landmarks.
#
#   bench/app/run.sh            REPS=5 by default
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j2 --target bench_responsiveness >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/app/bench_responsiveness" \
  --examples "$root/examples" --data "$build/bench/app/data" --reps "${REPS:-5}"
