// Times of the two shape computations on large synthetic samples (times
// only; there is no target):
//   ComputeConsensus     1,000 specimens x 60 landmarks (full computation:
//                        orthogonal projection, unit size, align reference)
//   ComputePartialWarps  100 landmarks x 1,000 specimens, per uniform method
// The specimens are random similarities of one random shape with every
// landmark jittered, so that the superimposition needs a few passes.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF -DKORVANE_GUI=OFF
//   cmake --build build-bench -j2 --target bench_shape && build-bench/bench/shape/bench_shape
#include "shape/partial_warps.h"
#include "shape/procrustes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace korvane;

std::unique_ptr<TdataList> Sample(int nSpecimens, int nLM, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), angle(-3.14159, 3.14159), scale(0.5, 2.0);
    std::normal_distribution<double> noise(0.0, 0.03);
    std::vector<Tcoords> base(static_cast<std::size_t>(nLM));
    for (auto& p : base)
        p = Tcoords{u(rng), u(rng)};
    auto data = std::make_unique<TdataList>();
    for (int k = 0; k < nSpecimens; ++k) {
        const double a = angle(rng), s = scale(rng), tx = u(rng), ty = u(rng);
        auto specimen = std::make_unique<TSpecimen>(nLM, 2);
        for (int i = 1; i <= nLM; ++i) {
            const double x = base[static_cast<std::size_t>(i - 1)].x + noise(rng);
            const double y = base[static_cast<std::size_t>(i - 1)].y + noise(rng);
            specimen->PutXY(i, Tcoords{s * (std::cos(a) * x - std::sin(a) * y) + tx,
                                       s * (std::sin(a) * x + std::cos(a) * y) + ty});
        }
        data->Add(std::move(specimen));
    }
    return data;
}

void Consensus(benchmark::State& state)
{
    const auto source = Sample(1000, 60, 20250612u);
    std::vector<double> changes;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TdataList> data;
        source->CopyTo(data);
        state.ResumeTiming();
        Superimposition s = ComputeConsensus(*data, ConsensusOptions{}, NoProgress());
        changes = std::move(s.changes);
        benchmark::DoNotOptimize(s.aligned.get());
    }
    state.counters["passes"] = static_cast<double>(changes.size());
}
BENCHMARK(Consensus)->Unit(benchmark::kMillisecond);

void PartialWarps(benchmark::State& state)
{
    const auto method = static_cast<TUniformMethod>(state.range(0));
    auto data = Sample(1000, 100, 20250613u);
    const Superimposition s = ComputeConsensus(*data, ConsensusOptions{}, NoProgress());
    for (auto _ : state) {
        PartialWarpsResult result = ComputePartialWarps(*s.aligned, *s.consensus, {method, 0.0}, NoProgress());
        benchmark::DoNotOptimize(result.W.get());
    }
}
BENCHMARK(PartialWarps)
    ->ArgName("method")
    ->Arg(static_cast<int>(TUniformMethod::uni_none))
    ->Arg(static_cast<int>(TUniformMethod::uni_Affine))
    ->Arg(static_cast<int>(TUniformMethod::uni_Bookstein96))
    ->Arg(static_cast<int>(TUniformMethod::uni_complement))
    ->Arg(static_cast<int>(TUniformMethod::uni_regression))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
