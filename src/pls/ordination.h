#pragma once
// The PLS ordination: what a position in score space means.
//
// The two ordinations plot the specimens' block-1 and block-2 scores on one
// pair of PLS dimensions (XVect, YVect). A position in either one is carried
// to the other axis by axis through the standard deviations of the paired
// scores, and turned into a prediction: for a shape block the configuration
// whose partial-warp scores are the position's combination of the singular
// vectors (back on the scale of the warps when they were standardised for the
// PLS), for the variables block the profile of the variables the position
// stands for. A prediction is shown through the thin-plate spline from the
// consensus to it; its coefficients come from the consensus's fixed L
// inverse, so a moving position costs one small matrix product, never a new
// decomposition.
//
// The ordination reads the analysis through OrdinationData (pointers into
// immutable results, kept alive by the data's `held` member) and never
// changes it. TOrdination holds the state the ordination and visualisation
// windows share and does the arithmetic of it; OrdinationInteraction
// (ordination_interaction.h) owns it and is the only one that changes it,
// operation by operation as the user acts, while the windows keep only
// pixels and the figures read it.

#include "model/coords.h"
#include "model/dataset.h"
#include "model/matrix.h"
#include "model/owned_list.h"
#include "model/vectors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

// One block of the PLS as the ordination needs it. The shape items are
// given for a shape block only (block 2 always, block 1 in Shape/Shape mode).
struct OrdinationBlock {
    const Tmatrix* Vectors = nullptr;          // the block's columns x nDims singular vectors (row labels shown)
    const Tmatrix* Scores = nullptr;           // nSpecimens x nDims
    const TVect* ScoresMin = nullptr;          // per dimension, counted from 0
    const TVect* ScoresMax = nullptr;
    const TVect* ScoresStdDev = nullptr;
    const Tmatrix* CorrAmongVectors = nullptr; // nDims x nDims correlations among the scores

    const TSpecimen* Consensus = nullptr;      // its extent up to date (MinMax)
    const Tmatrix* LInverse = nullptr;         // (nLM+3) x (nLM+3)
    const Tmatrix* PrincipalWarps = nullptr;
    const TVect* BendingEnergies = nullptr;
    const TVect* PWStdDev = nullptr;           // standard deviation of each weight-matrix column
    bool standardized = false;                 // the PLS divided the warp scores by PWStdDev
    const Tmatrix* Links = nullptr;            // rows of two landmark numbers, for drawing
    int nLinks = 0;
    // The directions the weight matrix's two uniform columns measure (2n x 2,
    // x rows then y rows: a uniform score is the displacement from the
    // consensus times its column), as the uniform method left them. Null:
    // the linearised Procrustes directions of the consensus (MakeUvec),
    // which are what that method measures.
    const Tmatrix* UniformCoeffs = nullptr;
    // Blocks of one configuration: the vectors' rows are the x and y tangent
    // coordinates of these landmarks (1-based) of Consensus, the whole
    // configuration (LInverse is its spline's); there are no warps.
    const std::vector<int>* TangentLandmarks = nullptr;
    // Blocks of one configuration: the block's number in the partition (the
    // windows name the block by it); 0 in the other modes.
    int blockNumber = 0;

    bool IsShape() const { return Consensus != nullptr; }
    int nLM() const { return Consensus ? Consensus->nLM() : 0; }
};

struct OrdinationData {
    bool shapeShape = false;
    int nDims = 0;
    int nSpecimens = 0;
    int nVars = 0;               // Var/Shape: the variables of block 1
    double Alpha = 0.0;          // the exponent the weight matrices were made with
    bool includeUniform = false; // the weight matrices end with the two uniform columns
    // The uniform columns are the log affine strain (ratio and direction) of
    // each specimen: no linear measure of the landmarks, so a position has
    // no configuration to go back to and predictions are refused.
    bool affineStrainUniform = false;
    // Both blocks are landmarks of one configuration (shapeShape is set as
    // well): a position predicts the whole consensus with each block moved
    // by its own estimate -- consensus + score x vector in tangent
    // coordinates, the other block at the carried position -- and the
    // landmarks in no block where they are. Both panes show that one
    // configuration.
    bool within = false;
    // The singular values of the cross-covariance and their total squared
    // covariance: the figures state each dimension's share.
    const TVect* SingularValues = nullptr;
    double TotalSquaredCovariance = 0.0;
    // What the figures call the two blocks ("block 2", "block 3" for a
    // pair of blocks of one configuration); empty: the mode's names.
    std::string blockTitle1, blockTitle2;
    OrdinationBlock block1;      // variables (Var/Shape) or shape 1
    OrdinationBlock block2;      // shape (Var/Shape) or shape 2

