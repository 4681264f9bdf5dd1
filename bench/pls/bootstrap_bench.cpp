// The bootstrap timed on the blocks of the side-by-side comparison
// (run.sh) or, without arguments, as Google Benchmark cases.
//
//   bench_pls_bootstrap run BLOCK1.qmt BLOCK2.qmt K REPLICATES [THREADS]
//
// reads the two blocks, prepares them as the PLS command does (see
// bench_blocks.h), times the bootstrap with its fixed seed and prints the
// time and the percentile limits in the form the baseline script prints them.

#include "model/progress.h"
#include "pls/bench_blocks.h"
#include "pls/extended_statistics.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

void PrintLimits(const char* name, const std::vector<BootstrapStatistic>& rows)
{
    std::printf("%s", name);
    for (const BootstrapStatistic& s : rows)
        std::printf(" %.6f:%.6f", s.limits.lower, s.limits.upper);
    std::printf("\n");
}

int RunComparison(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s run BLOCK1 BLOCK2 K REPLICATES [THREADS]\n", argv[0]);
        return 2;
    }
    const auto variables = ReadBlock(argv[2]);
    const auto warps = ReadBlock(argv[3]);
    const Prepared b = Prepare(*variables, *warps, std::stoi(argv[4]));
    BootstrapOptions options;
    options.replicates = std::stoi(argv[5]);
    if (argc > 6)
        options.threads = std::stoi(argv[6]);
    const auto start = std::chrono::steady_clock::now();
    const auto r = Bootstrap({*b.block1, *b.block2, b.standardize1, b.standardize2, b.nDims}, options, NoProgress());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("korvane n=%d p=%d q=%d k=%d replicates=%d redrawn=%d seconds=%.4f\n", b.block1->nRows(), b.p, b.q,
                b.nDims, r->replicates, r->redrawn, seconds);
    PrintLimits("singular", r->singularValues);
    PrintLimits("percent", r->percentCovariance);
    PrintLimits("correlation", r->correlations);
    PrintLimits("rv", {r->rv});
    return 0;
}

void BM_Bootstrap(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int p = static_cast<int>(state.range(1));
    const int q = static_cast<int>(state.range(2));
    std::mt19937_64 rng(7);
    const auto variables = Synthetic(rng, n, p);
    const auto warps = Synthetic(rng, n, q);
    const Prepared b = Prepare(*variables, *warps, 3);
    BootstrapOptions options;
    options.replicates = 199;
    options.threads = static_cast<int>(state.range(3));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Bootstrap({*b.block1, *b.block2, b.standardize1, b.standardize2, b.nDims}, options, NoProgress()));
    state.counters["replicates/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * options.replicates, benchmark::Counter::kIsRate);
}

// Arguments: n, p, q, threads.
BENCHMARK(BM_Bootstrap)
    ->ArgNames({"n", "p", "q", "threads"})
    ->Args({100, 5, 40, 1})
    ->Args({200, 10, 116, 1})
    ->Args({500, 20, 196, 1})
    ->Args({500, 20, 196, 2})
    ->Args({40, 8, 400, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) { return BenchMain(argc, argv, RunComparison); }
