#pragma once
// The state of one analysis: every input, intermediate matrix and result
// that the commands produce and the plot windows read.
//
// Block 1 is the variables (Var/Shape) or shape dataset 1 (Shape/Shape);
// block 2 is shape dataset 2, the only shape dataset in Var/Shape mode. In
// the mode of blocks of one configuration the landmark data are dataset 2
// and the first input is the partition of its landmarks into blocks. The
// inputs are owned here; each computed stage is one immutable value, held
// shared so that whatever draws it keeps it alive after it is replaced.

#include "io/partition.h"
#include "model/matrix.h"
#include "model/dataset.h"
#include "model/vectors.h"
#include "io/groupsfile.h"
#include "pls/group_comparison.h"
#include "pls/extended_statistics.h"
#include "pls/permutation_tests.h"
#include "pls/pls_options.h"
#include "pls/pls_result.h"
#include "pls/within_configuration.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape/uniform_method.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// How the analysis is to be computed: everything the Options menu, the mode
// buttons and the small dialogs set, and the command-line flags fill in one
// place. The menus show it; the computations read it and nothing else.
struct AnalysisOptions {
    TAnalysisMode mode = TAnalysisMode::VarShape;
    TScaleAlignedMethod scaling = TScaleAlignedMethod::UnitCentroidSize; // of the aligned specimens
    TProjectionMethod projection = TProjectionMethod::Orthogonal;         // onto the tangent space
    bool alignReference = true;
    bool flip180 = false;
    TUniformMethod uniformMethod = TUniformMethod::uni_Bookstein96;
    double alpha = 0.0;
    bool standardizeVariables = true;
    bool standardizeWarps = false;
    bool detailedListing = false;
    int dimensions = 0;    // 0: not chosen yet; the PLS sets the number it used
    int permutations = 99; // of the permutation tests
    // Variable numbers in use (1-based, any number; not capped).
    std::set<int> selectedVariables;
    // TPS files: each specimen's curve points follow its landmarks (applies
    // to the files read after it changes).
    bool curvesAsLandmarks = false;
    // Blocks of one configuration: the pair of blocks of the full account
    // (1-based, pair1 < pair2) and whether every permutation round is
    // superimposed again.
    int pair1 = 1, pair2 = 2;
    bool refit = true;
    // With groups read: both blocks are centred on their group means before
    // the PLS, and the permutations stay within the groups.
    bool withinGroups = false;
    // The shape blocks are replaced by their residuals from the regression
    // on log centroid size (pooled within the groups with withinGroups).
    bool sizeCorrect = false;

    bool ShapeShape() const { return mode == TAnalysisMode::ShapeShape; }
    bool Within() const { return mode == TAnalysisMode::Within; }
    bool IncludesUniform() const { return uniformMethod != TUniformMethod::uni_none; }
};

// One shape dataset as read and the stages computed from it alone: the
// superimposition and the thin-plate spline of its consensus with the
// partial warps. Both shape datasets hold the same items, so they are kept
// and cleared by the same code.
struct ShapeBlock {
    std::string FileName;
    int nLM = 0;    // landmarks of each specimen
    int nLinks = 0; // rows of Links (0 when none are read)

    std::unique_ptr<TdataList> Data;
    // Shared with the windows that draw them.
    std::shared_ptr<const Tmatrix> Links;

    // Each stage value is immutable and shared with whatever draws it; it is
    // present exactly while it is current.
    std::shared_ptr<const Superimposition> superimposition;
    std::shared_ptr<const PartialWarpsResult> warps;

    // Columns of W: partial warps and uniform components (0 without warps).
    int nPW() const { return warps ? warps->W->nCols() : 0; }
};

// The groups of the specimens of shape dataset 2, as read from a groups
// file, with the identifiers the rows were matched to (without the blanks at
// their ends), in data order.
struct GroupsInput {
    std::string fileName;
    SpecimenGroups groups;
    std::vector<std::string> ids;
};

// The stages in the order the analysis computes them; each is computed from
// the ones before it.
enum class Stage { Consensus, PartialWarps, PLS, PermutationTest, ExtendedStatistics };

