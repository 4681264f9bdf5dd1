// Procrustes superimposition: the similarity and rotation fits, the
// principal axes, the tangent projections and the consensus driver, checked
// by synthetic round trips (configurations built from one shape by known
// similarities) rather than copied numbers.
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "model/stage.h"
#include "shape/procrustes.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

using namespace korvane;
using namespace korvane::test;

namespace {

// Absolute tolerance for results that are exact up to rounding on configurations of about unit
// size. Checks on larger coordinates use a looser literal, such as the 1e-11 of the similarity
// round trip.
constexpr double kTight = 1e-12;

// One run of ComputeConsensus with everything it reports.
struct Gpa {
    // True only after every result has been taken over. Run resets it on any exception, so tests
    // assert it before reading the other fields.
    bool ok = false;
    // Both input and output of Run: when it is set beforehand, Run re-aligns onto it. A second Run
    // on the same object is therefore a re-alignment, not a fresh superimposition.
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<TdataList> aligned;
    // Order: smallest x, largest y, largest x, smallest y.
    std::array<double, 4> extent{};
    // One entry per pass: the squared distance the consensus moved in that pass. A re-alignment
    // leaves it empty.
    std::vector<double> changes;
    ReportLines report;
    RecordingErrors errors;
    RecordingProgress progress;

    // A full superimposition, or a re-alignment when a consensus is given; a
    // failure leaves no result.
    void Run(TdataList& data, TProjectionMethod projection, TScaleAlignedMethod scaling, bool alignReference,
             bool flip180 = false)
    {
        const ConsensusOptions options{projection, scaling, alignReference, flip180};
        // The old results go first so that a failure cannot leave them behind. The consensus is
        // not reset here because its presence chooses the branch below.
        aligned.reset();
        changes.clear();
        try {
            // Only the full superimposition goes through RunReported and writes to the report. The
            // re-alignment uses just the scaling method: projection, alignReference and flip180
            // have no effect on that branch.
            Superimposition s =
                consensus ? Realign(*consensus, data, scaling)
                          : RunReported<Superimposition>(
                                [&] { return ComputeConsensus(data, options, progress); },
                                [&](const Superimposition& v) { ReportConsensus(v, options, report.proc()); });
            // When the result brings no consensus of its own, the one passed in stays in place
            // instead of being overwritten with null.
            if (s.consensus)
                consensus = std::move(s.consensus);
            aligned = std::move(s.aligned);
            extent = s.extent;
            changes = std::move(s.changes);
            ok = true;
        } catch (...) {
            // This also drops a consensus the caller supplied, so after a failed re-alignment the
            // object holds no configuration at all.
            consensus.reset();
            aligned.reset();
            ok = false;
            // Rethrown so that the tests can check the exception type as well as the emptied
            // fields.
            throw;
        }
    }
};

// Treats each configuration as one long vector of 2n coordinates. The length comes from a, so b
// needs at least as many points.
double Dot(const Points& a, const Points& b)
{
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i].x * b[i].x + a[i].y * b[i].y;
    return s;
}

// Pointwise a - b. Starting from a copy of a gives the result its size; b must not be shorter.
Points Minus(const Points& a, const Points& b)
{
    Points d = a;
    for (std::size_t i = 0; i < a.size(); ++i)
        d[i] = Tcoords{a[i].x - b[i].x, a[i].y - b[i].y};
    return d;
}

// Square root of the summed squared distances from the centroid. For (0,0) and (2,0) the centroid
// is (1,0), the sum is 1 + 1 and the size is sqrt(2).
double CentroidSize(const Points& p)
{
    double mx = 0.0, my = 0.0, ss = 0.0;
    for (const auto& q : p)
        mx += q.x, my += q.y;
    mx /= static_cast<double>(p.size()), my /= static_cast<double>(p.size());
    for (const auto& q : p)
        ss += (q.x - mx) * (q.x - mx) + (q.y - my) * (q.y - my);
    return std::sqrt(ss);
}

// Sum x*y and sum x^2 - sum y^2 of a centred configuration: 0 and >= 0 when
// its first principal axis lies along x.
void ExpectOnPrincipalAxes(const Points& p, double tol)
{
    // The sums are taken about the origin, so an uncentred configuration would fail here even with
    // its axes in the right direction.
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (const auto& q : p)
        sxy += q.x * q.y, sxx += q.x * q.x, syy += q.y * q.y;
    EXPECT_NEAR(sxy, 0.0, tol);
    // The tolerance lets through a shape with equal spread in both directions, where rounding may
    // make the difference slightly negative.
    EXPECT_GE(sxx - syy, -tol);
}

// Specimens that are random similarities of one random shape.
std::vector<Points> SimilarCopies(std::mt19937_64& rng, const Points& base, int count)
{
    // The angles cover the full turn and the scales are all positive, so no copy is a mirror image
    // of the base.
    std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi), scale(0.2, 5.0),
        shift(-10.0, 10.0);
    std::vector<Points> out;
    for (int k = 0; k < count; ++k)
        out.push_back(Similar(base, angle(rng), scale(rng), shift(rng), shift(rng)));
    return out;
}

// As SimilarCopies, with every landmark jittered (a real sample's variation).
std::vector<Points> NoisyCopies(std::mt19937_64& rng, const Points& base, int count, double sd)
{
    // The jitter is added after scaling and shifting, so copies of different scale do not carry
    // the same noise relative to their size.
    std::vector<Points> out;
    for (auto& p : SimilarCopies(rng, base, count))
        out.push_back(Jitter(rng, p, sd));
    return out;
}

} // namespace

// --- report texts ------------------------------------------------------------------

