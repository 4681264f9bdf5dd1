#!/usr/bin/env bash
# The whole analysis of korvane-cli (consensus, partial warps, PLS, 999
# permutations) on generated outlines of 200 specimens x 250, 500, 1,000 and
# 2,000 landmarks and 5,000 specimens x 100 landmarks: time and peak memory,
# and the thin-plate spline alone next to the numpy baseline
# (spline_baseline.py: numpy.linalg.solve and eigh with OpenBLAS) in the same
# run, with the ratio.
#
#   bench/pipeline/run.sh                 REPS=3 PERMS=999 by default
#   bench/pipeline/run.sh --sizes 200x1000
#
# Installs python3-numpy, libopenblas0-pthread and libbenchmark-dev when they
# are missing and builds in build-bench. The data sets are generated into
# build-bench/bench/pipeline/data (deterministic; existing files are reused).
# The baseline runs under Debian's python3 (which sees python3-numpy) with
# OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset, as a user's numpy would.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build-bench"
python=${PYTHON:-/usr/bin/python3}

source "$root/scripts/deps.sh"
korvane_install_deps python3-numpy libopenblas0-pthread libbenchmark-dev

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF -DKORVANE_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target bench_pipeline korvane-cli

echo "BLAS loaded by the baseline's numpy:"
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" -c '
import numpy.linalg
print("\n".join(sorted({l.split()[-1] for l in open("/proc/self/maps") if "blas" in l})))'
echo

exec "$build/bench/pipeline/bench_pipeline" run --cli "$build/src/cli/korvane-cli" --python "$python" \
  --baseline "$here/spline_baseline.py" --data "$build/bench/pipeline/data" \
  --reps "${REPS:-3}" --perms "${PERMS:-999}" "$@"
