// The PLS ordination's arithmetic: carrying positions across, typed
// positions, predictions from a position, and the state of point and
// sequence mode.
#include "common/test_support.h"
#include "model/numfmt.h"
#include "ordination_fixture.h"
#include "pls/ordination.h"
#include "pls/ordination_interaction.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape/shape_estimate.h"
#include "shape/thin_plate_spline.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::test::hand_ordination;

namespace {

// Matches landmark i of the configuration, counted from 1, with expected[i - 1], and prints i when
// a coordinate is off. The callers pass Points gathered from a configuration in landmark order.
void ExpectNear(const Txy& got, const Points& expected, double tolerance)
{
    // The count must agree before the loop indexes the vector. A fatal assertion only returns from
    // this helper, so the calling test goes on after a mismatch.
    ASSERT_EQ(got.n(), static_cast<int>(expected.size()));
    for (int i = 1; i <= got.n(); ++i) {
        EXPECT_NEAR(got.GetXY(i).x, expected[static_cast<std::size_t>(i - 1)].x, tolerance) << i;
        EXPECT_NEAR(got.GetXY(i).y, expected[static_cast<std::size_t>(i - 1)].y, tolerance) << i;
    }
}

} // namespace

// --- carrying a position across --------------------------------------------------------

TEST(OrdinationCarry, ScalesEachAxisByTheRatioOfTheScoreStandardDeviations)
{
    Fixture f;
    // Block-1 deviations (2, 4), block-2 deviations (3, 0.5).
    const Tcoords to2 = CarryToBlock2(f.data, {1, 2}, 1, 2);
    // Block 2's deviation over block 1's: 1 * 3 / 2 = 1.5 and 2 * 0.5 / 4 = 0.25. The values are
    // exact in binary, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(to2.x, 1.5);
    EXPECT_DOUBLE_EQ(to2.y, 0.25);
    // The way back uses the inverse ratios, 1.5 * 2 / 3 = 1 and 0.25 * 4 / 0.5 = 2, so carrying
    // there and back restores the position.
    const Tcoords to1 = CarryToBlock1(f.data, {1.5, 0.25}, 1, 2);
    EXPECT_DOUBLE_EQ(to1.x, 1);
    EXPECT_DOUBLE_EQ(to1.y, 2);
    // The dimensions on the axes decide which deviations apply.
    const Tcoords swapped = CarryToBlock2(f.data, {1, 2}, 2, 1);
    // With dimension 2 on the x axis, x takes that dimension's ratio, 1 * 0.5 / 4 = 0.125, and y
    // takes dimension 1's, 2 * 3 / 2 = 3.
    EXPECT_DOUBLE_EQ(swapped.x, 0.125);
    EXPECT_DOUBLE_EQ(swapped.y, 3);
}

// --- typed positions -----------------------------------------------------------------------

TEST(OrdinationTypedPosition, ReadsBothDecimalCharacters)
{
    struct Case {
        char decimal;
        const char* text;
        bool oneDimensional;
        Tcoords expected;
    };
    // With a decimal point the comma separates the numbers and blanks around them are skipped;
    // with a decimal comma a run of blanks separates them. On a one-dimensional plot the text may
    // hold one number or two, and the second is dropped.
    const Case cases[] = {
        {'.', "1.5,2.5", false, {1.5, 2.5}},
        {'.', "  -0.25 , 3e-2 ", false, {-0.25, 0.03}},
        {'.', "1.5", true, {1.5, 0}},
        {'.', "1.5,7", true, {1.5, 0}},
        {',', "1,5 2,5", false, {1.5, 2.5}},
        {',', " 1,5    -2,5 ", false, {1.5, -2.5}},
        {',', "0,75", true, {0.75, 0}},
    };
    for (const Case& c : cases) {
        // Starting from 9 shows whether a coordinate was written at all. The one-dimensional cases
        // expect y = 0, so the parser has to clear y and not leave the old 9 there.
        Tcoords pos{9, 9};
        ParsePosition(c.text, c.decimal, c.oneDimensional, pos);
        EXPECT_EQ(pos, c.expected) << c.text << " with '" << c.decimal << "'";
    }
}