TEST(ProcrustesTexts, ScalingAndProjectionLines)
{
    const struct {
        TScaleAlignedMethod scalingMethod;
        TProjectionMethod projectionMethod;
        const char* scaling;
        const char* projection;
    } cases[] = {
        {TScaleAlignedMethod::CosRho, TProjectionMethod::Orthogonal, "Alignment scaling method = cos(rho)",
         "Alignment projection method = orthogonal"},
        {TScaleAlignedMethod::UnitCentroidSize, TProjectionMethod::Stereographic,
         "Alignment scaling method = unit centroid size", "Alignment projection method = stereographic"},
        {TScaleAlignedMethod::None, TProjectionMethod::None, "Alignment scaling method = none",
         "Alignment projection method = none"},
    };
    // Each row pairs one scaling with one projection method only to save rows; the two texts are
    // independent of each other.
    for (const auto& c : cases) {
        EXPECT_EQ(ScalingMethodText(c.scalingMethod), c.scaling);
        EXPECT_EQ(ProjectionMethodText(c.projectionMethod), c.projection);
    }
}

// --- the two-dimensional fit -------------------------------------------------------------

TEST(FitToReference, RecoversAKnownSimilarity)
{
    // The trace adds the seed note to any failure message. The tests add different offsets to
    // ShapeSeed(), so each one draws its own random sequence.
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed());
    for (int trial = 0; trial < 20; ++trial) {
        // Sizes run from 3 to 11 landmarks, and 20 trials reach every size at least twice.
        const Points p = RandomPoints(rng, 3 + trial % 9);
        const Points target = SimilarCopies(rng, p, 1).front();
        const auto reference = Specimen(target);
        const auto config = Specimen(p);
        // This form returns a new array. The call further down passes the configuration as both
        // source and destination, so the fit must not overwrite coordinates it still has to read.
        const std::unique_ptr<Txy> result = FitToReference(*config->xy(), *reference);
        ASSERT_EQ(result->n(), reference->nLM());
        EXPECT_LT(MaxDifference(Points(result->data(), result->data() + result->n()), target), 1e-11);
        // In place: the configuration itself receives the fit.
        FitToReference(*config->xy(), *reference, *config->xy());
        // The tolerance is wider than kTight because scales up to 5 and shifts up to 10 make the
        // rounding errors larger than at unit size.
        EXPECT_LT(MaxDifference(PointsOf(*config), target), 1e-11);
    }
}

// For two centred configurations of unit size the least-squares scale factor is cos(rho), so the
// fitted copy, which started at size 1, ends at exactly that size. With rho = 60 degrees it would
// be 0.5.
TEST(FitToReference, FittedSizeOfUnitConfigurationsIsCosRho)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 1);
    for (int trial = 0; trial < 10; ++trial) {
        const ComplexShape a = NormalisedShape(RandomPoints(rng, 6));
        const ComplexShape b = NormalisedShape(RandomPoints(rng, 6));
        const auto reference = Specimen(FromComplex(b));
        const std::unique_ptr<Txy> fitted = FitToReference(*Specimen(FromComplex(a))->xy(), *reference);
        const Points f(fitted->data(), fitted->data() + fitted->n());
        // Both shapes are normalised before the fit; with any other size the fitted size would no
        // longer equal the cosine.
        EXPECT_NEAR(CentroidSize(f), ProcrustesCos(a, b), kTight);
        // The residual of a least-squares fit is orthogonal to the fit.
        EXPECT_NEAR(Dot(Minus(FromComplex(b), f), f), 0.0, kTight);
    }
}

// After centring, every coordinate is zero, so the scale factor would be a quotient of zeros. The
// fit has to throw instead of returning undefined numbers.
TEST(FitToReference, CoincidentPointsHaveNoFit)
{
    const auto reference = Specimen({{0, 0}, {1, 0}, {0, 1}});
    const auto collapsed = Specimen({{2, 2}, {2, 2}, {2, 2}});
    EXPECT_THROW(FitToReference(*collapsed->xy(), *reference), EPlatformError);
}

// --- principal axes ------------------------------------------------------------------------

TEST(PrincipalAxes, TurnsTheFirstAxisOntoXAndNeverReflects)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 2);
    // Counts the trials that turned by more than 45 degrees (pi/4 below), so the test can show
    // that it did not meet only small turns.
    int turnedPastRightAngle = 0;
    for (int trial = 0; trial < 40; ++trial) {
        // Every configuration also as its mirror image, which a rotation
        // taken straight from the decomposition could reflect back.
        Points p = RandomPoints(rng, 5 + trial % 4);
        // Odd trials negate x, which reverses the handedness, so both kinds of configuration pass
        // through the same checks.
        if (trial % 2)
            p = Affine(p, -1, 0, 0, 1);
        const ComplexShape before = NormalisedShape(p);
        auto s = Specimen(FromComplex(before));
        std::unique_ptr<Tmatrix> right = PrincipalAxes(*s);
        ASSERT_EQ(right->nRows(), 2);
        const ComplexShape after = AsComplex(PointsOf(*s));
        // A rotation leaves the cosine between the two unit shapes at 1. A reflection of an
        // asymmetric shape would lower it.
        EXPECT_NEAR(ProcrustesCos(before, after), 1.0, kTight) << "reflected or resized";
        EXPECT_LT(DistanceUpToRotation(before, after), kTight);
        ExpectOnPrincipalAxes(PointsOf(*s), kTight);
        // Element (1, 1) is the cosine of the turn. Keeping it at or above zero settles which of
        // the two opposite directions of the axis is chosen.
        EXPECT_GE(right->Getij(1, 1), 0.0);
        // The turn taken: within a right angle of the old x direction
        // (its first axis pointed the other way when its cosine was negative).
        Complex turn = 0.0;
        // As the shape has unit size, this sum is the turn itself as a complex number: if every
        // point were multiplied by i, the sum would be i and its argument 90 degrees.
        for (std::size_t i = 0; i < before.size(); ++i)
            turn += std::conj(before[i]) * after[i];
        EXPECT_GE(turn.real(), -kTight);
        // Repeating the call must keep the sign choice too; a routine that picked the opposite
        // direction would turn the shape by 180 degrees here.
        right = PrincipalAxes(*s); // a second turn changes nothing
        EXPECT_LT(MaxDifference(PointsOf(*s), FromComplex(after)), kTight);
        turnedPastRightAngle += std::abs(std::arg(turn)) > std::numbers::pi / 4 ? 1 : 0;
    }
    // Without at least one large turn the loop would prove little about the choice of direction.
    EXPECT_GT(turnedPastRightAngle, 0);
}

