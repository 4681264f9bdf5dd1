#pragma once
// The blocks of the PLS benchmarks: the matrix files the baseline scripts
// write, or synthetic ones, prepared as the PLS command prepares them with
// "Standarize variables" on and "Standardize partial warps" off (block 1
// centred and standardised, block 2 taken as it is).

#include "model/matrix.h"

#include <memory>
#include <random>
#include <string>

namespace korvane::bench {

// Comment lines starting with a quote, a header "type rows cols ...", then
// the values row by row.
std::unique_ptr<Tmatrix> ReadBlock(const std::string& path);

// n x cols values uniform in [-1, 1).
std::unique_ptr<Tmatrix> Synthetic(std::mt19937_64& rng, int n, int cols);

struct Prepared {
    std::unique_ptr<Tmatrix> block1, block2, all;
    bool standardize1 = false, standardize2 = false;
    int p = 0, q = 0, nLarger = 0, nSmaller = 0, nDims = 0;
};

Prepared Prepare(const Tmatrix& variables, const Tmatrix& warps, int k);

// The program's main: "run ..." runs the side-by-side comparison (its
// failure printed), anything else the registered Google Benchmark cases.
int BenchMain(int argc, char** argv, int (*comparison)(int argc, char** argv));

} // namespace korvane::bench
