// Times the re-fit permutation test of two blocks of one configuration on
// the data within_baseline.py generates (a text file: n and the number of
// landmarks, then x y of every landmark of every specimen), and prints the
// observed r-PLS, the count and the seconds of the test.
//
//   bench_within_refit DATA ROUNDS [THREADS]
#include "model/progress.h"
#include "pls/within_configuration.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: bench_within_refit DATA ROUNDS [THREADS]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    int n = 0, nLM = 0;
    in >> n >> nLM;
    TdataList data;
    for (int s = 1; s <= n; ++s) {
        auto specimen = std::make_unique<TSpecimen>(nLM, 2);
        for (int l = 1; l <= nLM; ++l) {
            double x = 0, y = 0;
            in >> x >> y;
            specimen->putXY3(l, 1, x);
            specimen->putXY3(l, 2, y);
        }
        specimen->Centroids();
        data.Add(std::move(specimen));
    }
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    LandmarkBlocks blocks(2);
    for (int l = 1; l <= nLM; ++l)
        blocks[l <= nLM / 2 ? 0 : 1].push_back(l);
    WithinOptions options;
    const int rounds = std::atoi(argv[2]);
    const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
    const auto t0 = std::chrono::steady_clock::now();
    const WithinAnalysis a = AnalyseWithin(data, blocks, options, NoProgress());
    RandomGenerator generator(0);
    const WithinPermutationResult r =
        WithinPermutationTest(a, options, {true, rounds, threads}, generator, NoProgress());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("rpls %.12f count %d seconds %.3f\n", a.pairwise[0].rpls, r.pairs[0].count, seconds);
    return 0;
}