// --- the consensus ------------------------------------------------------------------------------

TEST(ComputeConsensus, SimilarCopiesGiveTheNormalisedShapeInOnePass)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 3);
    // The two settings share every check except orientation, which is either the principal axes or
    // that of the first specimen.
    for (bool alignReference : {false, true}) {
        SCOPED_TRACE(alignReference ? "align reference" : "no alignment");
        const Points base = RandomPoints(rng, 8);
        const auto copies = SimilarCopies(rng, base, 6);
        auto data = Dataset(copies);
        Gpa gpa;
        gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, alignReference);
        ASSERT_TRUE(gpa.ok);
        // Copies of one shape agree after the first fit, so one pass must be enough. The change is
        // a sum of squares: 1e-20 stands for a movement of about 1e-10.
        ASSERT_EQ(gpa.changes.size(), 1u);
        EXPECT_LT(gpa.changes[0], 1e-20);
        const Points c = PointsOf(*gpa.consensus);
        EXPECT_EQ(gpa.consensus->ID(), "Consensus configuration");
        EXPECT_NEAR(CentroidSize(c), 1.0, kTight);
        // Orientation is left out of this comparison because it depends on alignReference; the
        // branches below check it separately.
        EXPECT_LT(DistanceUpToRotation(NormalisedShape(base), AsComplex(c)), 1e-12);
        if (alignReference)
            ExpectOnPrincipalAxes(c, 1e-12);
        else // the first specimen is the reference and keeps its orientation
            EXPECT_LT(MaxDifference(c, FromComplex(NormalisedShape(copies[0]))), 1e-12);
        // The input is normalised in place; every aligned copy is the consensus.
        EXPECT_LT(MaxDifference(PointsOf(data->Item(3)), FromComplex(NormalisedShape(copies[2]))), 1e-12);
        ASSERT_EQ(gpa.aligned->Count(), 6);
        // Unit size and equal shapes leave nothing for the projection to alter, so even projected
        // specimens must coincide with the consensus.
        for (const auto& s : *gpa.aligned)
            EXPECT_LT(MaxDifference(PointsOf(*s), c), 1e-12);
    }
}

TEST(ComputeConsensus, IdenticalSpecimensReportOnePassOfZeroChange)
{
    const Points p = {{0, 0}, {4, 0}, {4, 3}, {1, 2}};
    auto data = Dataset({p, p, p});
    Gpa gpa;
    gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(gpa.ok);
    const auto& lines = gpa.report.lines;
    // The expected order is table heading, one row per pass, the note on the alignment, then the
    // consensus block. Only one pass row appears because three equal specimens converge at once.
    const std::vector<std::string> head = {"@H.....GPA iterations .....", " iter     change", "    1 0.00000000",
                                           "Reference aligned with its PCA axes.", " ", "Consensus configuration:",
                                           " ", "---Consensus configuration"};
    // Eight head lines and four landmarks make twelve lines. The assertion must come first because
    // the range and the index below rely on that length.
    ASSERT_EQ(lines.size(), head.size() + p.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head.size())),
              head);
    // The consensus lines: number and the two coordinates, 10 wide with 5 decimals.
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Landmarks count from 1 and report lines from 0: i = 0 compares landmark 1 with lines[8].
        const Tcoords c = gpa.consensus->GetXY(static_cast<int>(i) + 1);
        EXPECT_EQ(lines[head.size() + i], Format("%3d %10.5f %10.5f", static_cast<int>(i) + 1, c.x, c.y));
    }
}

// All landmarks of one specimen at a single point: refused by name before
// the iteration table starts, for a new consensus and for a re-alignment.
TEST(ComputeConsensus, SpecimenWithAllLandmarksAtOnePointIsRefusedByName)
{
    const Points good = {{0, 0}, {4, 0}, {4, 3}, {1, 2}};
    const Points collapsed = {{2.5, -1}, {2.5, -1}, {2.5, -1}, {2.5, -1}};
    // Equal in x only or in y only is a line, not a point: that one is fitted.
    const Points line = {{1, 0}, {1, 2}, {1, 5}, {1, 7}};
    // The line specimen has centroid (1, 3.5) and squared distances adding up to 29, so it has a
    // size and an orientation even though its x never varies.
    auto fine = Dataset({good, line, good});
    Gpa ok;
    ok.Run(*fine, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(ok.ok);

    auto data = Dataset({good, good, collapsed});
    // Item counts from 1, matching the "Specimen 3" of the message. The trailing blank checks that
    // the ID is trimmed before it is quoted.
    data->Item(3).setID("sp3 ");
    Gpa gpa;
    try {
        gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
        // Reached only if Run returns normally. FAIL leaves the test function by return, so the
        // handler does not catch it.
        FAIL() << "no exception";
    } catch (const EzelException& e) {
        EXPECT_EQ(std::string(e.what()), "Specimen 3 (ID=sp3) has all its landmarks at one point:\n"
                                         "it has no size or orientation to superimpose.");
    }
    // Not even the table heading may appear, which shows that the refusal comes before any
    // reporting.
    EXPECT_TRUE(gpa.report.lines.empty());
    EXPECT_EQ(gpa.consensus, nullptr);
    EXPECT_EQ(gpa.aligned, nullptr);

    // Re-aligning onto an existing consensus refuses it the same way.
    Gpa again;
    // Handing over the consensus of the successful run makes the next Run take the re-alignment
    // branch.
    again.consensus = std::move(ok.consensus);
    EXPECT_THROW(again.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true),
                 EzelException);
    // Run discards the given consensus as well when the re-alignment throws.
    EXPECT_EQ(again.consensus, nullptr);
}