struct AnalysisState {
    AnalysisOptions options;

    // --- counts (0 until known)
    int nSpecimens = 0, nVarsInFile = 0, nVars = 0;

    // --- file names (each shape dataset keeps its own)
    std::string VarFileName, LinksFileName, DataDirectory;

    // --- variables block (Var/Shape)
    std::unique_ptr<Tmatrix> AllVariables;
    // The working copy of the selected columns, shared with the windows that
    // draw it.
    std::shared_ptr<const Tmatrix> Variables;
    std::unique_ptr<LabelList> VarLabels;

    // --- shape datasets: 1 (Shape/Shape only) and 2
    ShapeBlock Shape1, Shape2;
    ShapeBlock& Shape(int dataset) { return dataset == 1 ? Shape1 : Shape2; }
    const ShapeBlock& Shape(int dataset) const { return dataset == 1 ? Shape1 : Shape2; }

    // --- blocks of one configuration
    std::string PartitionFileName;
    // The partition read (its blockOf covers the landmarks of dataset 2 once
    // both are read: the block of every landmark, 0 for none, as a display
    // colours them).
    std::shared_ptr<const LandmarkPartition> partition;
    // The superimposition of the whole configuration; Shape2.superimposition
    // shares its projected part, so the consensus plot and the saves read it
    // as they read any superimposition.
    std::shared_ptr<const JointSuperimposition> joint;
    // The analysis of the blocks (its PLS of the chosen pair is shared by
    // `pls`) and its last permutation test (its per-axis tables are shared
    // by `permutations`).
    std::shared_ptr<const WithinAnalysis> within;
    std::shared_ptr<const WithinPermutationResult> withinTest;
    // The partition fits the landmark data read.
    bool PartitionFits() const
    {
        return partition && Shape2.Data && static_cast<int>(partition->blockOf.size()) == Shape2.nLM;
    }

    // --- the results computed from both blocks
    std::shared_ptr<const PlsResult> pls;
    // The last permutation test of this PLS result (the report has the tables).
    std::shared_ptr<const PermutationResult> permutations;
    // The last Extended statistics of this PLS result and permutation test.
    std::shared_ptr<const ExtendedStatistics> extended;

    // --- groups of specimens: an input read with the data of dataset 2 (it
    // goes with them), and the comparison of the integration between the
    // groups of this PLS result.
    std::shared_ptr<const GroupsInput> groups;
    std::shared_ptr<const GroupComparison> groupComparison;
    // Whether the PLS command centres on group means / corrects for size.
    bool WithinGroups() const { return options.withinGroups && groups; }
    bool AdjustedBlocks() const { return WithinGroups() || options.sizeCorrect; }

    // --- which results match the data and options in force
    // A stage is current from the moment the command that computes it
    // succeeds until an input it was computed from changes (a dataset, the
    // mode, the variables or an option): then it is dropped together with
    // every stage after it. The superimposition and the partial warps are
    // current when every dataset of the mode has its value.
    // Blocks of one configuration have no partial warps: their PLS follows
    // the superimposition.
    bool ConsensusCurrent() const
    {
        if (options.Within())
            return Shape2.superimposition && joint;
        return Shape2.superimposition && (!options.ShapeShape() || Shape1.superimposition);
    }
    bool WarpsCurrent() const
    {
        if (options.Within())
            return ConsensusCurrent();
        return ConsensusCurrent() && Shape2.warps && (!options.ShapeShape() || Shape1.warps);
    }
    bool PLSCurrent() const { return WarpsCurrent() && pls && (!options.Within() || within); }

    // Drops `from` and every stage after it.
    void Drop(Stage from)
    {
        if (from <= Stage::Consensus)
            Shape1.superimposition.reset(), Shape2.superimposition.reset(), joint.reset();
        if (from <= Stage::PartialWarps)
            Shape1.warps.reset(), Shape2.warps.reset();
        if (from <= Stage::PLS)
            pls.reset(), within.reset(), groupComparison.reset();
        if (from <= Stage::PermutationTest)
            permutations.reset(), withinTest.reset();
        extended.reset();
    }
};

} // namespace korvane