TEST(OrdinationTypedPosition, KeepsWhatWasReadBeforeAFailure)
{
    // The field left is the position after the exception. x is stored as soon as it has been read,
    // so a failure in y leaves the new x beside the old y.
    struct Case {
        char decimal;
        const char* text;
        Tcoords left;
    };
    const Case cases[] = {
        {'.', "abc,1", {9, 9}},     // x fails: nothing changes
        {'.', "1.5", {1.5, 9}},     // no second number on a two-dimensional plot
        {'.', "1,5 2,5", {1, 9}},   // the comma of the other convention cuts the text
        {',', "1.5 2", {9, 9}},     // a period with the decimal comma
        {',', "1,5,2,5", {9, 9}},   // no blank: all of it is x
    };
    for (const Case& c : cases) {
        // A fresh {9, 9} for each case, so that a value kept from the case before cannot pass for
        // one that was left alone.
        Tcoords pos{9, 9};
        EXPECT_THROW(ParsePosition(c.text, c.decimal, false, pos), EConvertError) << c.text;
        EXPECT_EQ(pos, c.left) << c.text;
    }
}

TEST(OrdinationTypedPosition, WrittenPositionsReadBack)
{
    // The seed note is attached to the scope, so a failing round trip reports the seed needed to
    // draw the same positions again.
    std::mt19937_64 rng(TestSeedOr(16));
    SCOPED_TRACE(SeedNoteFor(TestSeedOr(16)));
    for (char decimal : {'.', ','}) {
        for (int k = 0; k < 200; ++k) {
            // Multiples of 0.001 from -1000 to 1000. The remainder is converted to a signed type
            // before the subtraction; in unsigned arithmetic anything below 1000000 would wrap to
            // a huge number.
            const double x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000;
            const double y = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000;
            const std::string text = FormatPosition({x, y}, 5, 3, decimal);
            Tcoords pos;
            ParsePosition(text, decimal, false, pos);
            // Three decimals are written, so the value read back may differ by at most half a unit
            // of the last one, 0.0005.
            EXPECT_NEAR(pos.x, x, 5e-4) << text;
            EXPECT_NEAR(pos.y, y, 5e-4) << text;
        }
    }
    // The round trip alone would accept any text the parser can read, so the exact form is pinned
    // too: a fixed number of decimals, a comma between the numbers with the point, and one blank
    // with the decimal comma.
    EXPECT_EQ(FormatPosition({0.5, -0.25}, 5, 3, '.'), "0.500,-0.250");
    EXPECT_EQ(FormatPosition({0.5, -0.25}, 7, 6, ','), "0,500000 -0,250000");
}

// --- predictions ------------------------------------------------------------------------------

TEST(OrdinationPrediction, ProfileIsTheCombinationOfTheVariablesVectors)
{
    Fixture f;
    TVect profile(3);
    // Each variable gets its entry in the first vector times 2 plus its entry in the second times
    // -1. Variable 2, for example, gives 0.8 * 2 - 0.6 = 1.0.
    EstimateProfile(*f.vectors1, 1, 2, {2, -1}, profile);
    EXPECT_DOUBLE_EQ(profile.geti(1), 0.6 * 2 + 0.0 * -1);
    EXPECT_DOUBLE_EQ(profile.geti(2), 0.8 * 2 + 0.6 * -1);
    EXPECT_DOUBLE_EQ(profile.geti(3), 0.0 * 2 + 0.8 * -1);
    // One-dimensional: the second coordinate does not count.
    EstimateProfile(*f.vectors1, 2, 2, {2, -1}, profile);
    EXPECT_DOUBLE_EQ(profile.geti(1), 0.0);
    EXPECT_DOUBLE_EQ(profile.geti(2), 1.2);
}

TEST(OrdinationPrediction, StandardisedWarpsAreScaledBack)
{
    Fixture f;
    // The same position is estimated twice, without and with standardised warps, so that the flag
    // is the only difference between the two results.
    std::unique_ptr<TVect> pw = EstimatePartialWarps(f.data.block2, 1, 2, {1, 1});
    EXPECT_DOUBLE_EQ(pw->geti(1), 0.6);
    f.data.block2.standardized = true;
    pw = EstimatePartialWarps(f.data.block2, 1, 2, {1, 1});
    // Each warp score has its own factor: 0.6 becomes 1.2 with factor 2, and 0.2 becomes 0.1 with
    // factor 0.5. Checking several elements catches a factor taken from the wrong column.
    EXPECT_DOUBLE_EQ(pw->geti(1), 0.6 * 2);
    EXPECT_DOUBLE_EQ(pw->geti(6), 0.0 * 0.25);
    EXPECT_DOUBLE_EQ(pw->geti(3), 0.2 * 0.5);
}

