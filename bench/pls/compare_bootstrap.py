#!/usr/bin/env python3
"""Runs the bootstrap of Korvane and of the numpy baseline side by side.

For every size and repetition both programs run on the same block files, in
alternating order; their percentile limits must agree (both draw the same
resamples from the same generator), and the wall times of the resampling
loops are compared. Prints the median times and the ratio Korvane / baseline
per size. Standard library only (the baseline brings numpy).

  compare_bootstrap.py --korvane EXE --python PY --baseline SCRIPT --data DIR [--reps N] [--replicates B] [--k K]
"""
import argparse
import os
import sys

from compare import SIZES, print_ratios, run_pair

STATISTICS = ("singular", "percent", "correlation", "rv")


def parse(output):
    seconds, limits = None, {}
    for line in output.splitlines():
        words = line.split()
        if not words:
            continue
        if "seconds=" in line:
            seconds = float(line.split("seconds=")[1].split()[0])
        elif words[0] in STATISTICS:
            limits[words[0]] = [tuple(float(x) for x in w.split(":")) for w in words[1:]]
    if seconds is None or set(limits) != set(STATISTICS):
        raise RuntimeError("unexpected output:\n" + output)
    return seconds, limits


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvane", required=True)
    ap.add_argument("--python", required=True)
    ap.add_argument("--baseline", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--replicates", type=int, default=999)
    ap.add_argument("--k", type=int, default=3)
    args = ap.parse_args()

    times = {name: ([], []) for name, *_ in SIZES}
    agree = True
    for rep in range(args.reps):
        for name, n, p, q in SIZES:
            b1 = os.path.join(args.data, name + "-block1.qmt")
            b2 = os.path.join(args.data, name + "-block2.qmt")
            common = [b1, b2, str(args.k), str(args.replicates)]
            (tb, base), (tk, ours) = run_pair(rep, [args.python, args.baseline, "run"] + common,
                                              [args.korvane, "run"] + common, parse)
            times[name][0].append(tb)
            times[name][1].append(tk)
            for statistic in STATISTICS:
                lb, lk = base[statistic], ours[statistic]
                if len(lb) != len(lk) or any(abs(a - b) > 2e-6 * max(1.0, abs(a))
                                             for pb, pk in zip(lb, lk) for a, b in zip(pb, pk)):
                    agree = False
                    print("MISMATCH %s %s: baseline %s, korvane %s" % (name, statistic, lb, lk))
            print("rep %d %s: baseline %.3f s, korvane %.3f s, limits %s" %
                  (rep + 1, name, tb, tk, "equal" if agree else "DIFFER"), flush=True)

    print_ratios(times, "(medians of %d runs, %d bootstrap replicates, k = %d; ratio = korvane / baseline)" %
                 (args.reps, args.replicates, args.k))
    if not agree:
        print("The percentile limits differ.")
        return 1
    print("The percentile limits are equal in every run.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
