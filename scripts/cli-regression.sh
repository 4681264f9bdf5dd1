#!/usr/bin/env bash
# Runs korvane-cli over a fixed set of analyses and keeps everything each run
# prints and writes, so two builds can be compared file by file:
#
#   scripts/cli-regression.sh BUILD_DIR OUT_DIR      capture one build
#   scripts/cli-regression.sh --compare OUT_A OUT_B  compare two captures
#
# A change of how a result is computed must leave every file identical except
# the report's date line, which --compare leaves out. Each case keeps its
# report, JSON, result files, standard output, standard error and exit status.
set -uo pipefail

if [ "${1:-}" = "--compare" ]; then
  a=$2 b=$3 status=0
  for f in $(cd "$a" && find . -type f | sort) $(cd "$b" && find . -type f | sort); do
    [ -e "$a/$f" ] && [ -e "$b/$f" ] || { echo "only in one capture: $f"; status=1; continue; }
  done
  for f in $(cd "$a" && find . -type f | sort); do
    [ -e "$b/$f" ] || continue
    if ! cmp -s <(grep -av 'Date/time: ' "$a/$f") <(grep -av 'Date/time: ' "$b/$f"); then
      echo "differs: $f"; status=1
    fi
  done
  n=$(cd "$a" && find . -type f | wc -l)
  [ $status -eq 0 ] && echo "identical: $n files (date lines aside)"
  exit $status
fi

build=$(cd "$1" && pwd) out=$2
cli=$build/src/cli/korvane-cli
root=$(cd "$(dirname "$0")/.." && pwd)
ex=$root/examples td=$root/tests/data
rm -rf "$out"; mkdir -p "$out"; out=$(cd "$out" && pwd)

saves=(--save-consensus consensus.zel --save-aligned aligned.qmt --save-weights weights.qmt
       --save-pw-sd pw-stddev.qmt --save-vectors1 vectors1.qmt --save-vectors2 vectors2.qmt
       --save-scores1 scores1.csv --save-scores2 scores2.csv)
vs=(--mode var-shape --variables "$ex/papionin_vars.qmt" --data "$ex/papionin.zel"
    --links "$ex/papionin_links.qmt")
ss=(--mode shape-shape --data1 "$ex/papionin_outline.zel" --data "$ex/papionin_inner.zel"
    --links1 "$ex/papionin_outline_links.qmt")