TEST(OrdinationPrediction, PredictedConfigurationAtTheOriginIsTheConsensus)
{
    Fixture f;
    // Zero scores on both axes add no deformation, so what remains is the consensus superimposed
    // on itself. The tolerance covers the rounding of that fit.
    const std::unique_ptr<Txy> predicted = PredictConfiguration(f.data, 2, {0, 0}, 1, 2);
    Points consensus;
    for (int i = 1; i <= 5; ++i)
        consensus.push_back(f.consensus->GetXY(i));
    ExpectNear(*predicted, consensus, 1e-12);
}

TEST(OrdinationPrediction, PredictedConfigurationIsTheEstimateSuperimposedOnTheConsensus)
{
    Fixture f;
    for (const bool standardized : {false, true}) {
        f.data.block2.standardized = standardized;
        // The expected points come from the fixture as a bare estimate and are then fitted to the
        // consensus. The prediction has to include that last step, and both settings of the flag
        // are run because the scores are scaled back in only one of them.
        const Points expected = f.Expected({0.4, -0.3}, 1, 2, standardized);
        auto estimate = std::make_unique<Txy>(5);
        for (int i = 1; i <= 5; ++i)
            estimate->PutXY(i, expected[static_cast<std::size_t>(i - 1)]);
        const std::unique_ptr<Txy> fitted = FitToReference(*estimate, *f.consensus);
        Points fittedPoints;
        for (int i = 1; i <= 5; ++i)
            fittedPoints.push_back(fitted->GetXY(i));
        ExpectNear(*PredictConfiguration(f.data, 2, {0.4, -0.3}, 1, 2), fittedPoints, 1e-9);
    }
    // A third dimension on the y axis and a prediction asked for block 1 are both refused with an
    // exception; no configuration is returned.
    EXPECT_THROW(PredictConfiguration(f.data, 2, {1, 1}, 1, 3), EzelException);
    EXPECT_THROW(PredictConfiguration(f.data, 1, {1, 1}, 1, 2), EzelException);
}

// --- the shared state --------------------------------------------------------------------------

TEST(OrdinationState, StartsOnTheFirstTwoDimensionsOrOnOne)
{
    Fixture f;
    // The uniform directions exist for block 2 alone, the shape block, so asking for those of
    // block 1 gives null even while the uniform component is included.
    TOrdination two(f.data);
    EXPECT_EQ(two.XVect(), 1);
    EXPECT_EQ(two.YVect(), 2);
    EXPECT_NE(two.Uvec(2), nullptr);
    EXPECT_EQ(two.Uvec(1), nullptr);
    f.data.nDims = 1;
    f.data.includeUniform = false;
    // A second object is built because the dimensions and directions are set up from the data at
    // construction. With one dimension the y axis falls back to dimension 1, equal to x, and that
    // equality makes the plot one-dimensional.
    TOrdination one(f.data);
    EXPECT_EQ(one.YVect(), 1);
    EXPECT_TRUE(one.OneDimensional());
    EXPECT_FALSE(one.ValidDimension(2));
    EXPECT_EQ(one.Uvec(2), nullptr);
}

// The state changes only through the interaction's operations; these tests
// check the arithmetic the operations reach.