TEST(ComputeConsensus, NoReportProcedureWritesNothingAndStillComputes)
{
    auto data = Dataset({{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {2, 0}, {0, 1}}});
    // Called directly, not through Gpa, to show that computing and reporting are separate steps:
    // the result is complete before any report procedure is involved.
    const Superimposition s = ComputeConsensus(*data, ConsensusOptions{}, NoProgress());
    EXPECT_TRUE(s.consensus && s.aligned && s.complete);
    // An empty procedure must be accepted; the test passes if this call returns without throwing.
    ReportConsensus(s, ConsensusOptions{}, AddProc());
}

// Projection onto the tangent plane at c leaves only differences at right angles to c. The dot
// product of x - c with c is then zero, whichever scaling came before.
TEST(ComputeConsensus, OrthogonalProjectionLeavesEveryAlignedSpecimenOrthogonalToTheConsensus)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 4);
    for (TScaleAlignedMethod scaling : {TScaleAlignedMethod::CosRho, TScaleAlignedMethod::UnitCentroidSize}) {
        auto data = Dataset(NoisyCopies(rng, RandomPoints(rng, 10), 12, 0.08));
        Gpa gpa;
        gpa.Run(*data, TProjectionMethod::Orthogonal, scaling, true);
        ASSERT_TRUE(gpa.ok);
        // The final consensus is the point of tangency, so a projection onto the one from an
        // earlier pass would fail this check.
        const Points c = PointsOf(*gpa.consensus);
        for (const auto& s : *gpa.aligned)
            EXPECT_NEAR(Dot(Minus(PointsOf(*s), c), c), 0.0, kTight);
    }
}

TEST(ComputeConsensus, StereographicProjectionDividesByCosRho)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 5);
    const auto copies = NoisyCopies(rng, RandomPoints(rng, 7), 9, 0.1);
    // Two separate data sets are needed because a run normalises its input in place.
    auto plainData = Dataset(copies), stereoData = Dataset(copies);
    Gpa plain, stereo;
    plain.Run(*plainData, TProjectionMethod::None, TScaleAlignedMethod::UnitCentroidSize, true);
    stereo.Run(*stereoData, TProjectionMethod::Stereographic, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(plain.ok && stereo.ok);
    // The projection changes only the aligned specimens, so the consensus of the plain run serves
    // as reference for both.
    const Points c = PointsOf(*plain.consensus);
    for (int k = 1; k <= 9; ++k) {
        const Points x = PointsOf(plain.aligned->Item(k));
        // Two unit vectors at angle rho lie 2 sin(rho / 2) apart, which is solved here for rho. A
        // distance of 1 gives 60 degrees, whose cosine 0.5 doubles every coordinate below.
        const double rho = 2.0 * std::asin(std::sqrt(Dot(Minus(x, c), Minus(x, c))) / 2.0);
        Points expected = x;
        for (auto& q : expected)
            q = Tcoords{q.x / std::cos(rho), q.y / std::cos(rho)};
        EXPECT_LT(MaxDifference(PointsOf(stereo.aligned->Item(k)), expected), kTight);
    }
}

TEST(ComputeConsensus, ScalingMethodSetsTheSizeOfTheAlignedSpecimens)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 6);
    const auto copies = NoisyCopies(rng, RandomPoints(rng, 9), 10, 0.1);
    for (TScaleAlignedMethod scaling : {TScaleAlignedMethod::CosRho, TScaleAlignedMethod::UnitCentroidSize}) {
        auto data = Dataset(copies);
        Gpa gpa;
        // Projection is off because it would change the sizes this test measures.
        gpa.Run(*data, TProjectionMethod::None, scaling, false);
        ASSERT_TRUE(gpa.ok);
        // The last pass fitted onto the consensus before its final update,
        // which moved it by sqrt(change).
        const double tol = 4.0 * std::sqrt(gpa.changes.back()) + kTight;
        // The cosine is measured against the final consensus, while the size was set by the fit
        // before it; tol covers that gap.
        const ComplexShape c = AsComplex(PointsOf(*gpa.consensus));
        for (int k = 1; k <= 10; ++k) {
            const TSpecimen& s = gpa.aligned->Item(k);
            const double size = CentroidSize(PointsOf(s));
            if (scaling == TScaleAlignedMethod::UnitCentroidSize) {
                EXPECT_NEAR(size, 1.0, kTight);
            } else {
                const double cosRho = ProcrustesCos(NormalisedShape(copies[static_cast<std::size_t>(k - 1)]), c);
                // Makes sure the noise matters: if the cosine were practically 1, both scaling
                // methods would give the same size and the test could not tell them apart.
                EXPECT_LT(cosRho, 1.0 - 1e-4);
                EXPECT_NEAR(size, cosRho, tol);
            }
            // The size stored with the specimen must describe the scaled coordinates, not the ones
            // it had before the fit.
            EXPECT_NEAR(s.csize(), size, kTight);
        }
    }
}

