// Permutation tests timed on the blocks of the side-by-side comparison
// (run.sh) or, without arguments, as Google Benchmark cases.
//
//   bench_pls_permutations run BLOCK1.qmt BLOCK2.qmt K PERMS [straightforward] [THREADS]
//
// reads the two blocks, prepares them as the PLS command does (see
// bench_blocks.h), times the permutation tests with a fresh generator and
// prints the time and the three tables of observed values and counts in the
// form the baseline script prints them.

#include "model/ezel_exception.h"
#include "model/progress.h"
#include "pls/bench_blocks.h"
#include "pls/permutation_tests.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::bench;

namespace {

void PrintRows(const char* name, const std::vector<PermutationRow>& rows)
{
    std::printf("%s", name);
    for (std::size_t l = 0; l < rows.size(); ++l)
        std::printf("%s%.6f:%d", l ? " " : " ", rows[l].observed, rows[l].count);
    std::printf("\n");
}

int RunComparison(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s run BLOCK1 BLOCK2 K PERMS [straightforward] [THREADS]\n", argv[0]);
        return 2;
    }
    const auto variables = ReadBlock(argv[2]);
    const auto warps = ReadBlock(argv[3]);
    const int k = std::stoi(argv[4]);
    const int perms = std::stoi(argv[5]);
    PermutationOptions options;
    for (int a = 6; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "straightforward")
            options.route = PermutationOptions::Route::Straightforward;
        else
            options.threads = std::stoi(arg);
    }
    const Prepared b = Prepare(*variables, *warps, k);
    RandomGenerator generator(0);
    const auto start = std::chrono::steady_clock::now();
    const PermutationResult r = PermutationTests({*b.block1, *b.block2, *b.all, b.p, b.q, b.nLarger}, b.nDims, perms,
                                                 generator, NoProgress(), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("korvane n=%d p=%d q=%d k=%d perms=%d seconds=%.4f\n", b.block1->nRows(), b.p, b.q, b.nDims, perms,
                seconds);
    PrintRows("proportion", r.proportions);
    PrintRows("cumulative", r.cumulative);
    PrintRows("correlation", r.correlations);
    return 0;
}

// --- Google Benchmark cases on synthetic blocks of the comparison's shapes ---

void BM_Permutations(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int p = static_cast<int>(state.range(1));
    const int q = static_cast<int>(state.range(2));
    const bool straightforward = state.range(3) == 0;
    const int threads = static_cast<int>(state.range(4));
    std::mt19937_64 rng(7);
    const auto variables = Synthetic(rng, n, p);
    const auto warps = Synthetic(rng, n, q);
    const Prepared b = Prepare(*variables, *warps, 3);
    PermutationOptions options;
    options.route = straightforward ? PermutationOptions::Route::Straightforward : PermutationOptions::Route::Fast;
    options.threads = threads;
    const int perms = 199;
    for (auto _ : state) {
        RandomGenerator generator(0);
        benchmark::DoNotOptimize(PermutationTests({*b.block1, *b.block2, *b.all, b.p, b.q, b.nLarger}, b.nDims, perms,
                                                  generator, NoProgress(), options));
    }
    state.counters["perms/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * (perms + 1),
                                                   benchmark::Counter::kIsRate);
}

// Arguments: n, p, q, route (1 fast, 0 straightforward), threads.
BENCHMARK(BM_Permutations)
    ->ArgNames({"n", "p", "q", "fast", "threads"})
    ->Args({100, 5, 40, 1, 1})
    ->Args({100, 5, 40, 1, 2})
    ->Args({100, 5, 40, 0, 1})
    ->Args({200, 10, 116, 1, 1})
    ->Args({200, 10, 116, 1, 2})
    ->Args({500, 20, 196, 1, 1})
    ->Args({500, 20, 196, 1, 2})
    ->Args({40, 8, 400, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) { return BenchMain(argc, argv, RunComparison); }