TEST(OrdinationState, PointModePredictsAtThePositionAndCarriesIt)
{
    Fixture f;
    OrdinationInteraction ia(f.data);
    // A read-only view of the state owned by the interaction: the test drives ia and reads the
    // effects through ord.
    const TOrdination& ord = ia.Ordination();
    // Switching point mode on marks both pictures as pending. They are computed in Deliver, which
    // clears the marks, so the predictions are read only after that call.
    ia.PointsButton(true, '.');
    EXPECT_TRUE(ord.Pending(1) && ord.Pending(2));
    ia.Place(2, {0.4, -0.3}, '.');
    EXPECT_EQ(ord.VarPos(), CarryToBlock1(f.data, {0.4, -0.3}, 1, 2));
    ia.Deliver();
    EXPECT_FALSE(ord.Pending(1) || ord.Pending(2));
    // The coefficients are compared through the landmark images they produce. The expected points
    // are the bare estimate here, without the superimposition that PredictConfiguration adds.
    ExpectPoints(Images(f, *ord.Coeffs(2)), f.Expected({0.4, -0.3}, 1, 2, false), 1e-9);
    TVect profile(3);
    // The profile belongs to the carried position in block 1, not to the one placed in the shape
    // plot, so it is recomputed from VarPos.
    EstimateProfile(*f.vectors1, 1, 2, ord.VarPos(), profile);
    for (int k = 1; k <= 3; ++k)
        EXPECT_DOUBLE_EQ(ord.EstimatedVi().geti(k), profile.geti(k));
}

TEST(OrdinationState, OneDimensionalPlotsIgnoreTheSecondCoordinate)
{
    Fixture f;
    OrdinationInteraction ia(f.data);
    const TOrdination& ord = ia.Ordination();
    // The y axis starts on dimension 2, so moving the x axis there puts the same dimension on both
    // and makes the plot one-dimensional.
    ia.SetDimension(true, 2, '.');
    ASSERT_TRUE(ord.OneDimensional());
    ia.PointsButton(true, '.');
    // Eight coefficients: one for each of the five landmarks and three for the affine part of the
    // spline.
    Txy a(8), b(8);
    ord.CoefficientsAt(2, {0.7, 0}, a);
    // The positions differ only in y, 0 against 5, and the coefficients must be identical to the
    // last bit, so y may not enter the sum even with a small weight.
    ord.CoefficientsAt(2, {0.7, 5}, b);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(a.GetXY(i), b.GetXY(i));
    ExpectPoints(Images(f, a), f.Expected({0.7, 0}, 2, 2, false), 1e-9);
}

TEST(OrdinationState, EveryFrameKeepsThePredictionOfItsOwnPositions)
{
    Fixture f;
    OrdinationInteraction ia(f.data);
    const TOrdination& ord = ia.Ordination();
    ia.SequenceButton(true);
    // Before the first frame the pictures show the consensus undeformed.
    ia.Deliver();
    // With no frame yet, the coefficients must equal those of the identity mapping exactly, which
    // is why no tolerance is used.
    Txy identity(8);
    IdentitySplineCoefficients(5, identity);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(ord.Coeffs(2)->GetXY(i), identity.GetXY(i));

    // Every release in the shape plot adds a frame there.
    const Tcoords picks[3] = {{0.2, 0.1}, {-0.5, 0.3}, {0.1, -0.6}};
    for (const Tcoords p : picks)
        ia.Release(2, p, '.');
    ASSERT_EQ(ord.FrameCount(), 3);
    for (int k = 1; k <= 3; ++k) {
        // Frames count from 1 and picks from 0. All three are checked after the last release, so a
        // frame that shared its coefficients with a later one would fail here.
        const TVisFrame& frame = ord.Sequence()->Item(k);
        EXPECT_EQ(frame.XY2, picks[k - 1]);
        EXPECT_EQ(frame.XY1, CarryToBlock1(f.data, picks[k - 1], 1, 2));
        EXPECT_EQ(frame.Fn1, 0u); // the variables block has no spline
        EXPECT_EQ(frame.Fn2, 8u);
        ExpectPoints(Images(f, *frame.Coeff), f.Expected(picks[k - 1], 1, 2, false), 1e-9);
    }
    // The pictures show the last frame, and a playing sequence any frame.
    ia.Deliver();
    ExpectPoints(Images(f, *ord.Coeffs(2)), f.Expected(picks[2], 1, 2, false), 1e-9);
    // Playing starts at the beginning: the first tick replaces the third frame's picture by the
    // first one's, with no Deliver in between.
    ASSERT_TRUE(ia.Play(true));
    ia.Tick(false);
    ExpectPoints(Images(f, *ord.Coeffs(2)), f.Expected(picks[0], 1, 2, false), 1e-9);

    // Leaving sequence mode drops the frames and the pending marks together, so no later delivery
    // is left waiting for a frame that is gone.
    ia.SequenceButton(false);
    EXPECT_EQ(ord.FrameCount(), 0);
    EXPECT_FALSE(ord.VisSeq() || ord.Pending(1) || ord.Pending(2));
}

