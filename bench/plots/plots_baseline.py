#!/usr/bin/env python3
"""The two plots of bench_plots drawn with matplotlib's Agg backend, as users
write such figures today: the consensus plot (100 hollow consensus circles and
100,000 dashed arrows with two-barbed heads, in a LineCollection each) and the
correlation plot (10,000 hollow circles with axes through the origin and
ticks), both 1,200 x 900 pixels, anti-aliased.

The data come from the same splitmix64 generator as plots_bench.cpp. Each
repetition builds the figure and draws it (fig.canvas.draw()); saving the file
is not timed. Prints the median times:

  plots_baseline.py [--reps N] [--write FOLDER]
"""
import argparse
import math
import statistics
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

WIDTH, HEIGHT, MARGIN = 1200, 900, 15
SPECIMENS, LANDMARKS, POINTS = 1000, 100, 10000
MASK = (1 << 64) - 1


class Generator:
    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        return (z >> 11) * (1.0 / 9007199254740992.0)

    def normal(self):
        return (self.uniform() + self.uniform() + self.uniform() + self.uniform() - 2.0) * math.sqrt(3.0)


def consensus_data():
    g = Generator(1)
    t = 2 * np.pi * np.arange(LANDMARKS) / LANDMARKS
    cons = np.column_stack([0.15 * np.cos(t), 0.08 * np.sin(t) + 0.02 * np.sin(3 * t)])
    specimens = np.empty((SPECIMENS, LANDMARKS, 2))
    for s in range(SPECIMENS):
        for k in range(LANDMARKS):
            specimens[s, k, 0] = cons[k, 0] + 0.006 * g.normal()
            specimens[s, k, 1] = cons[k, 1] + 0.006 * g.normal()
    return cons, specimens


def correlation_data():
    g = Generator(2)
    x = np.empty(POINTS)
    y = np.empty(POINTS)
    for i in range(POINTS):
        x[i] = 0.05 * g.normal()
        y[i] = 8 * x[i] + 0.2 * g.normal()
    return x, y


def plot_axes(fig, xmin, xmax, ymin, ymax, equal):
    ax = fig.add_axes([MARGIN / WIDTH, MARGIN / HEIGHT, 1 - 2 * MARGIN / WIDTH, 1 - 2 * MARGIN / HEIGHT])
    ax.set_xlim(xmin, xmax)
    ax.set_ylim(ymin, ymax)
    if equal:
        ax.set_aspect("equal", adjustable="box", anchor="NW")
    return ax


def consensus_figure(cons, specimens):
    pts = specimens.reshape(-1, 2)
    every = np.vstack([cons, pts])
    xmin, ymin = every.min(axis=0)
    xmax, ymax = every.max(axis=0)
    fig = plt.figure(figsize=(WIDTH / 100, HEIGHT / 100), dpi=100)
    ax = plot_axes(fig, xmin, xmax, ymin, ymax, True)
    ax.set_axis_off()
    # One scale for both axes, as the plot's: pixels per data unit.
    scale = min((WIDTH - 2 * MARGIN) / (xmax - xmin), (HEIGHT - 2 * MARGIN) / (ymax - ymin))
    start = np.broadcast_to(cons, specimens.shape).reshape(-1, 2)
    shafts = np.stack([start, pts], axis=1)
    ax.add_collection(LineCollection(shafts, colors="green", linewidths=0.72, linestyles="--"))
    # Heads: 30 pixels at most, a quarter of the arrow, none at 3 pixels or less.
    d = pts - start
    length = np.hypot(d[:, 0], d[:, 1]) * scale
    head = np.minimum(30.0, length / 4)
    keep = head > 3
    theta = np.arctan2(d[keep, 1], d[keep, 0])
    L = (head[keep] / scale)[:, None]
    tip = pts[keep]
    left = tip + L * np.column_stack([np.cos(theta + np.pi + np.pi / 7), np.sin(theta + np.pi + np.pi / 7)])
    right = tip + L * np.column_stack([np.cos(theta + np.pi - np.pi / 7), np.sin(theta + np.pi - np.pi / 7)])
    ax.add_collection(LineCollection(np.stack([left, tip, right], axis=1), colors="green", linewidths=0.72,
                                     linestyles="--"))
    # Circles of 3 pixels radius: a marker 6 pixels (4.32 points) across.
    ax.scatter(cons[:, 0], cons[:, 1], s=4.32 ** 2, facecolors="none", edgecolors="black", linewidths=0.72)
    fig.canvas.draw()
    return fig


def correlation_figure(x, y):
    fig = plt.figure(figsize=(WIDTH / 100, HEIGHT / 100), dpi=100)
    ax = plot_axes(fig, min(x.min(), 0), max(x.max(), 0), min(y.min(), 0), max(y.max(), 0), False)
    for side in ("top", "right"):
        ax.spines[side].set_visible(False)
    ax.spines["left"].set_position(("data", 0))
    ax.spines["bottom"].set_position(("data", 0))
    ax.scatter(x, y, s=4.32 ** 2, facecolors="none", edgecolors="black", linewidths=0.72)
    fig.canvas.draw()
    return fig


def median_seconds(reps, make):
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        plt.close(make())
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--write")
    args = ap.parse_args()
    cons, specimens = consensus_data()
    x, y = correlation_data()
    if args.write:
        consensus_figure(cons, specimens).savefig(args.write + "/matplotlib-consensus.png")
        correlation_figure(x, y).savefig(args.write + "/matplotlib-correlation.png")
        plt.close("all")
    print("consensus seconds=%.6f" % median_seconds(args.reps, lambda: consensus_figure(cons, specimens)))
    print("correlation seconds=%.6f" % median_seconds(args.reps, lambda: correlation_figure(x, y)))


if __name__ == "__main__":
    main()
