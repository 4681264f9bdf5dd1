#pragma once
// Helpers of the PLS tests: seeded synthetic blocks with a known amount of
// shared structure, and the blocks prepared as the PLS command prepares them.
//
// The seed of every random case comes from KORVANE_TEST_SEED when it is set
// (decimal), otherwise from a fixed default; SeedNote() names it in failures.
// Values are made from the raw 64-bit output of std::mt19937_64 (whose
// sequence the standard fixes), never through the library's distributions,
// so the same seed gives the same blocks with every standard library.

#include "model/matrix.h"
#include "common/test_support.h"
#include "model/progress.h"
#include "pls/block_statistics.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace korvane::test {

std::uint64_t PlsTestSeed();
std::string SeedNote();

// Uniform in [-1, 1).
double Uniform(std::mt19937_64& rng);

// n x cols, labelled "<prefix>1", "<prefix>2", ...; values uniform in [-1, 1).
std::unique_ptr<Tmatrix> RandomBlock(std::mt19937_64& rng, int n, int cols, const std::string& prefix);

// A pair of blocks that share `latent` directions: block 1 (n x p) and block
// 2 (n x q) are random mixtures of the same latent scores plus noise of the
// given size. Block 2 is centred, like partial-warp scores.
struct BlockPair {
    std::unique_ptr<Tmatrix> block1, block2;
};
BlockPair CorrelatedBlocks(std::mt19937_64& rng, int n, int p, int q, int latent, double noise);

// The blocks after PrepareBlocks and BlockStatistics (Var/Shape mode unless
// shapeShape), with everything the later steps need.
struct PreparedBlocks {
    std::unique_ptr<Tmatrix> Block1, Block2, AllCovariances;
    BlockStatisticsOut stats;
    bool standardize1 = false, standardize2 = false;
    int p = 0, q = 0, nLargerBlock = 0, nSmallerBlock = 0, nDims = 0;
};
// Block preparation alone, as the PLS command starts it.
PreparedBlocks PrepareOnly(const Tmatrix& source1, const Tmatrix& source2, int nDims, bool standardizeVariables = true,
                           bool standardizePartialWarps = false, bool shapeShape = false);
// BlockStatistics on prepared blocks.
void RunStatistics(PreparedBlocks& b, bool shapeShape = false, bool detailedListing = false,
                   const AddProc& report = AddProc(), Progress& progress = NoProgress());
// Both, silently.
PreparedBlocks Prepare(const Tmatrix& source1, const Tmatrix& source2, int nDims, bool standardizeVariables = true,
                       bool standardizePartialWarps = false, bool shapeShape = false);

// The gauge of a finished run: shown and hidden once, from 0 up to 100
// without going back, the busy cursor restored.
void ExpectGaugeRanToHundred(const RecordingProgress& progress);

} // namespace korvane::test