TEST(ComputeConsensus, StopsAfterSixteenPasses)
{
    // With cos(rho) scaling every pass is one step of the power method on
    // S = sum z z* of the unit-size specimens z (complex coordinates): the
    // fitted specimen is (z* c) z. Two orthonormal shapes u1, u2 mixed so
    // that S has eigenvalues 11 +- sqrt(0.5) converge far too slowly from
    // the start (u1 + u2)/sqrt(2) to meet the threshold in 16 passes.
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 7);
    const int n = 6;
    const ComplexShape u1 = NormalisedShape(RandomPoints(rng, n));
    ComplexShape u2 = NormalisedShape(RandomPoints(rng, n));
    // Removes from u2 its part along u1. As u1 has unit size, the complex inner product is
    // directly the factor to subtract, and the conjugate makes any common rotation vanish as well.
    Complex overlap = 0.0;
    for (int i = 0; i < n; ++i)
        overlap += std::conj(u1[static_cast<std::size_t>(i)]) * u2[static_cast<std::size_t>(i)];
    for (int i = 0; i < n; ++i)
        u2[static_cast<std::size_t>(i)] -= overlap * u1[static_cast<std::size_t>(i)];
    // The subtraction shortened u2, so it is brought back to unit size; otherwise the eigenvalues
    // stated above would not hold.
    u2 = NormalisedShape(FromComplex(u2));
    // The mixtures need no unit size: a run normalises its input, so mix(1, 1) becomes (u1 +
    // u2)/sqrt(2).
    auto mix = [&](double a, double b) {
        ComplexShape z(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < z.size(); ++i)
            z[i] = a * u1[i] + b * u2[i];
        return FromComplex(z);
    };
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    // This specimen must come first, because without alignment the first one supplies the starting
    // reference.
    std::vector<Points> specimens = {mix(1, 1)};
    for (int k = 0; k < 10; ++k) {
        specimens.push_back(Similar(mix(1, 1), angle(rng), 2.0, 1.0, -1.0));
        specimens.push_back(Similar(mix(1, -1), angle(rng), 0.5, -3.0, 2.0));
    }
    // This makes 11 copies of mix(1, 1), 10 of mix(1, -1) and one u1. In the basis u1, u2 that
    // gives S = [[11.5, 0.5], [0.5, 10.5]]. The eigenvalue ratio is about 0.88, so 16 passes only
    // shrink the error to roughly an eighth.
    specimens.push_back(mix(1, 0));
    auto data = Dataset(specimens);
    Gpa gpa;
    // The cos(rho) scaling is essential, since the power method argument does not hold when the
    // fitted specimens are brought back to unit size.
    gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::CosRho, false);
    ASSERT_TRUE(gpa.ok);
    ASSERT_EQ(gpa.changes.size(), 16u);
    // The last change is still large, so the pass limit ended the iteration and not convergence.
    EXPECT_GE(gpa.changes.back(), 1e-7);
    // Two heading lines precede the table, so row 16 sits at index 17.
    EXPECT_EQ(gpa.report.lines[2 + 15].substr(0, 6), "   16 ");
    EXPECT_EQ(gpa.progress.cancelChecks, 1); // after the 10th pass
}

TEST(ComputeConsensus, Flip180TurnsTheConsensusAndEveryAlignedSpecimen)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 8);
    bool seen[2] = {false, false}; // landmark 1 right / left of the origin without the flip
    // Draws new samples until landmark 1 has been on both sides, with at most 40 attempts. This
    // shows that the flip turns the result whichever way it points, rather than forcing one side.
    for (int trial = 0; trial < 40 && !(seen[0] && seen[1]); ++trial) {
        const auto copies = NoisyCopies(rng, RandomPoints(rng, 6), 5, 0.05);
        auto plainData = Dataset(copies), flippedData = Dataset(copies);
        Gpa plain, flipped;
        plain.Run(*plainData, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true, false);
        flipped.Run(*flippedData, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true, true);
        ASSERT_TRUE(plain.ok && flipped.ok);
        const double x1 = plain.consensus->GetXY(1).x;
        seen[x1 > 0 ? 0 : 1] = true;
        // A negative product means the two x values have opposite signs.
        EXPECT_LT(x1 * flipped.consensus->GetXY(1).x, 0.0);
        // Negating both coordinates is a half turn, not a reflection, so the handedness stays the
        // same.
        const Points turned = Affine(PointsOf(*plain.consensus), -1, 0, 0, -1);
        EXPECT_LT(MaxDifference(PointsOf(*flipped.consensus), turned), kTight);
        // The last pass moved the consensus off the axes by about sqrt(change).
        ExpectOnPrincipalAxes(PointsOf(*flipped.consensus), 4.0 * std::sqrt(flipped.changes.back()) + kTight);
        for (int k = 1; k <= 5; ++k)
            EXPECT_LT(MaxDifference(PointsOf(flipped.aligned->Item(k)),
                                    Affine(PointsOf(plain.aligned->Item(k)), -1, 0, 0, -1)),
                      kTight);
        // Compared exactly: the flip must not influence the numbers of the iteration at all.
        EXPECT_EQ(flipped.changes, plain.changes);
        // A half turn swaps and negates opposite edges. An extent of {-1, 2, 3, -4} becomes {-3,
        // 4, 1, -2}, so the new left edge is the negated old right edge.
        const auto& e = plain.extent;
        EXPECT_LT(MaxDifference({{flipped.extent[0], flipped.extent[1]}, {flipped.extent[2], flipped.extent[3]}},
                                {{-e[2], -e[3]}, {-e[0], -e[1]}}),
                  kTight);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(ComputeConsensus, AlignedSpecimensCarryIdCommentAndOrigScale)
{
    auto data = Dataset({{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {2, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 3}}});
    data->Item(1).setID("first");
    // An empty ID is replaced by "Aligned" and the specimen's position, whereas the IDs of items 1
    // and 3 are carried over unchanged.
    data->Item(2).setID("");
    data->Item(2).setComment("a comment");
    data->Item(2).setOrigScale(2.5);
    Gpa gpa;
    gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(gpa.ok);
    EXPECT_EQ(gpa.aligned->Item(1).ID(), "first");
    EXPECT_EQ(gpa.aligned->Item(2).ID(), "Aligned 2");
    EXPECT_EQ(gpa.aligned->Item(2).comment(), "a comment");
    EXPECT_EQ(gpa.aligned->Item(2).OrigScale(), 2.5);
    EXPECT_EQ(gpa.aligned->Item(3).ID(), "S3");
}

TEST(ComputeConsensus, ExtentCoversTheConsensusAndTheAlignedSpecimens)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 9);
    auto data = Dataset(NoisyCopies(rng, RandomPoints(rng, 7), 8, 0.2));
    Gpa gpa;
    gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::CosRho, true);
    ASSERT_TRUE(gpa.ok);
    // The start values lie far outside any aligned coordinate, so the first point replaces all
    // four.
    double minX = 1e9, maxY = -1e9, maxX = -1e9, minY = 1e9;
    auto widen = [&](const Points& p) {
        for (const auto& q : p)
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y),
            maxY = std::max(maxY, q.y);
    };
    widen(PointsOf(*gpa.consensus));
    for (const auto& s : *gpa.aligned)
        widen(PointsOf(*s));
    // The comparison is exact, so the extent has to be taken from the final coordinates, after
    // scaling and projection, in the order minX, maxY, maxX, minY.
    EXPECT_EQ(gpa.extent, (std::array<double, 4>{minX, maxY, maxX, minY}));
}

