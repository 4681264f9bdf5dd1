#pragma once
// Blocks of one configuration: the covariation of two or more subsets of the
// landmarks of one structure (modules such as the face and the braincase)
// after ONE superimposition of the whole configuration.
//
// The variables of a block are the tangent coordinates of its landmarks (x
// and y of each, labelled "x3", "y3" by landmark number), each block centred
// on its own means: the tangent coordinates of a part of the configuration
// do not have mean 0, as partial-warp scores do. Covariances have divisor
// n - 1; nothing is standardised. Partial warps of a block's own spline
// could not carry the block's position, size and orientation relative to the
// rest of the configuration, which is what the joint fit gives.
//
// Two blocks get the whole two-block PLS account; more than two get the
// r-PLS (the correlation of the first pair of scores) of every pair of
// blocks and their mean as the overall statistic, plus the whole account of
// one chosen pair.
//
// The permutation test with a re-fit permutes, in each round, the aligned
// coordinates (before the tangent projection) of every block but block 1
// among the specimens, each block with its own permutation drawn from the
// one generator in block order (landmarks in no block stay with their
// specimen), reassembles the configurations and superimposes them again with
// the same options: the joint fit itself makes the blocks covary, and only a
// re-fit carries that share into the null distribution. Without the re-fit
// the rows of the common superimposition's block coordinates are permuted.

#include "model/dataset.h"
#include "model/matrix.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "pls/extended_statistics.h"
#include "pls/ordination.h"
#include "pls/permutation_tests.h"
#include "pls/pls_result.h"
#include "pls/random_generator.h"
#include "shape/procrustes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Block k (1-based) at index k - 1: its landmark numbers (1-based), ascending.
using LandmarkBlocks = std::vector<std::vector<int>>;

// The superimposition of the whole configuration, and the aligned
// specimens before their tangent projection (what the re-fit test permutes).
struct JointSuperimposition {
    Superimposition superimposition; // the aligned specimens projected as the options say
    std::unique_ptr<TdataList> unprojected;
};

// One superimposition of a copy of `data` (the data are not changed). The
// aligned specimens are the same bits as ComputeConsensus with `options`
// gives. Stops as ComputeConsensus does.
JointSuperimposition SuperimposeJointly(const TdataList& data, const ConsensusOptions& options, Progress& progress);

// The tangent coordinates of `landmarks` (n x 2m, columns x and y of each
// landmark, labelled "x3", "y3"), not centred. 2-D data only.
std::unique_ptr<Tmatrix> BlockCoordinates(const TdataList& aligned, const std::vector<int>& landmarks);

// Centres every column of `block` on its mean. A column that does not vary
// raises EzelException "Coordinate x3 of block 2 does not vary".
void CenterBlock(Tmatrix& block, int blockNumber);

// The summary of each block's columns before centring, as the report lists it.
struct WithinBlockSummary {
    std::vector<ColumnSummary> columns;
    double sumOfVariances = 0.0;
};

// The two-block PLS of two centred blocks by the program's PLS stages (the
// same numbers as the Shape/Shape analysis of the same columns); nDims 0 for
// as many dimensions as the blocks allow (min(p, q, n - 1)).
PlsResult BlockPairPLS(const Tmatrix& centred1, const Tmatrix& centred2, int nDims, bool detailedListing,
                       Progress& progress);

// The RV coefficient of two centred blocks from their PLS:
// trace(C C') / sqrt(trace(R11^2) trace(R22^2)).
double RVCoefficient(const PlsResult& pls);

struct PairStatistic {
    int i = 0, j = 0; // 1-based block numbers, i < j
    double rpls = 0.0, rv = 0.0;
};

struct WithinOptions {
    ConsensusOptions consensus;
    int nDims = 0;            // 0: as many as the blocks allow
    int pair1 = 1, pair2 = 2; // the pair of the full account (1-based)
    bool detailedListing = false;
    // Groups removed (nGroups > 0; per specimen its group, 0-based): every
    // block is centred on its group means (at most n - k dimensions) and the
    // permutations stay within the groups.
    std::vector<int> groupOf;
    int nGroups = 0;
};

