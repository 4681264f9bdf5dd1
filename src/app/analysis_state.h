#pragma once
// The state of one analysis: every input, intermediate matrix and result
// that the commands produce and the plot windows read.
//
// Block 1 is the variables (Var/Shape) or shape dataset 1 (Shape/Shape);
// block 2 is shape dataset 2, the only shape dataset in Var/Shape mode. Each
// object item is either absent (null) or owned here; whoever replaces an item
// releases the old one first (assigning a unique_ptr does exactly that).

#include "model/matrix.h"
#include "model/dataset.h"
#include "model/vectors.h"
#include "pls/extended_statistics.h"
#include "pls/permutation_tests.h"
#include "pls/pls_options.h"
#include "shape/procrustes.h"
#include "shape/uniform_method.h"

#include <array>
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

    bool ShapeShape() const { return mode == TAnalysisMode::ShapeShape; }
    bool IncludesUniform() const { return uniformMethod != TUniformMethod::uni_none; }
};

// One shape dataset as read and everything computed from it alone: the
// superimposition, the thin-plate spline of its consensus and the partial
// warps. Both shape datasets hold the same items, so they are kept and
// cleared by the same code.
struct ShapeBlock {
    std::string FileName;
    int nLM = 0;    // landmarks of each specimen
    int nPW = 0;    // columns of W: partial warps and uniform components
    int nLinks = 0; // rows of Links (0 when none are read)

    std::unique_ptr<TdataList> Data;
    std::unique_ptr<TSpecimen> Consensus;
    std::unique_ptr<TdataList> Aligned;
    // minimum x, maximum y, maximum x, minimum y of the aligned data
    std::array<double, 4> AlignedRange{};
    std::unique_ptr<Tmatrix> LMatrix, LInverse;
    std::unique_ptr<Tmatrix> PrincipalWarps;
    std::unique_ptr<TVect> BendingEnergies;
    std::unique_ptr<Tmatrix> W;
    std::unique_ptr<Tmatrix> UniformCoeffs;
    std::unique_ptr<TVect> PWStdDev;
    std::unique_ptr<Tmatrix> Links;
    // Change of each Procrustes pass of the last consensus computation.
    std::vector<double> GpaChanges;
};

struct AnalysisState {
    AnalysisOptions options;
    // Whether the last PLS standardised each block (block 1 only when it
    // holds the variables and they were to be standardised).
    bool StandardizeBlock1 = false;
    bool StandardizeBlock2 = false;

    // --- counts (0 until known)
    int nSpecimens = 0, nVarsInFile = 0, nVars = 0;
    int nAllCols = 0, nLargerBlock = 0, nSmallerBlock = 0;

    // --- file names (each shape dataset keeps its own)
    std::string VarFileName, LinksFileName, DataDirectory;

    // --- variables block (Var/Shape)
    std::unique_ptr<Tmatrix> AllVariables;
    std::unique_ptr<Tmatrix> Variables;
    std::unique_ptr<LabelList> VarLabels;

    // --- shape datasets: 1 (Shape/Shape only) and 2
    ShapeBlock Shape1, Shape2;
    ShapeBlock& Shape(int dataset) { return dataset == 1 ? Shape1 : Shape2; }
    const ShapeBlock& Shape(int dataset) const { return dataset == 1 ? Shape1 : Shape2; }

    // --- PLS results
    std::unique_ptr<Tmatrix> Block1, Block2;
    std::unique_ptr<TVect> VarMeans, VarStdDevs, VarMins, VarMaxs;
    std::unique_ptr<Tmatrix> AllCovariances;
    std::unique_ptr<Tmatrix> Vectors1, Vectors2;
    std::unique_ptr<TVect> VectorCorrs;
    std::unique_ptr<Tmatrix> CorrWithVectors1, CorrWithVectors2, CorrAmongVectors1, CorrAmongVectors2;
    std::unique_ptr<Tmatrix> Scores1, Scores2;
    std::unique_ptr<TVect> Scores1Min, Scores1Max, Scores1StdDev, Scores2Min, Scores2Max, Scores2StdDev;
    double Scores1AllMin = 0, Scores1AllMax = 0, Scores2AllMin = 0, Scores2AllMax = 0;
    // Singular values of the cross-covariance and their squared total.
    std::unique_ptr<TVect> SingularValues;
    double TotalSquaredCovariance = 0.0;
    // The last permutation test (the report has the tables).
    std::unique_ptr<PermutationResult> Permutations;
    // The last Extended statistics of this PLS result and permutation test.
    std::unique_ptr<ExtendedStatistics> Extended;

    // --- which results match the data and options in force
    // A result is current from the moment the command that computes it
    // succeeds until an input it was computed from changes (a dataset, the
    // mode, the variables or an option); it becomes current again only when
    // that command runs again. Each flag implies the one before it.
    bool ConsensusCurrent = false; // the consensus and aligned data of each dataset
    bool WarpsCurrent = false;     // the spline matrices and W of each dataset
    bool PLSCurrent = false;       // the blocks, vectors, scores and their statistics
};

} // namespace korvane
