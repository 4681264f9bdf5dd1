#!/usr/bin/env bash
# The re-fit permutation test of two blocks of one configuration (200
# specimens x 100 landmarks, 999 rounds) beside the numpy loop that does the
# same (within_baseline.py); prints both times and their ratio.
#
#   bench/within/run.sh        N=200 NLM=100 ROUNDS=999 by default
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../numpy_baseline.sh"
korvane_bench_build bench_within_refit
data="$build/bench/within/data-${N:-200}x${NLM:-100}.txt"
[[ -s "$data" ]] || "$python" "$here/within_baseline.py" gen "${N:-200}" "${NLM:-100}" 7 "$data"
ours=$("$build/bench/within/bench_within_refit" "$data" "${ROUNDS:-999}")
theirs=$(korvane_bench_python "$here/within_baseline.py" run "$data" "${ROUNDS:-999}")
echo "korvane: $ours"
echo "numpy:   $theirs"
awk -v a="$(echo "$ours" | awk '{print $6}')" -v b="$(echo "$theirs" | awk '{print $6}')" \
  'BEGIN { printf "korvane takes %.3f of numpy'"'"'s time\n", a / b }'