// The observed analysis.
struct WithinAnalysis {
    JointSuperimposition joint;
    LandmarkBlocks blocks;
    int pair1 = 1, pair2 = 2;
    std::vector<WithinBlockSummary> summaries; // of the two blocks of the pair
    PlsResult pls;                             // the pair's full account
    std::vector<PairStatistic> pairwise;       // every pair, in the order (1,2), (1,3), ..., (2,3), ...
    double meanRpls = 0.0;
};

// Checks the blocks against nLandmarks (at least two blocks of two
// landmarks, landmarks in range, none in two blocks) and the pair; raises
// EzelException otherwise.
void CheckBlocks(const LandmarkBlocks& blocks, int nLandmarks, int pair1, int pair2);

WithinAnalysis AnalyseWithin(const TdataList& data, const LandmarkBlocks& blocks, const WithinOptions& options,
                             Progress& progress);
// The same analysis of a joint superimposition computed before by
// SuperimposeJointly with options.consensus (taken over, not computed again):
// the window's Consensus command superimposes, its PLS command analyses.
WithinAnalysis AnalyseWithin(JointSuperimposition joint, const LandmarkBlocks& blocks, const WithinOptions& options,
                             Progress& progress);
// A copy of a joint superimposition, the same bits.
JointSuperimposition CopyOf(const JointSuperimposition& joint);

// The heading of the analysis with the superimposition's scaling and
// projection, written before it is computed; with nGroups > 0 it says that
// every block is centred on the means of the groups of column groupColumn.
void ReportWithinHeading(const ConsensusOptions& options, const AddProc& report, int nGroups = 0,
                         const std::string& groupColumn = {});
// The report sections of the analysis: the superimposition, the blocks, the
// block statistics, the PLS of the pair and, with more than two blocks, the
// pairwise table. It is ReportConsensus of the joint superimposition followed
// by ReportWithinBlocks.
void ReportWithinAnalysis(const WithinAnalysis& analysis, const WithinOptions& options, const AddProc& report);
void ReportWithinBlocks(const WithinAnalysis& analysis, const WithinOptions& options, const AddProc& report);
// The heading of the permutation test, written before it runs.
void ReportWithinTestHeading(const AddProc& report, bool withinGroups = false);

// --- the permutation test ------------------------------------------------------------

struct WithinTestOptions {
    bool refit = true;
    int nPerms = 999;
    int threads = 0; // 0: every core; the results do not depend on it
};

struct PairTest {
    PairStatistic observed;
    int count = 0;   // rounds whose r-PLS reaches the observed one, the observed round included
    double p = 0.0;  // count / (nPerms + 1)
    double z = 0.0;  // Box-Cox effect size
    std::uint32_t seedBefore = 0; // the generator's state as the pair's test began
};

struct WithinPermutationResult {
    bool refit = true;
    int nPerms = 0;
    // The per-axis tables of the chosen pair, and the RV's count.
    PermutationResult axes;
    // The RV coefficient of every round of axes.kept, the observed first: a
    // re-fit changes the blocks' own covariances too, so each round has its own.
    std::vector<double> rvValues;
    int rvCount = 0;
    double rvP = 0.0;
    // More than two blocks: each pair's own test and the mean's.
    std::vector<PairTest> pairs;
    int meanCount = 0;
    double meanP = 0.0, meanZ = 0.0;
    bool complete = false;
};

// Draws from `generator` in this order: the chosen pair's (or, with two
// blocks, the only) test of every block but block 1 against block 1 ...
// Precisely: with two blocks one test; with K > 2 first each pair's own test
// in the order of `pairwise` (block j permuted against block i), then the
// joint test of every block but block 1 for the mean r-PLS; the per-axis
// tables of the chosen pair come from its own test. A cancel raises
// OperationCanceled and leaves the caller's generator untouched (the test
// draws from a copy that is written back only at the end).
WithinPermutationResult WithinPermutationTest(const WithinAnalysis& analysis, const WithinOptions& options,
                                              const WithinTestOptions& test, RandomGenerator& generator,
                                              Progress& progress);

