#!/usr/bin/env python3
"""Runs the permutation tests of Korvane and of the numpy baseline side by side.

For every size and repetition both programs run on the same block files, in
alternating order; the three count tables must be equal, and the wall times of
the permutation loops are compared. Prints the median times and the ratio
Korvane / baseline per size. Standard library only (the baseline brings numpy).

  compare.py --korvane EXE --python PY --baseline SCRIPT --data DIR [--reps N] [--perms N] [--k K]
"""
import argparse
import os
import statistics
import subprocess
import sys

SIZES = [("P1", 100, 5, 40), ("P2", 200, 10, 116), ("P3", 500, 20, 196)]
TABLES = ("proportion", "cumulative", "correlation")


def parse(output):
    seconds, tables = None, {}
    for line in output.splitlines():
        words = line.split()
        if not words:
            continue
        if "seconds=" in line:
            seconds = float(line.split("seconds=")[1].split()[0])
        elif words[0] in TABLES:
            tables[words[0]] = [(float(o), int(c)) for o, c in (w.split(":") for w in words[1:])]
    if seconds is None or set(tables) != set(TABLES):
        raise RuntimeError("unexpected output:\n" + output)
    return seconds, tables


def run(command, env=None, parser=None):
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (command[0], done.stdout, done.stderr))
    return (parser or parse)(done.stdout)


def baseline_environment():
    """The baseline runs as a user's numpy would: OpenBLAS picks its own kernels."""
    env = dict(os.environ)
    for name in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
        env.pop(name, None)
    return env


def run_pair(rep, baseline_command, korvane_command, parser=None):
    """Both programs on the same data, in alternating order; returns both results."""
    jobs = [("baseline", baseline_command, baseline_environment()), ("korvane", korvane_command, None)]
    if rep % 2:
        jobs.reverse()
    results = {}
    for who, command, env in jobs:
        results[who] = run(command, env, parser)
    return results["baseline"], results["korvane"]


def print_ratios(times, note):
    print()
    print("%-4s %5s %4s %4s %12s %12s %8s" % ("data", "n", "p", "q", "baseline s", "korvane s", "ratio"))
    for name, n, p, q in SIZES:
        tb, tk = (statistics.median(t) for t in times[name])
        print("%-4s %5d %4d %4d %12.3f %12.3f %8.3f" % (name, n, p, q, tb, tk, tk / tb))
    print(note)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvane", required=True)
    ap.add_argument("--python", required=True)
    ap.add_argument("--baseline", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--perms", type=int, default=9999)
    ap.add_argument("--k", type=int, default=3)
    args = ap.parse_args()

    times = {name: ([], []) for name, *_ in SIZES}
    agree = True
    for rep in range(args.reps):
        for name, n, p, q in SIZES:
            b1 = os.path.join(args.data, name + "-block1.qmt")
            b2 = os.path.join(args.data, name + "-block2.qmt")
            common = [b1, b2, str(args.k), str(args.perms)]
            (tb, base), (tk, ours) = run_pair(rep, [args.python, args.baseline, "run"] + common,
                                              [args.korvane, "run"] + common)
            times[name][0].append(tb)
            times[name][1].append(tk)
            for table in TABLES:
                cb = [c for _, c in base[table]]
                ck = [c for _, c in ours[table]]
                ob = [o for o, _ in base[table]]
                ok = [o for o, _ in ours[table]]
                if cb != ck or any(abs(a - b) > 2e-6 for a, b in zip(ob, ok)) or len(ob) != len(ok):
                    agree = False
                    print("MISMATCH %s %s: baseline %s, korvane %s" % (name, table, base[table], ours[table]))
            print("rep %d %s: baseline %.3f s, korvane %.3f s, counts %s" %
                  (rep + 1, name, tb, tk, "equal" if agree else "DIFFER"), flush=True)

    print_ratios(times, "(medians of %d runs, %d permutations, k = %d; ratio = korvane / baseline)" %
                 (args.reps, args.perms, args.k))
    if not agree:
        print("The counts differ.")
        return 1
    print("The counts are equal in every run.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
