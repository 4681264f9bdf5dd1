/*
 * Supplies the benchmark programs with their input and their entry point. Two matrices, read by
 * ReadBlock or drawn by Synthetic, go through Prepare, which returns the blocks, their sizes and
 * the covariance matrix together. Bad input is thrown as an exception, which BenchMain turns into
 * exit code 1 in its "run" mode.
 */
#include "pls/bench_blocks.h"

#include "model/ezel_exception.h"
#include "model/progress.h"
#include "pls/block_statistics.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <fstream>
#include <sstream>
#include <vector>

namespace korvane::bench {

std::unique_ptr<Tmatrix> ReadBlock(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw EzelException("cannot open " + path);
    std::string line, values;
    std::vector<std::string> header;
    while (std::getline(in, line)) {
        // Counting the carriage return as blank lets an empty line of a CRLF file be skipped too.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '"' || line[first] == '\'')
            continue;
        if (header.empty()) {
            std::istringstream h(line);
            for (std::string t; h >> t;)
                header.push_back(t);
        } else {
            // The added blank keeps the last number of one line apart from the first of the next,
            // so rows may wrap anywhere.
            values += line;
            values += ' ';
        }
    }
    if (header.size() < 3)
        throw EzelException("no matrix header in " + path);
    const int rows = std::stoi(header[1]);
    const int cols = std::stoi(header[2]);
    auto m = std::make_unique<Tmatrix>(path, Tkind::Rectangular, rows, cols);
    std::istringstream v(values);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            double x;
            if (!(v >> x))
                throw EzelException("too few values in " + path);
            m->Putij(i, j, x);
        }
    return m;
}

std::unique_ptr<Tmatrix> Synthetic(std::mt19937_64& rng, int n, int cols)
{
    auto m = std::make_unique<Tmatrix>("synthetic", Tkind::Rectangular, n, cols);
    // The top 53 bits times 2^-52 lie in [0, 2): 0 gives -1 and 2^52 gives 0. Filling by column
    // fixes which draw lands where for a given seed.
    for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= n; ++i)
            m->Putij(i, j, static_cast<double>(rng() >> 11) * 0x1.0p-52 - 1.0);
    return m;
}

Prepared Prepare(const Tmatrix& variables, const Tmatrix& warps, int k)
{
    Prepared b;
    const PlsOptions options; // Var/Shape, the variables standardised
    BlockPreparation prepared = PrepareBlocks({variables, warps, variables.nRows(), k}, options);
    b.block1 = std::move(prepared.Block1);
    b.block2 = std::move(prepared.Block2);
    b.standardize1 = prepared.standardize.block1;
    b.standardize2 = prepared.standardize.block2;
    b.nLarger = prepared.nLargerBlock;
    b.nSmaller = prepared.nSmallerBlock;
    b.nDims = prepared.nDims;
    b.p = prepared.p;
    b.q = prepared.q;
    // The matrices were moved out above, so they are read through b from here on.
    BlockStatisticsOut stats = BlockStatistics(*b.block1, *b.block2, prepared.standardize, options, NoProgress());
    b.all = std::move(stats.AllCovariances);
    return b;
}

int BenchMain(int argc, char** argv, int (*comparison)(int argc, char** argv))
{
    // Tested before the library parses the arguments; the comparison receives them unchanged, its
    // own starting at argv[2].
    if (argc > 1 && std::string(argv[1]) == "run") {
        try {
            return comparison(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace korvane::bench
