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
# Installs and builds what it needs (see bench/numpy_baseline.sh). The data
# sets are generated into build-bench/bench/pipeline/data (deterministic;
# existing files are reused).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../numpy_baseline.sh"
korvane_bench_build bench_pipeline korvane-cli
korvane_bench_show_blas
echo

exec "$build/bench/pipeline/bench_pipeline" run --cli "$build/src/cli/korvane-cli" --python "$python" \
  --baseline "$here/spline_baseline.py" --data "$build/bench/pipeline/data" \
  --reps "${REPS:-3}" --perms "${PERMS:-999}" "$@"
