#!/usr/bin/env bash
# The consensus plot (1,000 specimens x 100 landmarks with vectors) and a
# correlation plot (10,000 specimens) drawn at 1,200 x 900, by Korvane and by
# matplotlib's Agg backend (plots_baseline.py, the figure code users write
# today), in one run: prints both median times and the ratio Korvane /
# matplotlib for each plot. The target is a ratio of at most 1/3.
#
#   bench/plots/run.sh                 REPS=5 by default
#   bench/plots/run.sh --write DIR     also writes both programs' pictures
#
# Installs python3-matplotlib when it is missing and builds in build-bench.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-bench"
python=${PYTHON:-/usr/bin/python3}

source "$root/scripts/deps.sh"
korvane_install_deps python3-matplotlib libbenchmark-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_plots
exe="$build/bench/plots/bench_plots"

reps=${REPS:-5}
extra=()
if [[ "${1:-}" == "--write" ]]; then
  mkdir -p "$2"
  extra=(--write "$2")
fi

k=$("$exe" --reps "$reps" "${extra[@]}")
m=$("$python" "$here/plots_baseline.py" --reps "$reps" "${extra[@]}")
seconds() { sed -n "s/^$1 seconds=//p" <<<"$2"; }
printf "%-12s %12s %12s %8s\n" plot korvane matplotlib ratio
for plot in consensus correlation; do
  a=$(seconds "$plot" "$k")
  b=$(seconds "$plot" "$m")
  printf "%-12s %11.4fs %11.4fs %8.3f\n" "$plot" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')"
done
