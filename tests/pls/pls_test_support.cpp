/*
 * Draws seeded random blocks for the PLS tests and runs the preparation steps on them, up to the
 * point where a decomposition can start. RandomBlock is the building unit: CorrelatedBlocks
 * multiplies random scores by random loadings and adds scaled noise. Prepare chains PrepareOnly
 * and RunStatistics in that order, because the statistics read the blocks and flags the first one
 * stores. The generator is passed by reference through the draws, so the order of calls decides
 * the values.
 */
#include "common/test_support.h"
#include "pls_test_support.h"

#include "model/numfmt.h"
#include "model/stage.h"

#include <algorithm>
#include <cstdlib>

namespace korvane::test {

std::uint64_t PlsTestSeed() { return TestSeedOr(20240611u); }

std::string SeedNote() { return SeedNoteFor(PlsTestSeed()); }

double Uniform(std::mt19937_64& rng)
{
    // The shift keeps the top 53 bits, which a double holds exactly. Times 2^-52 that lies in [0,
    // 2), and subtracting 1 gives [-1, 1): a raw 0 becomes -1, the largest value 1 - 2^-52.
    return static_cast<double>(rng() >> 11) * 0x1.0p-52 - 1.0;
}

std::unique_ptr<Tmatrix> RandomBlock(std::mt19937_64& rng, int n, int cols, const std::string& prefix)
{
    auto m = std::make_unique<Tmatrix>("random block", Tkind::Rectangular, n, cols);
    m->ColLabs = std::make_unique<LabelList>();
    // Draws go column by column; swapping the loops would give other values for the same seed.
    for (int j = 1; j <= cols; ++j) {
        m->ColLabs->push_back(prefix + std::to_string(j));
        for (int i = 1; i <= n; ++i)
            m->Putij(i, j, Uniform(rng));
    }
    return m;
}

BlockPair CorrelatedBlocks(std::mt19937_64& rng, int n, int p, int q, int latent, double noise)
{
    auto scores = RandomBlock(rng, n, latent, "L");
    auto mix = [&](int cols, const std::string& prefix) {
        auto load = RandomBlock(rng, latent, cols, "w");
        auto block = RandomBlock(rng, n, cols, prefix);
        for (int j = 1; j <= cols; ++j)
            for (int i = 1; i <= n; ++i) {
                double v = noise * block->Getij(i, j);
                for (int l = 1; l <= latent; ++l)
                    v += scores->Getij(i, l) * load->Getij(l, j);
                block->Putij(i, j, v);
            }
        return block;
    };
    // A braced list is evaluated left to right, so block 1 takes its draws before block 2. Both
    // calls read the same scores, which is what the blocks share.
    BlockPair pair{mix(p, "v"), mix(q, "PW")};
    for (int j = 1; j <= q; ++j) {
        double mean = 0.0;
        for (int i = 1; i <= n; ++i)
            mean += pair.block2->Getij(i, j);
        mean /= n;
        for (int i = 1; i <= n; ++i)
            pair.block2->Putij(i, j, pair.block2->Getij(i, j) - mean);
    }
    return pair;
}

PreparedBlocks PrepareOnly(const Tmatrix& source1, const Tmatrix& source2, int nDims, bool standardizeVariables,
                           bool standardizePartialWarps, bool shapeShape)
{
    PlsOptions options;
    options.mode = shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape;
    options.standardizeVariables = standardizeVariables;
    options.standardizePartialWarps = standardizePartialWarps;
    BlockPreparation prepared = PrepareBlocks({source1, source2, source1.nRows(), nDims}, options);
    PreparedBlocks b;
    b.Block1 = std::move(prepared.Block1);
    b.Block2 = std::move(prepared.Block2);
    b.standardize1 = prepared.standardize.block1;
    b.standardize2 = prepared.standardize.block2;
    b.p = prepared.p;
    b.q = prepared.q;
    b.nLargerBlock = prepared.nLargerBlock;
    b.nSmallerBlock = prepared.nSmallerBlock;
    b.nDims = prepared.nDims;
    return b;
}

void RunStatistics(PreparedBlocks& b, bool shapeShape, bool detailedListing, const AddProc& report,
                   Progress& progress)
{
    PlsOptions options;
    options.mode = shapeShape ? TAnalysisMode::ShapeShape : TAnalysisMode::VarShape;
    options.detailedListing = detailedListing;
    b.stats = RunReported<BlockStatisticsOut>(
        [&] { return BlockStatistics(*b.Block1, *b.Block2, {b.standardize1, b.standardize2}, options, progress); },
        [&](const BlockStatisticsOut& v) { ReportBlockStatistics(v, options, report); });
    // The move leaves b.stats.AllCovariances null; later steps take the matrix from
    // b.AllCovariances.
    b.AllCovariances = std::move(b.stats.AllCovariances);
}

PreparedBlocks Prepare(const Tmatrix& source1, const Tmatrix& source2, int nDims, bool standardizeVariables,
                       bool standardizePartialWarps, bool shapeShape)
{
    PreparedBlocks b = PrepareOnly(source1, source2, nDims, standardizeVariables, standardizePartialWarps, shapeShape);
    RunStatistics(b, shapeShape);
    return b;
}

void ExpectGaugeRanToHundred(const RecordingProgress& progress)
{
    // A failed ASSERT returns from this helper only, before front() and back() touch an empty
    // gauge; the calling test carries on.
    ASSERT_FALSE(progress.gauge.empty());
    EXPECT_EQ(progress.gauge.front(), 0);
    EXPECT_EQ(progress.gauge.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.gauge.begin(), progress.gauge.end()));
    EXPECT_EQ(progress.shows, 1);
    EXPECT_EQ(progress.hides, 1);
    EXPECT_EQ(progress.busy, 0);
}

} // namespace korvane::test
