#!/usr/bin/env python3
"""The re-fit permutation test of two blocks of one configuration as a numpy
user writes it: generalised Procrustes analysis (unit centroid size, the
consensus turned to its principal axes before every pass, at most 16 passes,
stop below a change of 1e-7), orthogonal projection, each block centred, the
SVD of the cross-covariance; in every round block 2's aligned coordinates
are permuted among the specimens and the whole configuration is fitted again.

  within_baseline.py gen N NLM SEED FILE   writes the benchmark's data
  within_baseline.py run FILE ROUNDS       prints rpls, count and seconds
"""
import sys
import time
import numpy as np


def gpa(X):
    X = X - X.mean(axis=1, keepdims=True)
    X = X / np.sqrt((X ** 2).sum(axis=(1, 2)))[:, None, None]
    ref = X[0].copy()
    aligned = X.copy()
    for _ in range(16):
        u, s, vt = np.linalg.svd(ref, full_matrices=False)
        ref = ref @ vt.T
        # least-squares rotation of every specimen onto the reference
        m = np.einsum('nij,ik->njk', X, ref)
        u, s, vt = np.linalg.svd(m)
        d = np.sign(np.linalg.det(u @ vt))
        u[:, :, -1] *= d[:, None]
        R = u @ vt
        aligned = X @ R
        mean = aligned.mean(axis=0)
        mean /= np.sqrt((mean ** 2).sum())
        change = ((mean - ref) ** 2).sum()
        ref = mean
        if change < 1e-7:
            break
    c = ref.reshape(-1)
    flat = aligned.reshape(len(X), -1)
    flat = flat + np.outer(1 - flat @ c, c)
    return flat.reshape(aligned.shape), aligned


def rpls(T, half):
    b1 = T[:, :half].reshape(len(T), -1)
    b2 = T[:, half:].reshape(len(T), -1)
    b1 = b1 - b1.mean(0)
    b2 = b2 - b2.mean(0)
    u, s, vt = np.linalg.svd(b1.T @ b2 / (len(T) - 1), full_matrices=False)
    return abs(np.corrcoef(b1 @ u[:, 0], b2 @ vt[0])[0, 1])


def main():
    if sys.argv[1] == 'gen':
        n, nlm, seed = map(int, sys.argv[2:5])
        rng = np.random.default_rng(seed)
        t = 2 * np.pi * np.arange(nlm) / nlm
        mean = np.stack([np.cos(t) * (1 + 0.3 * np.cos(3 * t)), np.sin(t)], axis=1)
        latent = rng.standard_normal(n)
        X = mean[None] + 0.02 * rng.standard_normal((n, nlm, 2))
        X[:, :nlm // 4, 0] += 0.03 * latent[:, None]
        X[:, nlm // 2:nlm // 2 + nlm // 4, 1] += 0.03 * latent[:, None]
        with open(sys.argv[5], 'w') as f:
            f.write(f'{n} {nlm}\n')
            for s in X:
                f.write(' '.join(f'{v:.10f}' for v in s.reshape(-1)) + '\n')
        return
    with open(sys.argv[2]) as f:
        n, nlm = map(int, f.readline().split())
        X = np.array(f.read().split(), dtype=float).reshape(n, nlm, 2)
    rounds = int(sys.argv[3])
    t0 = time.perf_counter()
    half = nlm // 2
    T, A = gpa(X)
    observed = rpls(T, half)
    rng = np.random.default_rng(1)
    count = 1
    for _ in range(rounds):
        P = A.copy()
        P[:, half:] = A[rng.permutation(n), half:]
        T2, _ = gpa(P)
        count += rpls(T2, half) >= observed
    print(f'rpls {observed:.12f} count {count} seconds {time.perf_counter() - t0:.3f}')


main()