TEST(ComputeConsensus, RealignmentFitsOntoTheGivenConsensusWithoutPassesOrProjection)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 10);
    const Points base = RandomPoints(rng, 7);
    auto first = Dataset(NoisyCopies(rng, base, 6, 0.1));
    Gpa full;
    full.Run(*first, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(full.ok);
    const Points c = PointsOf(*full.consensus);

    const auto copies = NoisyCopies(rng, base, 4, 0.1);
    auto second = Dataset(copies);
    Gpa again;
    // Setting the consensus selects the re-alignment; full no longer owns it, which is why c was
    // copied first.
    again.consensus = std::move(full.consensus);
    // A leftover entry from an imagined earlier run, which must be gone afterwards.
    again.changes = {1.0};
    again.Run(*second, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.report.lines.empty());
    EXPECT_TRUE(again.changes.empty());
    // Exact equality: the given consensus must not be refitted, renormalised or turned.
    EXPECT_EQ(PointsOf(*again.consensus), c);
    ASSERT_EQ(again.aligned->Count(), 4);
    bool someOffTheTangentPlane = false;
    for (int k = 1; k <= 4; ++k) {
        const Points x = PointsOf(again.aligned->Item(k));
        EXPECT_NEAR(CentroidSize(x), 1.0, kTight);
        // Unit size and rotated onto c: the fit of the normalised input.
        const ComplexShape z = NormalisedShape(copies[static_cast<std::size_t>(k - 1)]);
        EXPECT_LT(DistanceUpToRotation(z, AsComplex(x)), kTight);
        // For unit vectors this product is cos(rho) - 1, which projection would have made zero.
        // One specimen clearly away from zero is enough to show that none was applied, despite the
        // Orthogonal argument.
        someOffTheTangentPlane |= std::fabs(Dot(Minus(x, c), c)) > 1e-6;
    }
    EXPECT_TRUE(someOffTheTangentPlane);
}

TEST(ComputeConsensus, ShowsTheGaugeAndTheBusyCursorWhileItRuns)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 11);
    auto data = Dataset(NoisyCopies(rng, RandomPoints(rng, 6), 6, 0.3));
    Gpa gpa;
    gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true);
    ASSERT_TRUE(gpa.ok);
    EXPECT_EQ(gpa.progress.shows, 1);
    EXPECT_EQ(gpa.progress.hides, 1);
    // The count must be back at zero, so every start of the busy cursor was matched by an end.
    EXPECT_EQ(gpa.progress.busy, 0);
    // One call sets the gauge to 0 at the start, then each pass adds one more.
    ASSERT_EQ(gpa.progress.gauge.size(), gpa.changes.size() + 1);
    EXPECT_EQ(gpa.progress.gauge[0], 0);
    // The gauge rises as the change falls: a change of 0.25 shows as 75.
    for (std::size_t k = 0; k < gpa.changes.size(); ++k)
        EXPECT_EQ(gpa.progress.gauge[k + 1], static_cast<int>(std::lround((1.0 - gpa.changes[k]) * 100.0)));
}

namespace {

// Fails at the given gauge call with the given exception.
template <class E>
class FailingProgress : public RecordingProgress {
public:
    // The count starts at 1 and includes the opening call with 0, so a value of 2 fails in the
    // first pass.
    explicit FailingProgress(std::size_t at) : at_(at) {}
    void SetGauge(int percent) override
    {
        // Recording comes first, so the size of the list already includes the current call when it
        // is compared.
        RecordingProgress::SetGauge(percent);
        if (gauge.size() == at_)
            throw E(std::string("failing progress"));
    }

private:
    std::size_t at_;
};

// FailingProgress constructs its exception from a string, which std::bad_alloc does not accept.
// This type takes the text and drops it, yet is still caught as std::bad_alloc.
struct BadAlloc : std::bad_alloc {
    explicit BadAlloc(const std::string&) {}
};

} // namespace

TEST(ComputeConsensus, OutOfMemoryIsShownAndLeavesTheOutputsEmpty)
{
    auto data = Dataset({{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {2, 0}, {0, 1}}});
    FailingProgress<BadAlloc> progress(2); // during the first pass
    Gpa gpa;
    try {
        // Written out instead of using Gpa::Run, which always passes its own progress object. Here
        // gpa only lends its report.
        RunReported<Superimposition>([&] { return ComputeConsensus(*data, ConsensusOptions{}, progress); },
                                     [&](const Superimposition& v) { ReportConsensus(v, {}, gpa.report.proc()); });
        FAIL() << "no exception";
    } catch (const EzelException& e) {
        // The std::bad_alloc thrown inside the computation must arrive as an EzelException with
        // this text.
        EXPECT_STREQ(e.what(), "Out of memory allocating arrays");
    }
    // The pass under way when memory ran out is not in the table.
    EXPECT_EQ(gpa.report.lines, (std::vector<std::string>{"@H.....GPA iterations .....", " iter     change"}));
    // The gauge and the busy cursor must be released when an exception leaves the computation, not
    // only on success.
    EXPECT_EQ(progress.hides, 1);
    EXPECT_EQ(progress.busy, 0);
}

