#!/usr/bin/env python3
"""Baseline for the bootstrap benchmark: what a user would write in numpy.

The blocks are prepared as in pls_baseline.py (block 1 centred and standardised, block 2 -- partial-warp
scores -- used as it is). Every replicate resamples the specimens with replacement, centres both blocks
again (and standardises block 1 again), decomposes the cross-covariance with LAPACK's SVD and computes the
singular values, their percentages of the squared covariance, the correlations of the first K pairs of
scores and the RV coefficient; the percentile limits (2.5 %, 97.5 %) of each come from the order statistics
at (B + 1) * 0.025 and (B + 1) * 0.975. It reports the wall time of the resampling loop and the limits, so
that a faster implementation can be compared side by side on the same data in the same run.

  bootstrap_baseline.py run B1.qmt B2.qmt K B   time B replicates (numpy)

The resamples come from the 32-bit linear congruential generator seed := seed*134775813 + 1 (mod 2^32)
started at the seed 0x9E3779B9: each specimen number is (seed * n) >> 32 for the next seed, n numbers per
resample; a resample in which a column takes a single value is drawn again.
"""
import sys, time
import numpy as np

from pls_baseline import Lcg, read_qmt

SEED = 0x9E3779B9


def resample(rng, n):
    """n specimen numbers drawn with replacement: (seed * n) >> 32 for each new seed."""
    return ((rng.seeds(n) * np.uint64(n)) >> np.uint64(32)).astype(np.intp)


def percentile(values, prob):
    v = np.sort(values)
    h = (len(v) + 1) * prob
    if h <= 1:
        return v[0]
    if h >= len(v):
        return v[-1]
    lo = int(np.floor(h))
    return v[lo - 1] + (h - lo) * (v[lo] - v[lo - 1])


def run(b1path, b2path, k, replicates):
    x1, x2 = read_qmt(b1path), read_qmt(b2path)
    n, p = x1.shape
    q = x2.shape[1]
    x1 = (x1 - x1.mean(0)) / x1.std(0, ddof=1)
    rng = Lcg(n, SEED)
    values = np.empty((replicates, 3 * k + 1))
    redrawn = 0
    t0 = time.perf_counter()
    for r in range(replicates):
        while True:
            idx = resample(rng, n)
            y1, y2 = x1[idx], x2[idx]
            if not ((y1 == y1[0]).all(0).any() or (y2 == y2[0]).all(0).any()):
                break
            redrawn += 1
        y1 = y1 - y1.mean(0)
        y1 /= y1.std(0, ddof=1)
        y2 = y2 - y2.mean(0)
        r12 = y1.T @ y2 / (n - 1)
        r11 = y1.T @ y1 / (n - 1)
        r22 = y2.T @ y2 / (n - 1)
        u, w, vt = np.linalg.svd(r12, full_matrices=False)
        total = (r12 ** 2).sum()
        u, v = u[:, :k], vt[:k].T
        e1 = 1 / np.sqrt(np.einsum("ij,ij->j", u, r11 @ u))
        e2 = 1 / np.sqrt(np.einsum("ij,ij->j", v, r22 @ v))
        share = w[:k] ** 2 / total
        empty = share <= 1e-12
        values[r, :k] = w[:k]
        values[r, k:2 * k] = np.where(empty, 0.0, 100 * share)
        values[r, 2 * k:3 * k] = np.where(empty, 0.0, e1 * w[:k] * e2)
        values[r, 3 * k] = total / np.sqrt((r11 ** 2).sum() * (r22 ** 2).sum())
    elapsed = time.perf_counter() - t0
    print("baseline n=%d p=%d q=%d k=%d replicates=%d redrawn=%d seconds=%.4f" % (n, p, q, k, replicates, redrawn,
                                                                                   elapsed))
    names = ["singular"] * k + ["percent"] * k + ["correlation"] * k + ["rv"]
    for name in ("singular", "percent", "correlation", "rv"):
        cols = [j for j, m in enumerate(names) if m == name]
        print(name, " ".join("%.6f:%.6f" % (percentile(values[:, j], 0.025), percentile(values[:, j], 0.975))
                             for j in cols))


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(__doc__)