    const OrdinationBlock& Block(int b) const { return b == 1 ? block1 : block2; }
    // Scores, their spread and vectors of both blocks are there.
    bool Complete() const;

    // The values the blocks point into, kept alive as long as this data is
    // (the ordination and its visualisation hold a copy).
    std::shared_ptr<const void> held;
};

// --- carrying a position across ---------------------------------------------------

// The block-2 position of a block-1 position: each coordinate times
// Scores2StdDev[d] / Scores1StdDev[d], d = xVect for x and yVect for y; and
// the reverse.
Tcoords CarryToBlock2(const OrdinationData& data, Tcoords pos1, int xVect, int yVect);
Tcoords CarryToBlock1(const OrdinationData& data, Tcoords pos2, int xVect, int yVect);

// --- typed positions ---------------------------------------------------------------

// Reads "x,y" with the decimal character '.', "x y" with ','. The text is
// trimmed and cut at the first separator (no separator: all of it is x);
// the first part becomes pos.x, then pos.y is 0 for a one-dimensional plot
// and the trimmed rest otherwise. A part that is no number raises
// EConvertError; what was read before it stays in `pos`.
void ParsePosition(std::string_view text, char decimal, bool oneDimensional, Tcoords& pos);

// "x,y" (decimal '.') or "x y" (decimal ',') with each number in "%*.*f"
// form, so that the text reads back with ParsePosition.
std::string FormatPosition(Tcoords pos, int width, int decimals, char decimal);

// --- predictions -------------------------------------------------------------------

// The variables' profile at a block-1 position: out[k] = Vectors1[k][x]
// pos.x + Vectors1[k][y] pos.y for every row k (the second term dropped when
// x = y), in the units block 1 was analysed in. `out` needs a row per
// vector row.
void EstimateProfile(const Tmatrix& vectors1, int xVect, int yVect, Tcoords pos, TVect& out);

// The weight-matrix row of a position of a shape block: the same
// combination of that block's vectors, each entry times PWStdDev[k] when the
// block was standardised; a row per vector row.
std::unique_ptr<TVect> EstimatePartialWarps(const OrdinationBlock& block, int xVect, int yVect, Tcoords pos);

// The configuration a position of a shape block predicts (EstimateShape with
// the block's consensus, warps and energies; `uvec` the consensus's uniform
// directions when the weight matrix has uniform columns, else null).
std::unique_ptr<TSpecimen> EstimateBlockShape(const OrdinationData& data, int block, const Tmatrix* uvec, int xVect,
                                              int yVect, Tcoords pos);

// The predicted configuration of `block` when block 2 sits at `pos2` on
// dimensions (xVect, yVect) -- block 1 at the carried position -- as it is
// saved: carried through the spline from the consensus and superimposed on
// it, its deformation from the consensus magnified `magnify` times. Raises
// EzelException for dimensions outside 1..nDims or a block that is not a
// shape block.
std::unique_ptr<Txy> PredictConfiguration(const OrdinationData& data, int block, Tcoords pos2, int xVect, int yVect,
                                          double magnify = 1.0);

// The uniform directions a position of `block` is carried back through: null
// without uniform columns or for a variables block, the block's
// UniformCoeffs when given, else MakeUvec of its consensus. Raises
// EzelException when the uniform columns are affine strains.
std::unique_ptr<Tmatrix> UniformDirections(const OrdinationData& data, int block);

// --- sequences ----------------------------------------------------------------------

// One frame of a sequence: its position in both ordinations and the spline
// coefficients of both predictions (n1 = nLM1 + 3 points when block 1 is a
// shape, else 0; n2 = nLM2 + 3).
class TVisFrame {
public:
    TVisFrame(int n1, int n2);
    TVisFrame(const TVisFrame&) = delete;
    TVisFrame& operator=(const TVisFrame&) = delete;

    std::uint32_t Fn1, Fn2;
    Tcoords XY1, XY2;
    bool ok = false; // the coefficients belong to the positions
    std::unique_ptr<Txy> Coeff1, Coeff;
};