TEST(ComputeConsensus, OtherFailuresArePassedOnAndLeaveTheOutputsEmpty)
{
    {
        // A specimen with a landmark fewer than the first.
        auto data = Dataset({{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 0}, {2, 0}, {0, 1}}});
        Gpa gpa;
        EXPECT_THROW(gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true),
                     EzelException);
        EXPECT_FALSE(gpa.consensus);
        EXPECT_FALSE(gpa.aligned);
        // One hide even on this path: the gauge was already showing when the differing landmark
        // count was detected.
        EXPECT_EQ(gpa.progress.hides, 1);
        EXPECT_EQ(gpa.progress.busy, 0);
        EXPECT_TRUE(gpa.errors.shown.empty());
    }
    {
        // A specimen whose landmarks all coincide cannot be fitted: refused
        // by name (see SpecimenWithAllLandmarksAtOnePointIsRefusedByName).
        auto data = Dataset({{{0, 0}, {1, 0}, {0, 1}}, {{2, 2}, {2, 2}, {2, 2}}});
        Gpa gpa;
        EXPECT_THROW(gpa.Run(*data, TProjectionMethod::Orthogonal, TScaleAlignedMethod::UnitCentroidSize, true),
                     EzelException);
        EXPECT_FALSE(gpa.consensus);
        EXPECT_FALSE(gpa.aligned);
    }
    {
        auto data = Dataset({{{0, 0}, {1, 0}, {0, 1}}});
        // Unlike running out of memory, a std::runtime_error must come through RunReported with
        // its type unchanged.
        FailingProgress<std::runtime_error> progress(2);
        const ConsensusOptions options{.alignReference = false};
        EXPECT_THROW(RunReported<Superimposition>([&] { return ComputeConsensus(*data, options, progress); },
                                                  [](const Superimposition&) {}),
                     std::runtime_error);
        EXPECT_EQ(progress.busy, 0);
    }
}

// --- three dimensions ---------------------------------------------------------------------------

namespace {

using Points3 = std::vector<Tcoords3>;

Points3 RandomPoints3(std::mt19937_64& rng, int n)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Points3 p(static_cast<std::size_t>(n));
    // Braced initialisers are evaluated from left to right, so x, y and z take their random
    // numbers in a fixed order.
    for (auto& q : p)
        q = Tcoords3{u(rng), u(rng), u(rng)};
    return p;
}

// A random rotation from a random unit quaternion, as rows of a 3 x 3 matrix.
std::array<std::array<double, 3>, 3> RandomRotation(std::mt19937_64& rng)
{
    // Four independent normal values, scaled to length 1, are spread evenly over the unit sphere,
    // so no rotation is favoured over another.
    std::normal_distribution<double> g;
    double a = g(rng), b = g(rng), c = g(rng), d = g(rng);
    const double norm = std::sqrt(a * a + b * b + c * c + d * d);
    a /= norm, b /= norm, c /= norm, d /= norm;
    // These entries form a proper rotation only because the quaternion has unit length. (1, 0, 0,
    // 0) gives the identity and (0, 0, 0, 1) the half turn about z, with diagonal -1, -1, 1.
    return {{{a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
             {2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)},
             {2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d}}};
}

// p R s + t: row vectors times R.
Points3 Transform(const Points3& p, const std::array<std::array<double, 3>, 3>& r, double s = 1.0,
                  Tcoords3 t = {})
{
    Points3 out;
    for (const auto& q : p) {
        const double v[3] = {q.x, q.y, q.z};
        double w[3] = {0, 0, 0};
        // Each result coordinate j is the point times column j, so the point (1, 0, 0) comes out
        // as the first row of r.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                w[j] += v[i] * r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        // The shift is added after rotation and scaling, so it is neither turned nor enlarged.
        out.push_back(Tcoords3{w[0] * s + t.x, w[1] * s + t.y, w[2] * s + t.z});
    }
    return out;
}

std::unique_ptr<Txyz> ToXyz(const Points3& p)
{
    auto a = std::make_unique<Txyz>(static_cast<int>(p.size()));
    std::copy(p.begin(), p.end(), a->data());
    return a;
}

Points3 Of(const Txyz& a) { return Points3(a.data(), a.data() + a.n()); }

// Normalises a copy in place through Txyz, so the caller's points stay as they were.
Points3 Normalised3(const Points3& p)
{
    Txyz a(static_cast<int>(p.size()));
    std::copy(p.begin(), p.end(), a.data());
    a.Normalize();
    return Of(a);
}

double MaxDifference3(const Points3& a, const Points3& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max({worst, std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y), std::fabs(a[i].z - b[i].z)});
    return worst;
}

// The signed volume of the tetrahedron of points 1 to 4: its sign is the
// configuration's handedness.
double Volume(const Points3& p)
{
    // Taking point 1 as origin removes the position. At least four points are required.
    auto d = [&](int i) { return Tcoords3{p[i].x - p[0].x, p[i].y - p[0].y, p[i].z - p[0].z}; };
    const Tcoords3 a = d(1), b = d(2), c = d(3);
    // The triple product is six times the tetrahedron's volume: edges along the three unit axes
    // give 1, not 1/6. The factor does not matter, as the callers use only the sign.
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

} // namespace

