#!/usr/bin/env bash
# Times the singular value and symmetric eigen decompositions against Debian's
# reference LAPACK (dgesvd, dsyev) and prints our time / LAPACK time per order.
#
#   bench/numeric/run.sh [benchmark options...]
#
# REPS sets the number of repetitions (default 15); the ratios are computed
# from the median CPU times, which a machine shared with other builds disturbs
# far less than wall-clock times. Installs liblapack-dev, libblas-dev and
# libbenchmark-dev when they are missing, builds in build-bench.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build-bench"

source "$root/scripts/deps.sh"
korvane_install_deps liblapack-dev libblas-dev libbenchmark-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF -DKORVANE_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target bench_numeric_decompositions

exe="$build/bench/numeric/bench_numeric_decompositions"
echo "LAPACK and BLAS loaded by the benchmark:"
ldd "$exe" | grep -E "lapack|blas"
if ldd "$exe" | grep -qi openblas; then
  echo "OpenBLAS is loaded instead of the reference libraries: the comparison would be meaningless" >&2
  exit 1
fi

"$exe" --benchmark_repetitions="${REPS:-15}" \
       --benchmark_report_aggregates_only=true \
       --benchmark_enable_random_interleaving=true "$@"
