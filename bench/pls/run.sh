#!/usr/bin/env bash
# Permutation tests side by side with the numpy baseline (pls_baseline.py, the
# code users write today) on the data that script generates, k = 3 and 9,999
# permutations: checks that the counts are equal and prints the time ratios.
#
#   bench/pls/run.sh                 REPS=3 PERMS=9999 by default
#   bench/pls/run.sh --google        the Google Benchmark cases instead
#
# Installs python3-numpy, libopenblas0-pthread and libbenchmark-dev when they
# are missing, builds in build-bench. The baseline runs under Debian's
# python3 (which sees python3-numpy) with OPENBLAS_CORETYPE and
# OPENBLAS_L2_SIZE unset, as a user's numpy would.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../numpy_baseline.sh"
korvane_bench_build bench_pls_permutations
exe="$build/bench/pls/bench_pls_permutations"

if [[ "${1:-}" == "--google" ]]; then
  exec "$exe" "${@:2}"
fi

data="$build/bench/pls/data"
mkdir -p "$data"
gen() { # n p q seed prefix; the generator is deterministic, so existing files are reused
  [[ -s "$data/$5-block1.qmt" && -s "$data/$5-block2.qmt" ]] ||
    (cd "$data" && "$python" "$here/pls_baseline.py" gen "$@")
}
gen 100 5 40 7 P1
gen 200 10 116 7 P2
gen 500 20 196 7 P3

korvane_bench_show_blas
"$python" "$here/compare.py" --korvane "$exe" --python "$python" --baseline "$here/pls_baseline.py" \
  --data "$data" --reps "${REPS:-3}" --perms "${PERMS:-9999}" --k 3