TEST(RotateOnto, RecoversARotationAndNeverReflects)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 12);
    for (int trial = 0; trial < 10; ++trial) {
        // Unit size is required here because the expected relation between rho and d below holds
        // for unit vectors.
        const Points3 x = Normalised3(RandomPoints3(rng, 5 + trial));
        const auto r = RandomRotation(rng);
        const Points3 y = Transform(x, r);
        std::unique_ptr<Txyz> result = RotateOnto(static_cast<int>(x.size()), *ToXyz(x), *ToXyz(y));
        EXPECT_LT(MaxDifference3(Of(*result), y), 1e-12);
        // Starting at -1, a value no distance can have, exposes a call that does not write its
        // outputs.
        double rho = -1.0, d = -1.0;
        ProcrustesDistance(static_cast<int>(x.size()), *ToXyz(x), *ToXyz(y), rho, d);
        EXPECT_NEAR(d, 0.0, 1e-12);
        EXPECT_NEAR(rho, 0.0, 1e-12);

        // A mirror image cannot be reached by a rotation: the result keeps
        // the handedness and the shape of x, and its distance is reported.
        const Points3 mirrored = Transform(y, {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
        result = RotateOnto(static_cast<int>(x.size()), *ToXyz(x), *ToXyz(mirrored));
        const Points3 turned = Of(*result);
        // A positive product means the same sign, so x was turned but not reflected.
        EXPECT_GT(Volume(turned) * Volume(x), 0.0);
        ProcrustesDistance(static_cast<int>(x.size()), *ToXyz(x), *ToXyz(mirrored), rho, d);
        double ss = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            ss += std::pow(mirrored[i].x - turned[i].x, 2) + std::pow(mirrored[i].y - turned[i].y, 2) +
                  std::pow(mirrored[i].z - turned[i].z, 2);
        EXPECT_NEAR(d, std::sqrt(ss), 1e-12);
        // Ensures that the mirror image really is out of reach; for a flat configuration a
        // rotation could match it and the checks here would be empty.
        EXPECT_GT(d, 1e-3);
        // The same chord relation as in two dimensions: d = 2 sin(rho / 2).
        EXPECT_NEAR(rho, 2.0 * std::asin(d / 2.0), 1e-12);
        // No rotation of x comes closer to the mirror image than the one found.
        for (int k = 0; k < 20; ++k) {
            // Turning the found result further still covers all rotations of x, since two
            // rotations in a row are again one.
            const Points3 other = Transform(turned, RandomRotation(rng));
            double ssOther = 0.0;
            for (std::size_t i = 0; i < x.size(); ++i)
                ssOther += std::pow(mirrored[i].x - other[i].x, 2) + std::pow(mirrored[i].y - other[i].y, 2) +
                           std::pow(mirrored[i].z - other[i].z, 2);
            // Twenty random rotations cannot prove the minimum, but a wrong optimum would very
            // likely be beaten by one of them.
            EXPECT_GE(ssOther, ss - 1e-12);
        }
    }
}

TEST(ComputeConsensus3D, RotatedCopiesGiveTheNormalisedShape)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 13);
    const Points3 base = RandomPoints3(rng, 7);
    std::uniform_real_distribution<double> scale(0.5, 3.0), shift(-5.0, 5.0);
    for (TScaleAlignedMethod scaling : {TScaleAlignedMethod::CosRho, TScaleAlignedMethod::UnitCentroidSize}) {
        auto data = std::make_unique<TdataList>();
        for (int k = 0; k < 5; ++k) {
            const Points3 p = Transform(base, RandomRotation(rng), scale(rng), {shift(rng), shift(rng), shift(rng)});
            // The arguments are the number of landmarks and of dimensions. The copy below relies
            // on the array already having room for all seven points.
            auto s = std::make_unique<TSpecimen>(7, 3);
            std::copy(p.begin(), p.end(), s->xyz()->data());
            data->Add(std::move(s));
        }
        Gpa gpa;
        gpa.Run(*data, TProjectionMethod::Orthogonal, scaling, true);
        ASSERT_TRUE(gpa.ok);
        ASSERT_EQ(gpa.changes.size(), 1u);
        ASSERT_EQ(gpa.consensus->nDims(), 3);
        double rho = -1.0, d = -1.0;
        // The orientation of the consensus is not known in advance, so it is compared by a
        // distance that ignores rotation.
        ProcrustesDistance(7, *ToXyz(Normalised3(base)), *gpa.consensus->xyz(), rho, d);
        EXPECT_NEAR(d, 0.0, 1e-12);
        for (const auto& s : *gpa.aligned) {
            EXPECT_LT(MaxDifference3(Of(*s->xyz()), Of(*gpa.consensus->xyz())), 1e-12);
            EXPECT_NEAR(s->csize(), 1.0, 1e-12); // cos(0) = 1 as well
        }
    }
}

TEST(ComputeConsensus3D, CosRhoScalingShrinksTheAlignedSpecimens)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 14);
    const Points3 base = RandomPoints3(rng, 6);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<Points3> specimens;
    for (int k = 0; k < 6; ++k) {
        // No scale or shift here, so the noise has the same weight in every specimen.
        Points3 p = Transform(base, RandomRotation(rng));
        for (auto& q : p)
            q.x += noise(rng), q.y += noise(rng), q.z += noise(rng);
        specimens.push_back(p);
    }
    // The raw specimens are kept apart from the data, so both scaling methods start from the same
    // coordinates.
    for (TScaleAlignedMethod scaling : {TScaleAlignedMethod::CosRho, TScaleAlignedMethod::UnitCentroidSize}) {
        auto data = std::make_unique<TdataList>();
        for (const auto& p : specimens) {
            auto s = std::make_unique<TSpecimen>(6, 3);
            std::copy(p.begin(), p.end(), s->xyz()->data());
            data->Add(std::move(s));
        }
        Gpa gpa;
        gpa.Run(*data, TProjectionMethod::None, scaling, false);
        ASSERT_TRUE(gpa.ok);
        // As in two dimensions, the sizes come from a fit onto the consensus before its last
        // movement of sqrt(change).
        const double tol = 4.0 * std::sqrt(gpa.changes.back()) + 1e-12;
        for (int k = 1; k <= 6; ++k) {
            const TSpecimen& s = gpa.aligned->Item(k);
            double rho = 0.0, d = 0.0;
            // The raw specimen is normalised again for the distance, because the aligned one may
            // already have been scaled by cos(rho).
            ProcrustesDistance(6, *ToXyz(Normalised3(specimens[static_cast<std::size_t>(k - 1)])),
                               *gpa.consensus->xyz(), rho, d);
            EXPECT_NEAR(s.csize(), scaling == TScaleAlignedMethod::UnitCentroidSize ? 1.0 : std::cos(rho), tol);
            if (scaling == TScaleAlignedMethod::CosRho) {
                // A strict bound without tolerance: noisy specimens never match the consensus
                // exactly, so their cosine stays below 1.
                EXPECT_LT(s.csize(), 1.0);
            }
        }
    }
}
