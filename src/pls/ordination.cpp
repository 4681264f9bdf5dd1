// Positions in the PLS ordination, their predictions and the state the
// ordination and visualisation windows share.
#include "pls/ordination.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "shape/procrustes.h"
#include "shape/shape_estimate.h"

namespace korvane {

// Block 2 must be a shape in every mode, block 1 only in Shape/Shape. Pointers that only shapes
// have, such as LInverse or the warps, are not tested, so true does not promise them.
bool OrdinationData::Complete() const
{
    for (const OrdinationBlock* b : {&block1, &block2})
        if (!b->Vectors || !b->Scores || !b->ScoresMin || !b->ScoresMax || !b->ScoresStdDev || !b->CorrAmongVectors)
            return false;
    return nDims >= 1 && block2.IsShape() && (!shapeShape || block1.IsShape());
}

// --- carrying a position across ---------------------------------------------------

namespace {

// Keeps the position the same number of standard deviations from the origin on each axis: x = 3
// with deviations 2 in `from` and 4 in `to` becomes 6. The deviations in `from` must not be zero.
Tcoords Carry(Tcoords pos, const TVect& from, const TVect& to, int xVect, int yVect)
{
    return {pos.x * to.geti(xVect) / from.geti(xVect), pos.y * to.geti(yVect) / from.geti(yVect)};
}

} // namespace

Tcoords CarryToBlock2(const OrdinationData& data, Tcoords pos1, int xVect, int yVect)
{
    return Carry(pos1, *data.block1.ScoresStdDev, *data.block2.ScoresStdDev, xVect, yVect);
}

Tcoords CarryToBlock1(const OrdinationData& data, Tcoords pos2, int xVect, int yVect)
{
    return Carry(pos2, *data.block2.ScoresStdDev, *data.block1.ScoresStdDev, xVect, yVect);
}

// --- typed positions ---------------------------------------------------------------

namespace {

// The text without the blanks and control characters around it.
std::string_view Trimmed(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

void ParsePosition(std::string_view text, char decimal, bool oneDimensional, Tcoords& pos)
{
    const std::string t(Trimmed(text));
    // With the decimal comma the comma belongs to the numbers.
    const char separator = decimal == ',' ? ' ' : ',';
    // Only the first separator cuts: with the decimal comma, "1,5 2,5" splits into 1,5 and 2,5.
    const std::size_t cut = t.find(separator);
    const std::string first = t.substr(0, cut);
    // Without a separator cut is npos, and npos + 1 wraps to 0, so the substring would be the
    // whole text and x would be read again as y.
    const std::string rest =
        cut == std::string::npos ? std::string() : std::string(Trimmed(std::string_view(t).substr(cut + 1)));
    pos.x = StrToFloat(first, decimal);
    pos.y = oneDimensional ? 0.0 : StrToFloat(rest, decimal);
}

std::string FormatPosition(Tcoords pos, int width, int decimals, char decimal)
{
    // The blanks that width adds do not disturb ParsePosition, which trims the text and the part
    // after the separator.
    const char* form = decimal == ',' ? "%*.*f %*.*f" : "%*.*f,%*.*f";
    return FormatWith(decimal, form, {width, decimals, pos.x, width, decimals, pos.y});
}

// --- predictions -------------------------------------------------------------------

namespace {

// Vectors[k][x] pos.x + Vectors[k][y] pos.y, the second term dropped on a
// one-dimensional plot.
double Combination(const Tmatrix& vectors, int k, int xVect, int yVect, Tcoords pos)
{
    double v = vectors.Getij(k, xVect) * pos.x;
    // On a one-dimensional plot both axes name the same vector, and adding pos.y would count it a
    // second time.
    if (xVect != yVect)
        v += vectors.Getij(k, yVect) * pos.y;
    return v;
}

void RequireDimension(const OrdinationData& data, int d)
{
    if (d < 1 || d > data.nDims)
        throw EzelException(Format("There is no PLS dimension %d (1 to %d).", d, data.nDims));
}

} // namespace

void EstimateProfile(const Tmatrix& vectors1, int xVect, int yVect, Tcoords pos, TVect& out)
{
    for (int k = 1; k <= vectors1.nRows(); ++k)
        out.Puti(k, Combination(vectors1, k, xVect, yVect, pos));
}

std::unique_ptr<TVect> EstimatePartialWarps(const OrdinationBlock& block, int xVect, int yVect, Tcoords pos)
{
    const Tmatrix& vectors = *block.Vectors;
    auto pw = std::make_unique<TVect>(vectors.nRows());
    for (int k = 1; k <= vectors.nRows(); ++k) {
        double v = Combination(vectors, k, xVect, yVect, pos);
        // The PLS saw each warp score divided by its standard deviation.
        if (block.standardized)
            v *= block.PWStdDev->geti(k);
        pw->Puti(k, v);
    }
    return pw;
}

namespace {

// The whole configuration a position of `block` predicts when both blocks
// are landmarks of one configuration.
std::unique_ptr<TSpecimen> EstimateWholeConfiguration(const OrdinationData& data, int block, int xVect, int yVect,
                                                      Tcoords pos)
{
    // pos belongs to one block and the other block's position is carried from it, so both parts of
    // the configuration move together.
    const Tcoords pos1 = block == 1 ? pos : CarryToBlock1(data, pos, xVect, yVect);
    const Tcoords pos2 = block == 2 ? pos : CarryToBlock2(data, pos, xVect, yVect);
    std::unique_ptr<TSpecimen> out;
    // Works on a copy because the consensus is shared and read-only; landmarks listed in neither
    // block keep its coordinates.
    data.block2.Consensus->CopyTo(out);
    Tcoords* points = out->xy()->data();
    for (int b : {1, 2}) {
        const OrdinationBlock& ob = data.Block(b);
        const Tcoords at = b == 1 ? pos1 : pos2;
        const std::vector<int>& landmarks = *ob.TangentLandmarks;
        for (std::size_t l = 0; l < landmarks.size(); ++l) {
            // Landmark numbers count from 1 and points from 0. Each landmark owns two consecutive
            // vector rows, x then y: entry l = 3 uses rows 7 and 8.
            Tcoords& p = points[landmarks[l] - 1];
            const int row = 2 * static_cast<int>(l) + 1;
            p.x += Combination(*ob.Vectors, row, xVect, yVect, at);
            p.y += Combination(*ob.Vectors, row + 1, xVect, yVect, at);
        }
    }
    return out;
}

} // namespace

std::unique_ptr<TSpecimen> EstimateBlockShape(const OrdinationData& data, int block, const Tmatrix* uvec, int xVect,
                                              int yVect, Tcoords pos)
{
    // Blocks of one configuration have no warps, so this branch must come before PrincipalWarps
    // and BendingEnergies are dereferenced; uvec is not used in it.
    if (data.within)
        return EstimateWholeConfiguration(data, block, xVect, yVect, pos);
    const OrdinationBlock& b = data.Block(block);
    const std::unique_ptr<TVect> pw = EstimatePartialWarps(b, xVect, yVect, pos);
    return EstimateShape(*b.Consensus, *pw, *b.PrincipalWarps, data.Alpha, *b.BendingEnergies, uvec);
}

std::unique_ptr<Tmatrix> UniformDirections(const OrdinationData& data, int block)
{
    std::unique_ptr<Tmatrix> uvec;
    const OrdinationBlock& b = data.Block(block);
    // Comes before the affine-strain check, so a variables block gets null rather than an
    // exception, and before the consensus is dereferenced for MakeUvec, which such a block lacks.
    if (!data.includeUniform || !b.IsShape())
        return uvec;
    if (data.affineStrainUniform)
        throw EzelException("Shapes cannot be predicted from affine-strain uniform scores:\n"
                            "they are no linear measure of the landmarks. Use the Bookstein (1996),\n"
                            "complement or regression uniform component, or none.");
    // The coefficients are copied because the caller owns the returned matrix while UniformCoeffs
    // stays with the analysis.
    if (b.UniformCoeffs) {
        uvec = std::make_unique<Tmatrix>("Uvec", Tkind::Rectangular, b.UniformCoeffs->nRows(), 2);
        for (int i = 1; i <= b.UniformCoeffs->nRows(); ++i)
            for (int j = 1; j <= 2; ++j)
                uvec->Putij(i, j, b.UniformCoeffs->Getij(i, j));
    } else {
        uvec = MakeUvec(*b.Consensus);
    }
    return uvec;
}

std::unique_ptr<Txy> PredictConfiguration(const OrdinationData& data, int block, Tcoords pos2, int xVect, int yVect,
                                          double magnify)
{
    RequireDimension(data, xVect);
    RequireDimension(data, yVect);
    const OrdinationBlock& b = data.Block(block);
    if (!b.IsShape())
        throw EzelException("Block 1 holds variables, not a shape, in Var/Shape mode.");
    const Tcoords pos = block == 2 ? pos2 : CarryToBlock1(data, pos2, xVect, yVect);
    const std::unique_ptr<Tmatrix> uvec = UniformDirections(data, block);
    const std::unique_ptr<TSpecimen> estimate = EstimateBlockShape(data, block, uvec.get(), xVect, yVect, pos);
    // A thin-plate spline in the plane has one weight per landmark and three affine terms, hence
    // nLM + 3 points.
    Txy coeffs(b.nLM() + 3);
    SplineCoefficients(*estimate->xy(), *b.LInverse, coeffs);
    MagnifySplineCoefficients(b.nLM(), magnify, coeffs);
    return FittedSplineImage(*b.Consensus, coeffs).fitted;
}

// --- sequences ----------------------------------------------------------------------

TVisFrame::TVisFrame(int n1, int n2)
    : Fn1(static_cast<std::uint32_t>(n1)), Fn2(static_cast<std::uint32_t>(n2)),
      Coeff1(std::make_unique<Txy>(n1)), Coeff(std::make_unique<Txy>(n2))
{
}

// --- the shared state -----------------------------------------------------------------

TOrdination::TOrdination(const OrdinationData& data)
    : data_(data), uvec1_(UniformDirections(data, 1)), uvec2_(UniformDirections(data, 2))
{
    xVect_ = 1;
    yVect_ = data.nDims >= 2 ? 2 : 1;
    // Identity coefficients let the pictures draw the undeformed consensus before a prediction
    // exists. A variables block keeps a null pointer, which Coeffs passes on and ShowFrame tests.
    for (int block : {1, 2}) {
        if (!IsShape(block))
            continue;
        auto& coeffs = block == 1 ? varCoeffs_ : shapeCoeffs_;
        coeffs = std::make_unique<Txy>(data.Block(block).nLM() + 3);
        IdentitySplineCoefficients(data.Block(block).nLM(), *coeffs);
    }
    estimatedVi_ = std::make_unique<TVect>(data.block1.Vectors ? data.block1.Vectors->nRows() : 0);
}

// Moves only the other position: the pending flags and the dimensions stay as they are, so marking
// the predictions due is left to the caller.
void TOrdination::CarryFrom(int block)
{
    if (block == 1)
        shapePos_ = CarryToBlock2(data_, varPos_, xVect_, yVect_);
    else
        varPos_ = CarryToBlock1(data_, shapePos_, xVect_, yVect_);
}

void TOrdination::StartPointMode()
{
    // The origin carries over to the origin, so both positions agree without a call to CarryFrom.
    varPos_ = shapePos_ = Tcoords{};
    visPoint_ = true;
    visSeq_ = false;
    seq_.reset();
    varPending_ = shapePending_ = true;
}

void TOrdination::StartSequenceMode()
{
    seq_ = std::make_unique<TVisSeqList>();
    visSeq_ = true;
    visPoint_ = false;
    varPending_ = shapePending_ = true;
}

void TOrdination::EndModes()
{
    visPoint_ = visSeq_ = false;
    varPending_ = shapePending_ = false;
    seq_.reset();
}

// Uses the uniform directions made once in the constructor, so a moving position does not rebuild
// them. `block` must be a shape block.
void TOrdination::CoefficientsAt(int block, Tcoords pos, Txy& coeffs) const
{
    const std::unique_ptr<TSpecimen> estimate = EstimateBlockShape(data_, block, Uvec(block), xVect_, yVect_, pos);
    SplineCoefficients(*estimate->xy(), *data_.Block(block).LInverse, coeffs);
}

void TOrdination::AddFrame()
{
    if (!seq_)
        return;
    const int n1 = IsShape(1) ? data_.block1.nLM() + 3 : 0;
    auto frame = std::make_unique<TVisFrame>(n1, data_.block2.nLM() + 3);
    frame->XY1 = varPos_;
    frame->XY2 = shapePos_;
    if (IsShape(1))
        CoefficientsAt(1, varPos_, *frame->Coeff1);
    CoefficientsAt(2, shapePos_, *frame->Coeff);
    // Set only after the predictions have succeeded. If one throws, the frame is destroyed with
    // its unique_ptr and the sequence is unchanged.
    frame->ok = true;
    seq_->Add(std::move(frame));
}

void TOrdination::UpdateEstimate(int block)
{
    (block == 1 ? varPending_ : shapePending_) = false;
    // Block 1 is the only block that can hold variables, so the profile is read at varPos_
    // directly, in either mode.
    if (!IsShape(block)) {
        EstimateProfile(*data_.block1.Vectors, xVect_, yVect_, varPos_, *estimatedVi_);
        return;
    }
    Txy& coeffs = block == 1 ? *varCoeffs_ : *shapeCoeffs_;
    // In sequence mode the current position is ignored. ShowFrame sets the coefficients of both
    // blocks, though only this block's pending flag has been cleared.
    if (visSeq_) {
        if (FrameCount() == 0)
            IdentitySplineCoefficients(data_.Block(block).nLM(), coeffs);
        else
            ShowFrame(FrameCount());
        return;
    }
    CoefficientsAt(block, Pos(block), coeffs);
}

// seq_ must exist and f lie in 1..FrameCount(). The points are copied, so the pictures keep them
// after the sequence is discarded.
void TOrdination::ShowFrame(int f)
{
    const TVisFrame& frame = seq_->Item(f);
    auto copy = [](const Txy& from, Txy& to) {
        for (int i = 0; i < to.n(); ++i)
            to.data()[i] = from.data()[i];
    };
    if (varCoeffs_)
        copy(*frame.Coeff1, *varCoeffs_);
    copy(*frame.Coeff, *shapeCoeffs_);
}

} // namespace korvane