class TVisSeqList : public TOwnedList<TVisFrame> {
public:
    TVisSeqList() : TOwnedList<TVisFrame>("TVisSeqList") {}
};

// --- the shared state -----------------------------------------------------------------

// Point mode: one position per block, its prediction shown. Sequence mode:
// every position picked adds a frame; the visualisation plays the frames.
class TOrdination {
public:
    // The uniform directions are made from the consensus when the weight
    // matrices have uniform columns (and alpha is 0); XVect = 1, YVect = 2
    // (1 when there is only one dimension); no mode.
    explicit TOrdination(const OrdinationData& data);
    TOrdination(const TOrdination&) = delete;
    TOrdination& operator=(const TOrdination&) = delete;

    const OrdinationData& Data() const { return data_; }
    bool ShapeShape() const { return data_.shapeShape; }

    // The dimensions plotted along the abscissa and the ordinate.
    int XVect() const { return xVect_; }
    int YVect() const { return yVect_; }
    bool OneDimensional() const { return xVect_ == yVect_; }
    // The dimension that a spin may choose: 1..nDims.
    bool ValidDimension(int d) const { return d >= 1 && d <= data_.nDims; }

    // The position of each block, the mode, and whether each block's
    // prediction is due.
    Tcoords VarPos() const { return varPos_; }
    Tcoords ShapePos() const { return shapePos_; }
    Tcoords Pos(int block) const { return block == 1 ? varPos_ : shapePos_; }
    bool VisPoint() const { return visPoint_; }
    bool VisSeq() const { return visSeq_; }
    bool Pending(int block) const { return block == 1 ? varPending_ : shapePending_; }

    const TVisSeqList* Sequence() const { return seq_.get(); }
    int FrameCount() const { return seq_ ? seq_->Count() : 0; }

    // The spline coefficients the pictures draw with (nLM + 3 points; null
    // for a variables block) and the profile.
    const Txy* Coeffs(int block) const { return block == 1 ? varCoeffs_.get() : shapeCoeffs_.get(); }
    const TVect& EstimatedVi() const { return *estimatedVi_; }
    const Tmatrix* Uvec(int block) const { return block == 1 ? uvec1_.get() : uvec2_.get(); }

    // The spline coefficients of the prediction of `block` at `pos` into
    // `coeffs` (nLM + 3 points).
    void CoefficientsAt(int block, Tcoords pos, Txy& coeffs) const;

private:
    // Only the interaction changes the state, operation by operation; the
    // drawing and the figures read it.
    friend class OrdinationInteraction;

    void SetDimension(bool xAxis, int value) { (xAxis ? xVect_ : yVect_) = value; }
    void SetPos(int block, Tcoords pos) { (block == 1 ? varPos_ : shapePos_) = pos; }
    void SetPending(int block, bool due) { (block == 1 ? varPending_ : shapePending_) = due; }

    // The other block's position follows this block's.
    void CarryFrom(int block);

    // Point mode on (positions at the origin, the sequence discarded, both
    // predictions due), sequence mode on (a new empty sequence, both due), or
    // neither.
    void StartPointMode();
    void StartSequenceMode();
    void EndModes();

    // Appends a frame at the current positions, with the coefficients of
    // both predictions there. Sequence mode only (otherwise nothing).
    void AddFrame();

    // The prediction of `block` now: the profile (Var/Shape block 1) at its
    // position, or the spline coefficients of a shape block -- at the
    // position in point mode, those of the last frame in sequence mode (the
    // identity before the first frame). Clears the block's pending flag.
    void UpdateEstimate(int block);
    // Sets the pictures' coefficients to those of frame f (1-based), as a
    // playing sequence does.
    void ShowFrame(int f);

    bool IsShape(int block) const { return data_.Block(block).IsShape(); }

    OrdinationData data_;
    int xVect_ = 1, yVect_ = 1;
    Tcoords varPos_, shapePos_;
    bool visPoint_ = false, visSeq_ = false;
    bool varPending_ = false, shapePending_ = false;
    std::unique_ptr<Tmatrix> uvec1_, uvec2_;
    std::unique_ptr<Txy> varCoeffs_, shapeCoeffs_;
    std::unique_ptr<TVect> estimatedVi_;
    std::unique_ptr<TVisSeqList> seq_;
};

} // namespace korvane