void ReportWithinPermutationTest(const WithinPermutationResult& result, const WithinAnalysis& analysis,
                                 const AddProc& report);

// The strength of integration of the chosen pair compared between groups
// (pls/group_comparison.h gives the statistics): each group's r-PLS of its
// rows of the common superimposition, each block centred on the group's
// means; a round permutes only the group's rows of the pair's second block
// and, with a re-fit, superimposes all specimens together again and takes
// the group's rows. The groups' tests draw from `generator` in group order.
// A group that cannot be analysed (fewer than 3 specimens, a coordinate that
// does not vary in it) raises EzelException naming it unless skipRefused.
struct GroupComparison;
GroupComparison CompareGroupsWithin(const WithinAnalysis& analysis, const WithinOptions& options,
                                    const WithinTestOptions& test, const std::vector<int>& groupOf,
                                    const std::vector<std::string>& names, bool skipRefused,
                                    RandomGenerator& generator, Progress& progress);
// --- extended statistics ---------------------------------------------------------------

// The extended statistics of the pair of the full account: the RV
// coefficient, the figures of the permutation test `test` (null: none ran),
// and a bootstrap in which every resample of the specimens is superimposed
// again as a whole with the analysis's options -- the joint fit belongs to
// what a resample varies -- before its blocks are taken, centred and
// evaluated as the bootstrap of the other modes evaluates its resamples.
// The resamples come from the bootstrap's own generator, in order; the
// results do not depend on the threads. Nothing when cancelled.
std::optional<ExtendedStatistics> WithinExtendedStatistics(const WithinAnalysis& analysis,
                                                           const WithinOptions& options,
                                                           const WithinPermutationResult* test,
                                                           const BootstrapOptions& bootstrap, Progress& progress);

// The report section, in the words of blocks of one configuration.
std::vector<std::string> WithinExtendedReport(const ExtendedStatistics& stats, const WithinAnalysis& analysis);

// --- predictions ---------------------------------------------------------------------

// The block of every landmark (index l - 1 for landmark l; 0: in no block).
std::vector<int> LandmarkBlockNumbers(const LandmarkBlocks& blocks, int nLandmarks);

// The scores and vectors of the pair as the ordination reads them: block 1
// is the pair's first block, block 2 its second; neither has the items of a
// shape block (a block is no configuration of its own). Points into
// `analysis`, which must outlive it.
OrdinationData WithinOrdinationData(const WithinAnalysis& analysis);

// The whole configuration at a position of the ordination: the consensus,
// every landmark of the pair's first block moved by that block's vectors at
// pos1, every landmark of the second by its vectors at pos2 (rows x and y
// of each landmark, as the block's columns; the y dimension's term left out
// when xVect = yVect), the other landmarks where the consensus has them.
// These are tangent coordinates: nothing is fitted again, so landmarks in
// no block stay exactly where they are.
std::unique_ptr<Txy> PredictWithinConfiguration(const TSpecimen& consensus, const std::vector<int>& landmarks1,
                                                const Tmatrix& vectors1, Tcoords pos1,
                                                const std::vector<int>& landmarks2, const Tmatrix& vectors2,
                                                Tcoords pos2, int xVect, int yVect);

// The prediction of the analysis with the second block of the pair at pos2
// on dimensions (xVect, yVect) and the first at the position carried across
// (CarryToBlock1), its deformation from the consensus `magnify` times.
// Raises EzelException for a dimension outside 1..nDims.
std::unique_ptr<Txy> PredictWithin(const WithinAnalysis& analysis, Tcoords pos2, int xVect, int yVect,
                                   double magnify = 1.0);

} // namespace korvane