TEST(OrdinationState, PointModeDiscardsTheSequence)
{
    Fixture f;
    OrdinationInteraction ia(f.data);
    const TOrdination& ord = ia.Ordination();
    ia.SequenceButton(true);
    // In sequence mode a release and a placement each add one frame, which gives the two counted
    // below.
    ia.Release(2, {0, 0}, '.');
    ia.Place(2, {1, 1}, '.');
    ASSERT_EQ(ord.FrameCount(), 2);
    // Changing to point mode empties the sequence and also resets the shape position, so the {1,
    // 1} of the last frame does not carry over.
    ia.PointsButton(true, '.');
    EXPECT_EQ(ord.FrameCount(), 0);
    EXPECT_EQ(ord.ShapePos(), Tcoords{});
    EXPECT_TRUE(ord.VisPoint());
    EXPECT_FALSE(ord.VisSeq());
    ia.Release(2, {0.5, 0.5}, '.'); // no sequence in point mode
    EXPECT_EQ(ord.FrameCount(), 0);
}

// --- the uniform component of a prediction ----------------------------------------

namespace {

// Twelve quadrilateral-ish specimens of seven landmarks: a fixed base shape
// with shears, stretches and small bends from a generator that gives the
// same numbers on every standard library.
std::unique_ptr<TdataList> ShearedSample()
{
    // The state starts from a fixed value on each call, so the sample is the same in every run and
    // does not depend on the test seed.
    std::uint64_t state = 0x1234567u;
    auto next = [&state] { // splitmix64 → [-1, 1)
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The shift keeps 53 bits, which a double holds exactly. Dividing by 2^52 gives [0, 2),
        // and subtracting 1 moves that to [-1, 1).
        return static_cast<double>(z >> 11) / 4503599627370496.0 - 1.0;
    };
    const Tcoords base[] = {{0, 0}, {2, 0.2}, {3, 1.5}, {2.2, 3}, {0.5, 2.8}, {-0.6, 1.4}, {1.2, 1.3}};
    auto data = std::make_unique<TdataList>();
    for (int s = 0; s < 12; ++s) {
        // The two draws are separate declarators and so happen in this order. Shear lies within
        // 0.25 of 0 and stretch within 0.2 of 1, which keeps the division by stretch below well
        // away from zero.
        const double shear = 0.25 * next(), stretch = 1 + 0.2 * next();
        auto sp = std::make_unique<TSpecimen>(7, 2);
        for (int i = 0; i < 7; ++i) {
            const Tcoords p = base[i];
            // x is multiplied by the stretch and y divided by it, so the stretch keeps the area.
            // With stretch 1.1 and shear 0.2, (2, 0.2) goes to about (2.24, 0.18) before the
            // noise. A braced list is evaluated from left to right, which fixes the order of the
            // two draws.
            sp->PutXY(i + 1, {stretch * p.x + shear * p.y + 0.05 * next(), p.y / stretch + 0.05 * next()});
        }
        sp->Centroids();
        sp->MinMax();
        data->Add(std::move(sp));
    }
    return data;
}

// The two uniform scores `coeffs` measure in the displacement of `shape`
// from `consensus`.
std::array<double, 2> MeasuredUniformScores(const Tmatrix& coeffs, const TSpecimen& consensus, const Txy& shape)
{
    // The coefficient matrix has one column per score and 2n rows, the x weights of all landmarks
    // first and then the y weights. Landmark 3 of 7 uses rows 3 and 10.
    const int n = consensus.nLM();
    std::array<double, 2> u{};
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= n; ++i) {
            const Tcoords d{shape.data()[i - 1].x - consensus.xy()->data()[i - 1].x,
                            shape.data()[i - 1].y - consensus.xy()->data()[i - 1].y};
            u[static_cast<std::size_t>(j - 1)] += coeffs.Getij(i, j) * d.x + coeffs.Getij(n + i, j) * d.y;
        }
    return u;
}

} // namespace

