#!/usr/bin/env bash
# Builds Korvane and runs it.
#   ./run.sh                      the whole Var/Shape analysis of the bundled example
#   ./run.sh example shape-shape  the Shape/Shape example
#   ./run.sh example within       the outline and the inner points as blocks of the one skull
#   ./run.sh gui                  opens the program's main window
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvane_install_deps

# A build folder of its own: the developer loop's build/ keeps its tests.
build=build-run
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

what=${1:-example}
case "$what" in
  gui)
    exec "$build"/src/gui/korvane "${@:2}"
    ;;
  example)
    mode=${2:-var-shape}
    out=example-output/$mode
    mkdir -p "$out"
    case "$mode" in
      var-shape)
        args=(--mode var-shape --variables examples/papionin_vars.qmt --data examples/papionin.zel
              --links examples/papionin_links.qmt)
        ;;
      shape-shape)
        args=(--mode shape-shape --data1 examples/papionin_outline.zel --data examples/papionin_inner.zel
              --links1 examples/papionin_outline_links.qmt)
        ;;
      within)
        # One superimposition of the whole skull, then its two blocks.
        "$build"/src/cli/korvane-cli --mode within --data examples/papionin.zel \
          --partition-file examples/papionin_modules.txt --links examples/papionin_links.qmt \
          --perms 999 --extended \
          --report "$out/report.txt" --json "$out/results.json" \
          --save-consensus "$out/consensus.zel" --save-aligned "$out/aligned.qmt" \
          --save-vectors1 "$out/vectors1.qmt" --save-vectors2 "$out/vectors2.qmt" \
          --save-scores1 "$out/scores1.csv" --save-scores2 "$out/scores2.csv" \
          --predict 0.05,0 --save-predicted "$out/predicted.zel" --figures "$out/figures"
        cat "$out/report.txt"
        echo
        echo "Results written to $out/:"
        ls -1 "$out" | sed 's/^/  /'
        exit 0
        ;;
      *)
        echo "usage: ./run.sh example [var-shape|shape-shape|within]" >&2
        exit 2
        ;;
    esac
    "$build"/src/cli/korvane-cli "${args[@]}" --perms 999 \
      --report "$out/report.txt" --json "$out/results.json" \
      --save-consensus "$out/consensus.zel" --save-aligned "$out/aligned.qmt" \
      --save-weights "$out/weights.qmt" --save-pw-sd "$out/pw-stddev.qmt" \
      --save-vectors1 "$out/vectors1.qmt" --save-vectors2 "$out/vectors2.qmt" \
      --save-scores1 "$out/scores1.csv" --save-scores2 "$out/scores2.csv"
    cat "$out/report.txt"
    echo
    echo "Results written to $out/:"
    ls -1 "$out" | sed 's/^/  /'
    ;;
  *)
    echo "usage: ./run.sh [example [var-shape|shape-shape|within] | gui]" >&2
    exit 2
    ;;
esac
