#!/usr/bin/env python3
"""numpy baseline of the thin-plate spline alone, for the pipeline benchmark.

Reads a consensus configuration (one "x y" line per landmark, written by
bench_pipeline with every digit of the doubles), builds the (n+3) x (n+3)
matrix L of the spline, and times what a numpy user writes for the steps that
Korvane's partial warps take: the inverse of L by numpy.linalg.solve(L, I)
and the eigen decomposition of its upper-left n x n block, the bending-energy
matrix, by numpy.linalg.eigh. Building L is included.

  spline_baseline.py CONSENSUS.txt REPS [ENERGIES.txt]

Prints "seconds=<best of REPS>" and, when the bending energies Korvane found
are given (one per line, non-increasing), the largest difference of the n - 3
non-zero ones relative to the largest energy, which shows that both worked on
the same matrices.
"""
import sys
import time

import numpy as np


def build_l(xy):
    n = len(xy)
    d2 = ((xy[:, None, :] - xy[None, :, :]) ** 2).sum(axis=2)
    with np.errstate(divide="ignore", invalid="ignore"):
        k = np.where(d2 > 0, d2 * np.log(d2), 0.0)
    l = np.zeros((n + 3, n + 3))
    l[:n, :n] = k
    l[:n, n] = 1.0
    l[:n, n + 1] = xy[:, 0]
    l[:n, n + 2] = xy[:, 1]
    l[n:, :n] = l[:n, n:].T
    return l


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    xy = np.loadtxt(sys.argv[1], ndmin=2)
    reps = int(sys.argv[2])
    n = len(xy)
    best = float("inf")
    energies = None
    for _ in range(reps):
        t0 = time.perf_counter()
        l = build_l(xy)
        linv = np.linalg.solve(l, np.eye(n + 3))
        energies, warps = np.linalg.eigh(linv[:n, :n])
        best = min(best, time.perf_counter() - t0)
    line = "seconds=%.6f" % best
    if len(sys.argv) == 4:
        ours = np.loadtxt(sys.argv[3], ndmin=1)[: n - 3]
        theirs = energies[::-1][: n - 3]
        line += " energies_agree_to=%.1e" % (np.max(np.abs(ours - theirs)) / np.max(np.abs(theirs)))
    print(line)


if __name__ == "__main__":
    main()