# case NAME ARGS...: one run in a folder of its own; paths in the output are
# made relative to the source tree so captures from two checkouts compare.
case_() {
  local name=$1; shift
  local dir=$out/$name
  mkdir -p "$dir"
  ( cd "$dir" && "$cli" "$@" --quiet --report report.txt --json results.json >stdout.txt 2>stderr.txt
    echo $? >status.txt )
  for f in "$dir"/*; do
    [ -f "$f" ] && sed -i "s|$root|SRC|g; s|$dir|OUT|g" "$f"
  done
}
# A case that must fail: report on standard output as the user sees it.
fail_() {
  local name=$1; shift
  local dir=$out/$name
  mkdir -p "$dir"
  ( cd "$dir" && "$cli" "$@" >stdout.txt 2>stderr.txt; echo $? >status.txt )
  for f in "$dir"/*; do
    [ -f "$f" ] && sed -i "s|$root|SRC|g; s|$dir|OUT|g" "$f"
  done
}

case_ vs-999 "${vs[@]}" --perms 999 "${saves[@]}"
case_ vs-9999-extended "${vs[@]}" --perms 9999 --extended --bootstrap 499 "${saves[@]}"
case_ vs-detailed "${vs[@]}" --perms 99 --detailed "${saves[@]}"
case_ vs-tps "${vs[@]/papionin.zel/papionin.tps}" --perms 99 "${saves[@]}"
case_ vs-csv "${vs[@]/papionin.zel/papionin.csv}" --perms 99 "${saves[@]}"
case_ vs-alpha "${vs[@]}" --alpha 1.5 --perms 99 "${saves[@]}"
case_ vs-alpha-neg "${vs[@]}" --alpha -1 --perms 99
case_ vs-flip "${vs[@]}" --flip-180 --perms 99 "${saves[@]}"
case_ vs-cosrho "${vs[@]}" --scale cosrho --projection stereographic --perms 99 "${saves[@]}"
case_ vs-noalign "${vs[@]}" --align-reference no --perms 99 "${saves[@]}"
case_ vs-nouniform "${vs[@]}" --no-uniform --perms 99 "${saves[@]}"
for m in bookstein96 affine complement regression; do
  case_ vs-uniform-$m "${vs[@]}" --uniform-method $m --perms 99 "${saves[@]}"
done
case_ vs-stdwarps "${vs[@]}" --standardize-warps yes --standardize-variables no --perms 99 "${saves[@]}"
case_ vs-select "${vs[@]}" --select 1,3 --dims 2 --perms 99 "${saves[@]}"
case_ vs-select-one "${vs[@]}" --select 2 --perms 99 "${saves[@]}"
case_ vs-comma "${vs[@]}" --decimal-char , --perms 99 "${saves[@]}"
case_ vs-predict "${vs[@]}" --perms 0 --predict 0.02,-0.01 --save-predicted predicted.zel
case_ vs-figures "${vs[@]}" --perms 0 --figures figs --figure-format svg
case_ ss-999 "${ss[@]}" --perms 999 "${saves[@]}"
case_ ss-extended "${ss[@]}" --perms 199 --extended --bootstrap 199 --detailed "${saves[@]}"
case_ ss-alpha "${ss[@]}" --alpha 2 --perms 99 "${saves[@]}"
case_ ss-predict "${ss[@]}" --perms 0 --predict 0.01,0.005 --save-predicted p2.zel --save-predicted1 p1.zel
case_ ss-figures "${ss[@]}" --perms 0 --figures figs --figure-format svg
case_ td-shape "${vs[@]/$ex\/papionin.zel/$td/shape/papionin.zel}" --perms 99 "${saves[@]}"
fail_ td-app-count "${vs[@]/$ex\/papionin_vars.qmt/$td/app/vars.qmt}"
case_ td-app-shapes --variables "$td/app/vars.qmt" --data "$td/app/shapes.zel" --perms 99 "${saves[@]}"
case_ td-comma --variables "$td/app/vars.qmt" --data "$td/cli/comma_shapes.zel" --decimal-char , --perms 99
case_ td-moved --variables "$td/app/vars.qmt" --data "$td/cli/identical_moved.zel" --perms 99
fail_ bad-identical --variables "$td/app/vars.qmt" --data "$td/cli/identical.zel"
fail_ bad-huge --variables "$td/cli/huge_variable.qmt" --data "$td/cli/identical_moved.zel"
fail_ bad-constant --variables "$td/app/constant_var.qmt" --data "$td/app/shapes.zel"
fail_ bad-one-specimen --variables "$td/app/vars.qmt" --data "$td/app/one_specimen.zel"
fail_ bad-empty --variables "$td/app/vars.qmt" --data "$td/app/empty.zel"
fail_ bad-3d --variables "$td/app/vars.qmt" --data "$td/app/shapes3d.zel"
fail_ bad-two-landmarks --variables "$td/app/vars.qmt" --data "$td/app/two_landmarks.zel"
for f in "$td"/io/faults/*; do
  fail_ "fault-$(basename "$f")" --variables "$ex/papionin_vars.qmt" --data "$f"
done
# Blocks of one configuration, and groups of specimens.
wi=(--mode within --data "$ex/papionin.zel" --links "$ex/papionin_links.qmt")
wsaves=(--save-consensus consensus.zel --save-aligned aligned.qmt --save-vectors1 vectors1.qmt
        --save-vectors2 vectors2.qmt --save-scores1 scores1.csv --save-scores2 scores2.csv)
case_ wi-modules "${wi[@]}" --partition-file "$ex/papionin_modules.txt" --perms 199 "${wsaves[@]}"
case_ wi-norefit "${wi[@]}" --partition-file "$ex/papionin_modules.txt" --perms 199 --refit no
case_ wi-three "${wi[@]}" --partition 1-29/30-54/55-70 --pair 2,3 --perms 99 --detailed "${wsaves[@]}"
case_ wi-extended "${wi[@]}" --partition-file "$ex/papionin_modules.txt" --perms 99 --extended --bootstrap 99 \
  --predict 0.02,-0.01 --save-predicted predicted.zel
case_ wi-figures "${wi[@]}" --partition-file "$ex/papionin_modules.txt" --perms 0 --dims 2 --figures figs \
  --figure-format svg
fail_ wi-bad-partition "${wi[@]}" --partition 1-5/6-99
gr=(--groups "$ex/papionin_groups.csv" --group-column clade)
case_ gr-compare "${vs[@]}" --select 1 "${gr[@]}" --compare-groups --perms 99 --save-scores1 scores1.csv
case_ gr-within "${vs[@]}" --select 1 "${gr[@]}" --within-groups --perms 99
case_ gr-size "${vs[@]}" --select 1 "${gr[@]}" --size-correct --perms 99
case_ gr-ss-all "${ss[@]}" "${gr[@]}" --compare-groups --within-groups --size-correct --perms 99 \
  --figures figs --figure-format svg
case_ gr-within-mode "${wi[@]}" --partition-file "$ex/papionin_modules.txt" "${gr[@]}" --compare-groups --perms 49
fail_ gr-invariant "${vs[@]}" "${gr[@]}" --compare-groups --perms 99
fail_ bad-option --perms 99999 "${vs[@]}"
fail_ bad-missing "${vs[@]/papionin.zel/nothing.zel}"
echo "captured $(find "$out" -type f | wc -l) files in $out"