// A prediction made only of uniform scores must show those scores again when
// measured the way its weight matrix measured the specimens, whichever of the
// linear uniform methods made the matrix.
TEST(OrdinationPrediction, UniformScoresComeBackForEveryLinearUniformMethod)
{
    auto data = ShearedSample();
    // The result owns the consensus and the aligned specimens. The two references below point into
    // it, so it has to stay alive for the whole test.
    Superimposition superimposed = ComputeConsensus(*data, ConsensusOptions{}, NoProgress());
    const std::unique_ptr<TSpecimen>& consensus = superimposed.consensus;
    const std::unique_ptr<TdataList>& aligned = superimposed.aligned;
    // Seven landmarks give four principal warps, hence eight non-uniform columns, with the two
    // uniform scores in columns 9 and 10.
    const int n = 7, m = n - 3;
    for (TUniformMethod method : {TUniformMethod::uni_Bookstein96, TUniformMethod::uni_complement,
                                  TUniformMethod::uni_regression}) {
        SCOPED_TRACE(static_cast<int>(method));
        // Computed afresh for each method. The references taken below are into this result and end
        // with the iteration.
        std::optional<PartialWarpsResult> pwr =
            ComputePartialWarps(*aligned, *consensus, {method, 0.0}, NoProgress());
        ASSERT_TRUE(pwr);
        const std::unique_ptr<Tmatrix>& coeffs = pwr->uniformCoeffs;
        const std::unique_ptr<Tmatrix>& warps = pwr->warps;
        const std::unique_ptr<Tmatrix>& W = pwr->W;
        const std::unique_ptr<TVect>& energies = pwr->energies;
        ASSERT_EQ(W->nCols(), 2 * m + 2);
        // The method's directions are what its uniform columns measure.
        for (int s = 1; s <= aligned->Count(); ++s) {
            const auto u = MeasuredUniformScores(*coeffs, *consensus, *aligned->Item(s).xy());
            EXPECT_NEAR(u[0], W->Getij(s, 2 * m + 1), 1e-12);
            EXPECT_NEAR(u[1], W->Getij(s, 2 * m + 2), 1e-12);
        }
        // The ordination data borrows raw pointers to the consensus and the coefficients; both are
        // owned outside it and outlive the call that reads them.
        OrdinationData d;
        d.includeUniform = true;
        d.block2.Consensus = consensus.get();
        d.block2.UniformCoeffs = coeffs.get();
        const std::unique_ptr<Tmatrix> uvec = UniformDirections(d, 2);
        ASSERT_TRUE(uvec);
        for (const std::array<double, 2>& asked : {std::array{0.03, -0.02}, std::array{-0.05, 0.01}}) {
            // Only the last two of the ten entries are given values, so the deformation asked for
            // is purely uniform.
            TVect pw(2 * m + 2);
            pw.Puti(2 * m + 1, asked[0]);
            pw.Puti(2 * m + 2, asked[1]);
            // The directions turn the two scores into a displacement, and the coefficients measure
            // that displacement again. The scores come back only if the directions undo the
            // measurement of the same method.
            const std::unique_ptr<TSpecimen> estimate =
                EstimateShape(*consensus, pw, *warps, 0.0, *energies, uvec.get());
            const auto got = MeasuredUniformScores(*coeffs, *consensus, *estimate->xy());
            EXPECT_NEAR(got[0], asked[0], 1e-12);
            EXPECT_NEAR(got[1], asked[1], 1e-12);
        }
    }
}

TEST(OrdinationPrediction, AffineStrainUniformScoresAreRefused)
{
    auto consensus = std::make_unique<TSpecimen>(4, 2);
    OrdinationData d;
    d.includeUniform = true;
    d.affineStrainUniform = true;
    d.block2.Consensus = consensus.get();
    // FAIL records the failure and returns from the test, so the handler is reached only by a real
    // refusal. The handler looks for part of the message, which ties the test to that wording.
    try {
        (void)UniformDirections(d, 2);
        FAIL() << "no refusal";
    } catch (const EzelException& e) {
        EXPECT_NE(std::string(e.what()).find("affine-strain uniform scores"), std::string::npos);
    }
    d.includeUniform = false; // without uniform columns nothing needs going back
    EXPECT_EQ(UniformDirections(d, 2), nullptr);
}
