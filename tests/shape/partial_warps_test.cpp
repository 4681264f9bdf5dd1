// Partial warps and the uniform component: uniform deformations of a
// consensus score only on the uniform columns, the alpha weights, the
// weight-matrix layout, the three-landmark paths, the strain of an affine
// map, and the failure paths of the driver.
#include "common/test_support.h"
#include "model/numfmt.h"
#include "numeric/vector_variants.h"
#include "model/stage.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape/thin_plate_spline.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

using namespace korvane;
using namespace korvane::test;

namespace {

// One run of ComputePartialWarps with everything it reports.
struct Warps {
    // Set by each Run; the matrices below are filled only when it is true.
    bool ok = false;
    std::unique_ptr<Tmatrix> L, uniformCoeffs, warps, W, Linv;
    std::unique_ptr<TVect> energies;
    ReportLines report;
    RecordingErrors errors;
    RecordingProgress progress;

    // As the partial-warps command runs it: the report from the value (as far
    // as it got), a failure of the computation shown, giving no result.
    void Run(const TdataList& aligned, const TSpecimen& consensus, TUniformMethod method, double alpha = 0.0)
    {
        // Stays empty when the computation throws, which is how ok becomes false.
        std::optional<PartialWarpsResult> result;
        try {
            result = RunReported<PartialWarpsResult>(
                [&] { return ComputePartialWarps(aligned, consensus, {method, alpha}, progress); },
                [&](const PartialWarpsResult& v) { ReportPartialWarps(v, report.proc()); });
        } catch (const EzelException& e) {
            // Only this exception type is turned into a shown error. Any other leaves Run and
            // reaches the test.
            errors.ShowError(e.what());
        }
        ok = result.has_value();
        // After a failure an empty value takes the place of the result, so the moves below also
        // clear whatever the members held before the call.
        PartialWarpsResult r = ok ? std::move(*result) : PartialWarpsResult{};
        L = std::move(r.L);
        uniformCoeffs = std::move(r.uniformCoeffs);
        warps = std::move(r.warps);
        W = std::move(r.W);
        Linv = std::move(r.Linv);
        energies = std::move(r.energies);
    }
    // True only if not one output is left, which the failure tests use to show that no partial
    // result gets out.
    bool AllEmpty() const { return !L && !uniformCoeffs && !warps && !W && !Linv && !energies; }
};

// A centred, unit-size configuration on its principal axes: a consensus.
std::unique_ptr<TSpecimen> RandomConsensus(std::mt19937_64& rng, int n)
{
    // The rotation to principal axes comes after normalising, and the Bookstein method requires it
    // of its reference. Centroids and MinMax are called last, because the rotation changes the
    // coordinates.
    auto c = Specimen(FromComplex(NormalisedShape(RandomPoints(rng, n))));
    PrincipalAxes(*c);
    c->setID("Consensus configuration");
    c->Centroids();
    c->MinMax();
    return c;
}

// uni_none is left out, as it adds no uniform columns to check.
const TUniformMethod kUniformMethods[] = {TUniformMethod::uni_Affine, TUniformMethod::uni_Bookstein96,
                                          TUniformMethod::uni_complement, TUniformMethod::uni_regression};

// Gives readable names for failure messages. The switch has no default, so a compiler can warn
// about an enumerator that has no case.
const char* Name(TUniformMethod m)
{
    switch (m) {
    case TUniformMethod::uni_none:
        return "uni_none";
    case TUniformMethod::uni_Affine:
        return "uni_Affine";
    case TUniformMethod::uni_Bookstein96:
        return "uni_Bookstein96";
    case TUniformMethod::uni_complement:
        return "uni_complement";
    case TUniformMethod::uni_regression:
        return "uni_regression";
    }
    return "?";
}

} // namespace

// --- scores --------------------------------------------------------------------------------

TEST(PartialWarps, UniformDeformationsScoreOnlyOnTheUniformColumns)
{
    SCOPED_TRACE(ShapeSeedNote());
    // The generator starts from the shared seed plus a fixed offset, so these draws do not depend
    // on which tests ran before.
    std::mt19937_64 rng(ShapeSeed() + 30);
    const int n = 9;
    const auto consensus = RandomConsensus(rng, n);
    const Points c = PointsOf(*consensus);
    // The consensus itself, then shears and stretches of it.
    std::vector<Points> specimens = {c};
    std::uniform_real_distribution<double> amount(0.05, 0.3);
    for (int k = 0; k < 6; ++k) {
        const double s = amount(rng);
        // Odd k gives a shear and even k a stretch, both of determinant 1: s = 0.25 stretches by
        // 1.25 one way and by 0.8 the other. The displacements are then linear in the coordinates
        // of the consensus, and the bending warps are orthogonal to all such displacements.
        specimens.push_back(k % 2 ? Affine(c, 1.0, s, 0.0, 1.0) : Affine(c, 1.0 + s, 0.0, 0.0, 1.0 / (1.0 + s)));
    }
    const auto aligned = Dataset(specimens);
    for (TUniformMethod method : kUniformMethods) {
        SCOPED_TRACE(Name(method));
        Warps w;
        w.Run(*aligned, *consensus, method);
        ASSERT_TRUE(w.ok);
        ASSERT_EQ(w.W->nCols(), 2 * (n - 3) + 2);
        for (int s = 1; s <= 7; ++s) {
            for (int j = 1; j <= 2 * (n - 3); ++j)
                EXPECT_NEAR(w.W->Getij(s, j), 0.0, 1e-10) << "specimen " << s << ", column " << j;
            // With n = 9 the warps take columns 1 to 12 and the uniform scores 13 and 14. Their
            // joint length is tested, because the methods may divide a deformation between the two
            // columns differently.
            const double uniform = std::hypot(w.W->Getij(s, 2 * n - 5), w.W->Getij(s, 2 * n - 4));
            // Specimen 1 is the consensus itself, so it has no uniform part either.
            if (s == 1)
                EXPECT_NEAR(uniform, 0.0, 1e-10);
            else
                EXPECT_GT(uniform, 1e-3) << "specimen " << s;
        }
    }
}

TEST(PartialWarps, AffineMethodTellsStretchesAlongXAndAlongYApart)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 31);
    const auto consensus = RandomConsensus(rng, 7);
    const Points c = PointsOf(*consensus);
    // The same stretch by 1.2, first along x and then along y.
    const auto aligned = Dataset({Affine(c, 1.2, 0, 0, 1), Affine(c, 1, 0, 0, 1.2)});
    Warps w;
    w.Run(*aligned, *consensus, TUniformMethod::uni_Affine);
    ASSERT_TRUE(w.ok);
    // The strain ratio is the square root of the quotient of the two stretches, here sqrt(1.2),
    // with a logarithm of about 0.091. Stretching along x gives it a minus sign and stretching
    // along y a plus sign. The second column stays zero because neither map shears. Seven
    // landmarks have four warps, so the uniform columns are 9 and 10.
    const double logRatio = std::log(std::sqrt(1.2));
    EXPECT_NEAR(w.W->Getij(1, 9), -logRatio, 1e-10);
    EXPECT_NEAR(w.W->Getij(1, 10), 0.0, 1e-10);
    EXPECT_NEAR(w.W->Getij(2, 9), logRatio, 1e-10);
    EXPECT_NEAR(w.W->Getij(2, 10), 0.0, 1e-10);
}

TEST(PartialWarps, AlphaWeightsTheScoresByPowersOfTheBendingEnergies)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 32);
    const int n = 8;
    const auto consensus = RandomConsensus(rng, n);
    std::vector<Points> specimens;
    for (int k = 0; k < 5; ++k)
        specimens.push_back(Jitter(rng, PointsOf(*consensus), 0.05));
    const auto aligned = Dataset(specimens);
    Warps plain;
    // The unweighted run is the baseline. Alpha does not enter the spline, so its energies also
    // serve for the weighted runs.
    plain.Run(*aligned, *consensus, TUniformMethod::uni_none, 0.0);
    ASSERT_TRUE(plain.ok);
    // Every weight is the energy to the power -alpha / 2. An energy of 16 gives 1/4 for alpha 1, 4
    // for alpha -1 and 1/2 for alpha 0.5.
    const struct {
        double alpha;
        std::function<double(double)> weight;
    } cases[] = {
        {0.0, [](double) { return 1.0; }},
        {1.0, [](double l) { return 1.0 / std::sqrt(l); }},
        {-1.0, [](double l) { return std::sqrt(l); }},
        {0.5, [](double l) { return std::pow(l, -0.25); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        Warps w;
        w.Run(*aligned, *consensus, TUniformMethod::uni_none, c.alpha);
        ASSERT_TRUE(w.ok);
        for (int s = 1; s <= 5; ++s)
            for (int j = 1; j <= n - 3; ++j) {
                const double weight = c.weight(plain.energies->geti(j));
                // The tolerance is relative, since the weights can make the scores of different
                // warps differ by orders of magnitude.
                EXPECT_THAT(w.W->Getij(s, 2 * j - 1), NearRel(plain.W->Getij(s, 2 * j - 1) * weight, 1e-12));
                EXPECT_THAT(w.W->Getij(s, 2 * j), NearRel(plain.W->Getij(s, 2 * j) * weight, 1e-12));
            }
        // Checks the weight function by itself at an energy of 2, apart from any spline.
        EXPECT_DOUBLE_EQ(PartialWarpWeight(2.0, c.alpha), c.weight(2.0));
    }
}

TEST(PartialWarps, ScoresAreTheDisplacementsOnTheWarps)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 33);
    const int n = 6;
    const auto consensus = RandomConsensus(rng, n);
    const Points c = PointsOf(*consensus);
    const Points x = Jitter(rng, c, 0.1);
    const auto aligned = Dataset({x});
    Warps w;
    w.Run(*aligned, *consensus, TUniformMethod::uni_none);
    ASSERT_TRUE(w.ok);
    // Displacements rebuilt from the scores and the warps: what is left
    // is affine (the spline's null space), which the warps do not see.
    std::vector<double> rx(n), ry(n);
    for (int i = 0; i < n; ++i)
        rx[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)].x - c[static_cast<std::size_t>(i)].x,
        ry[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)].y - c[static_cast<std::size_t>(i)].y;
    // The warps are orthonormal, so taking out the part on one of them leaves the scores on the
    // others unchanged and the order of the warps does not matter.
    for (int j = 1; j <= n - 3; ++j)
        for (int i = 1; i <= n; ++i) {
            rx[static_cast<std::size_t>(i - 1)] -= w.W->Getij(1, 2 * j - 1) * w.warps->Getij(i, j);
            ry[static_cast<std::size_t>(i - 1)] -= w.W->Getij(1, 2 * j) * w.warps->Getij(i, j);
        }
    // If the scores are right, nothing of the displacement is left along any warp. A score wrong
    // by some amount would show up here as just that amount, because each warp has unit length.
    for (int j = 1; j <= n - 3; ++j) {
        double dx = 0.0, dy = 0.0;
        for (int i = 1; i <= n; ++i)
            dx += rx[static_cast<std::size_t>(i - 1)] * w.warps->Getij(i, j),
                dy += ry[static_cast<std::size_t>(i - 1)] * w.warps->Getij(i, j);
        EXPECT_NEAR(dx, 0.0, 1e-12);
        EXPECT_NEAR(dy, 0.0, 1e-12);
    }
}

TEST(PartialWarps, WeightMatrixHoldsTheBitsOfTheScoresOfEachSpecimen)
{
    // The weight matrix is formed for many specimens at once, in vector
    // registers of every width the processor offers; every value must be the
    // one PartialWarpScores gives for its specimen alone.
    using numeric_detail::VectorIsa;
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 34);
    auto expectScores = [](const TdataList& aligned, const TSpecimen& consensus, double alpha, VectorIsa isa) {
        // The limit holds for the whole process, so it is raised again right after the run and
        // before the first ASSERT, which would leave the lambda at once. The widest variant stands
        // for no limit.
        numeric_detail::LimitVectorIsa(isa);
        Warps w;
        w.Run(aligned, consensus, TUniformMethod::uni_none, alpha);
        numeric_detail::LimitVectorIsa(VectorIsa::Avx512);
        ASSERT_TRUE(w.ok);
        const int n = consensus.nLM();
        int f = 0;
        for (const auto& specimen : aligned) {
            ++f;
            // Computed after the limit has been lifted, one specimen at a time, from the energies
            // and warps of the run under test. Only the forming of the scores can therefore make a
            // difference.
            const std::unique_ptr<Txy> scores =
                PartialWarpScores(*specimen, consensus, *w.energies, *w.warps, alpha);
            for (int j = 1; j <= n - 3; ++j) {
                const Tcoords p = scores->GetXY(j);
                const double x = w.W->Getij(f, 2 * j - 1), y = w.W->Getij(f, 2 * j);
                // Comparing the bytes is stricter than ==, which would let 0.0 pass for -0.0.
                ASSERT_EQ(std::memcmp(&x, &p.x, sizeof x), 0) << "specimen " << f << ", warp " << j;
                ASSERT_EQ(std::memcmp(&y, &p.y, sizeof y), 0) << "specimen " << f << ", warp " << j;
            }
        }
    };
    // Four landmarks leave a single warp, the smallest case that has one; 9 and 41 leave 6 and 38.
    for (const int n : {4, 9, 41}) {
        const auto consensus = RandomConsensus(rng, n);
        // The counts vary how the specimens fill the registers. Eight doubles fill a 512-bit
        // register exactly, 13 leave a remainder of 5 there and of 1 in 256-bit registers, and a
        // single specimen fills neither.
        for (const int count : {1, 8, 13}) {
            std::vector<Points> specimens;
            for (int k = 0; k < count; ++k)
                specimens.push_back(Jitter(rng, PointsOf(*consensus), 0.05));
            const auto aligned = Dataset(specimens);
            for (const double alpha : {0.0, 1.0, -1.0, 0.5})
                for (const VectorIsa isa : {VectorIsa::Baseline, VectorIsa::Avx2, VectorIsa::Avx512}) {
                    SCOPED_TRACE(std::to_string(n) + " landmarks, " + std::to_string(count) + " specimens, alpha " +
                                 std::to_string(alpha) + ", vector variant " + std::to_string(static_cast<int>(isa)));
                    expectScores(*aligned, *consensus, alpha, isa);
                }
        }
    }
}

// --- layout and report ------------------------------------------------------------------------

TEST(PartialWarps, WeightMatrixLabelsAndSizes)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 34);
    const auto consensus = RandomConsensus(rng, 8);
    const auto aligned = Dataset({Jitter(rng, PointsOf(*consensus), 0.05), Jitter(rng, PointsOf(*consensus), 0.05)});
    Warps w;
    w.Run(*aligned, *consensus, TUniformMethod::uni_Bookstein96);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.W->comment(), "Weight matrix (rows are specimens, cols are x,y pairs)");
    EXPECT_EQ(w.W->nRows(), 2);
    // Eight landmarks give 8 - 3 = 5 warps, labelled by number and coordinate, and the uniform
    // pair comes last.
    EXPECT_EQ(*w.W->ColLabs, (LabelList{"1X", "1Y", "2X", "2Y", "3X", "3Y", "4X", "4Y", "5X", "5Y", "UniX", "UniY"}));
    EXPECT_EQ(*w.W->RowLabs, (LabelList{"S1", "S2"}));
    EXPECT_EQ(w.L->comment(), "L matrix");
    EXPECT_EQ(w.L->kind(), Tkind::dSymmetric);
    EXPECT_EQ(w.Linv->comment(), "L inverse matrix");
    EXPECT_EQ(w.Linv->kind(), Tkind::dSymmetric);
    // The inverse has the size of L: 8 landmarks plus the three border rows for 1, x and y.
    EXPECT_EQ(w.Linv->nRows(), 11);
    EXPECT_EQ(w.warps->comment(), "Principal warps");
    EXPECT_EQ(w.energies->n(), 8);

    // Ten columns are the five warp pairs alone, twelve include the uniform pair. The sweeping
    // method returns only 8 - 3 = 5 warps, without the three of zero energy, while the others
    // return all eight.
    const struct {
        TUniformMethod method;
        int columns, warpColumns;
        const char* coeffs; // comment of the uniform coefficients, null when none
    } cases[] = {
        {TUniformMethod::uni_none, 10, 8, nullptr},
        {TUniformMethod::uni_Affine, 12, 8, nullptr},
        {TUniformMethod::uni_Bookstein96, 12, 8, "uni coeffs"},
        {TUniformMethod::uni_complement, 12, 5, "unifcoeffs"},
        {TUniformMethod::uni_regression, 12, 8, "unifcoeffs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.method));
        Warps m;
        m.Run(*aligned, *consensus, c.method);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.W->nCols(), c.columns);
        EXPECT_EQ(m.warps->nCols(), c.warpColumns);
        // Presence is asserted first, since the checks below dereference the coefficients.
        ASSERT_EQ(static_cast<bool>(m.uniformCoeffs), c.coeffs != nullptr);
        if (c.coeffs) {
            EXPECT_EQ(m.uniformCoeffs->comment(), c.coeffs);
            // One row for each coordinate of each landmark, 2 * 8, and one column for each uniform
            // dimension.
            EXPECT_EQ(m.uniformCoeffs->nRows(), 16);
            EXPECT_EQ(m.uniformCoeffs->nCols(), 2);
        }
    }
}

TEST(PartialWarps, ReportsTheBendingEnergiesAndTheUniformMethod)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 35);
    const int n = 6;
    const auto consensus = RandomConsensus(rng, n);
    const auto aligned = Dataset({Jitter(rng, PointsOf(*consensus), 0.05), Jitter(rng, PointsOf(*consensus), 0.05)});
    // These lines precede the list of energies whatever the uniform method.
    const std::vector<std::string> energyHead = {" ", "Eigenvalues for each principal warp:", "  i       Lambda"};
    // The tails are compared character by character, trailing blanks and empty lines included, so
    // a change in the wording of the report has to be repeated here.
    const struct {
        TUniformMethod method;
        std::vector<std::string> tail;
    } cases[] = {
        {TUniformMethod::uni_none, {}},
        {TUniformMethod::uni_Affine, {"Uniform estimation method: zel affine", " "}},
        {TUniformMethod::uni_Bookstein96,
         {"", "Bookstein (1996) linearized Procrustes estimate of uniform",
          "component using specimens fitted by least-squares to reference.",
          "Reference must have been rotated to its principal axes."}},
        {TUniformMethod::uni_complement,
         {"", "Uniform component estimated by sweeping the partial warps",
          "from the projections of the aligned coordinates into the",
          "tangent space and then using SVD to extract the non-singular", "dimensions.", " "}},
        {TUniformMethod::uni_regression,
         {"", "Uniform component estimated by regression of the", "projections of the aligned coordinates into the",
          "tangent space and then using SVD to extract the ", "non-singular dimensions.", " "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.method));
        Warps w;
        w.Run(*aligned, *consensus, c.method);
        ASSERT_TRUE(w.ok);
        std::vector<std::string> expected = energyHead;
        // Only the n - 3 = 3 bending energies are listed, not the three zeros. An energy of 0.125
        // for warp 1 is written as "  1  1.25000e-01".
        for (int j = 1; j <= n - 3; ++j)
            expected.push_back(Format("%3d %12.5e", j, w.energies->geti(j)));
        // The blank line after the list belongs to every method, uni_none included.
        expected.push_back("");
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(w.report.lines, expected);
    }
}

TEST(PartialWarps, ThreeLandmarksHaveNoWarpsAndSweepingFallsBackToRegression)
{
    const auto consensus = Specimen(FromComplex(NormalisedShape({{0, 0}, {1, 0}, {0.3, 0.8}})));
    const Points c = PointsOf(*consensus);
    // Any triangle can be mapped onto any other by an affine map, so with three landmarks all
    // shape differences are uniform. The third specimen is the consensus itself and has to score
    // zero.
    const auto aligned = Dataset({Affine(c, 1.1, 0.1, 0, 1), Affine(c, 1, 0, 0.2, 0.9), c});
    {
        Warps w;
        w.Run(*aligned, *consensus, TUniformMethod::uni_complement);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.report.lines,
                  (std::vector<std::string>{" ", "No principal warps because only 3 landmarks.",
                                            "Uniform method changed to regression because nLM=3", "",
                                            "Uniform component estimated by regression of the",
                                            "projections of the aligned coordinates into the",
                                            "tangent space and then using SVD to extract the ",
                                            "non-singular dimensions.", " "}));
        // With n - 3 = 0 warps only the uniform pair remains.
        EXPECT_EQ(*w.W->ColLabs, (LabelList{"UniX", "UniY"}));
        EXPECT_EQ(w.uniformCoeffs->comment(), "unifcoeffs");
        // The three eigenvectors are still returned, all with zero energy. Sweeping would have no
        // bending warps to work with, hence the switch to regression.
        EXPECT_EQ(w.warps->nCols(), 3);
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(w.energies->geti(j), 0.0, 1e-12);
        EXPECT_GT(std::hypot(w.W->Getij(1, 1), w.W->Getij(1, 2)), 1e-3);
        EXPECT_NEAR(std::hypot(w.W->Getij(3, 1), w.W->Getij(3, 2)), 0.0, 1e-12);
    }
    {
        Warps w;
        w.Run(*aligned, *consensus, TUniformMethod::uni_none);
        ASSERT_TRUE(w.ok);
        // Without warps and without a uniform method no column is left, but the matrix keeps one
        // row per specimen.
        EXPECT_EQ(w.W->nCols(), 0);
        EXPECT_EQ(w.W->nRows(), 3);
        EXPECT_EQ(w.report.lines, (std::vector<std::string>{" ", "No principal warps because only 3 landmarks."}));
    }
    {
        // The affine method works without warps, so it needs no replacement.
        Warps w;
        w.Run(*aligned, *consensus, TUniformMethod::uni_Affine);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.W->nCols(), 2);
        EXPECT_GT(std::fabs(w.W->Getij(1, 1)), 1e-3);
    }
}

TEST(PartialWarps, ShowsTheGaugeStepsAndTheBusyCursor)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 36);
    const auto consensus = RandomConsensus(rng, 5);
    const auto aligned = Dataset({Jitter(rng, PointsOf(*consensus), 0.05)});
    Warps w;
    w.Run(*aligned, *consensus, TUniformMethod::uni_regression);
    ASSERT_TRUE(w.ok);
    // The gauge values are recorded in the order of the calls, so both the steps and their
    // sequence are fixed here. FailingProgress counts on the same sequence.
    EXPECT_EQ(w.progress.gauge, (std::vector<int>{0, 40, 60, 90, 100}));
    EXPECT_EQ(w.progress.shows, 1);
    EXPECT_EQ(w.progress.hides, 1);
    // Showing and hiding must balance, or the busy cursor would remain after the run.
    EXPECT_EQ(w.progress.busy, 0);
}

// --- failures ----------------------------------------------------------------------------------

namespace {

// Throws an E from the call of SetGauge that has the number given to the constructor, counted from
// 1, which stops the computation at a chosen stage. E must be constructible from a std::string.
template <class E>
class FailingProgress : public RecordingProgress {
public:
    explicit FailingProgress(std::size_t at) : at_(at) {}
    void SetGauge(int percent) override
    {
        // The value is recorded before the throw, so gauge.size() already counts the current call:
        // with 3 the exception comes at the third value, 60.
        RecordingProgress::SetGauge(percent);
        if (gauge.size() == at_)
            throw E(std::string("failing progress"));
    }

private:
    std::size_t at_;
};

// std::bad_alloc has no constructor from a string, which FailingProgress needs. Being derived from
// it, this type is still caught as an ordinary allocation failure.
struct BadAlloc : std::bad_alloc {
    explicit BadAlloc(const std::string&) {}
};

} // namespace

TEST(PartialWarps, ErrorsOfTheSplineAreShownAndLeaveTheOutputsEmpty)
{
    // In the first case landmarks 2 and 5 are both (1,2). In the second all four lie on x = 0 but
    // differ from each other, so the check for identical landmarks passes and the error comes from
    // the bending energy instead.
    const struct {
        Points consensus;
        const char* message;
    } cases[] = {
        {{{0, 0}, {1, 2}, {3, 1}, {2, 4}, {1, 2}, {5, 5}}, "Landmarks 2 and 5 are identical in position."},
        {{{0, -1}, {0, 1}, {0, 3}, {0, -3}}, "Problem in computing bending energy matrix,\nco-linear landmarks?"},
    };
    for (const auto& c : cases) {
        const auto consensus = Specimen(c.consensus);
        const auto aligned = Dataset({c.consensus});
        Warps w;
        // Left-overs of an earlier run are planted here, so AllEmpty also shows that a failed run
        // clears old values instead of keeping them.
        w.uniformCoeffs = std::make_unique<Tmatrix>("old", Tkind::Rectangular, 1, 1);
        w.energies = std::make_unique<TVect>(1);
        w.Run(*aligned, *consensus, TUniformMethod::uni_Bookstein96);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.errors.shown, std::vector<std::string>{c.message});
        EXPECT_TRUE(w.AllEmpty());
        // The progress display must be closed on the failing path as well.
        EXPECT_EQ(w.progress.hides, 1);
        EXPECT_EQ(w.progress.busy, 0);
    }
}

TEST(PartialWarps, OutOfMemoryIsShownOtherFailuresArePassedOn)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 37);
    const auto consensus = RandomConsensus(rng, 5);
    const auto aligned = Dataset({PointsOf(*consensus)});
    const PartialWarpsOptions options{TUniformMethod::uni_Bookstein96, 0.0};
    {
        FailingProgress<BadAlloc> progress(3); // at 60: L and its inverse exist
        try {
            ComputePartialWarps(*aligned, *consensus, options, progress);
            // Reached only if nothing was thrown; without it the test would pass in that case.
            FAIL() << "no exception";
        } catch (const StageStopped<PartialWarpsResult>& stopped) {
            // The exception carries the cause of the stop, and RaiseCause throws that cause again
            // as an EzelException. It is raised twice, first to check the type and then to read
            // the message, so raising must not use it up.
            EXPECT_THROW(stopped.RaiseCause(), EzelException);
            try {
                stopped.RaiseCause();
            } catch (const EzelException& e) {
                EXPECT_STREQ(e.what(), "Out of memory allocating matrices");
            }
        }
        EXPECT_EQ(progress.busy, 0);
    }
    {
        // The fourth gauge value is 90. The exception has to come through RunReported with its own
        // type, not as an EzelException, and the display has to be closed on the way.
        FailingProgress<std::runtime_error> progress(4);
        EXPECT_THROW(RunReported<PartialWarpsResult>([&] { return ComputePartialWarps(*aligned, *consensus, options,
                                                                                          progress); },
                                                     [](const PartialWarpsResult&) {}),
                     std::runtime_error);
        EXPECT_EQ(progress.hides, 1);
        EXPECT_EQ(progress.busy, 0);
    }
}

// --- the strain of an affine map -----------------------------------------------------------

TEST(AffineStrain, RatioAndDirectionOfTheGreatestStretch)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 38);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int trial = 0; trial < 50; ++trial) {
        const double a11 = u(rng), a12 = u(rng), a21 = u(rng), a22 = u(rng);
        double ratio = 0.0, direction = 0.0;
        AffineStrain(a11, a12, a21, a22, ratio, direction);
        // sigma1 sigma2 = |det J|, sigma1^2 + sigma2^2 = |J|^2 and
        // ratio^4 = sigma1^2 / sigma2^2.
        const double det = std::fabs(a11 * a22 - a12 * a21);
        if (det < 0.05)
            continue; // nearly singular: sigma2 has no precision left (see below)
        // ratio^2 is sigma1 / sigma2 and det is sigma1 sigma2, so their product is sigma1^2 and
        // det / ratio^2 is sigma2^2. Stretches of 2 and 0.5 give ratio 2 and det 1, hence s1 = 4
        // and s2 = 0.25.
        const double s1 = ratio * ratio * det, s2 = det / (ratio * ratio);
        EXPECT_THAT(s1 + s2, NearRel(a11 * a11 + a12 * a12 + a21 * a21 + a22 * a22, 1e-9));
        EXPECT_GE(ratio, 1.0);
        // (direction, 1) is the axis of greatest stretch: J'J v = sigma1^2 v.
        const double p = a11 * a11 + a21 * a21, q = a12 * a12 + a22 * a22, e = a11 * a12 + a21 * a22;
        EXPECT_THAT(p * direction + e, NearRel(s1 * direction, 1e-8));
        EXPECT_THAT(e * direction + q, NearRel(s1, 1e-8));
    }
}

TEST(AffineStrain, SpecialMapsGiveDefinedValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The elements of a rotation by 0.5 radians combined with a scaling by 2.
    const double c = 2 * std::cos(0.5), s = 2 * std::sin(0.5);
    // The direction is the x component of an axis whose y component is 1. The y axis is therefore
    // 0, and the x axis can be reached only as infinity. A stretch of 2 gives the ratio sqrt(2),
    // and singular maps give the fixed ratio 99.
    const struct {
        double a11, a12, a21, a22;
        double ratio, direction;
    } cases[] = {
        {1, 0, 0, 1, 1.0, 0.0},                  // the identity: no strain, no direction
        {2, 0, 0, 2, 1.0, 0.0},                  // a scaling
        {1, 0, 0, 2, std::sqrt(2.0), 0.0},       // stretch along y
        {2, 0, 0, 1, std::sqrt(2.0), inf},       // stretch along x: the limit of e/(lambda - p)
        {1, 1, 1, 1, 99.0, 1.0},                 // singular
        {0, 0, 0, 0, 99.0, 0.0},                 // nothing left
    };
    for (const auto& k : cases) {
        double ratio = 0.0, direction = 0.0;
        AffineStrain(k.a11, k.a12, k.a21, k.a22, ratio, direction);
        EXPECT_DOUBLE_EQ(ratio, k.ratio);
        // Compared exactly, which also works for infinity, while the difference of two infinities
        // would be NaN.
        EXPECT_EQ(direction, k.direction);
    }
    double ratio = 0.0, direction = 0.0;
    AffineStrain(c, -s, s, c, ratio, direction); // a rotation with scaling
    // Both stretches are equal here up to rounding, and the root of a rounding error near 1e-16 is
    // near 1e-8, hence the wider tolerance. No direction is preferred, so the test asks only that
    // it is not NaN.
    EXPECT_NEAR(ratio, 1.0, 1e-7);
    EXPECT_FALSE(std::isnan(direction));
}

// --- results that are not numbers ------------------------------------------------------------

TEST(PartialWarps, IdenticalShapesScoreExactZerosNotRoundingNoise)
{
    // Copies of one shape, moved, turned and scaled, superimposed: the
    // aligned specimens differ from the consensus by rounding alone. Their
    // scores must be exact zeros, so that the PLS finds the warps invariant
    // instead of standardising noise into numbers of unit size.
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 41);
    const Points base = RandomPoints(rng, 9);
    std::vector<Points> copies;
    // All the amounts change with k, so the seven copies differ before they are superimposed. The
    // second sample repeats one shape unchanged and needs no fitting.
    for (int k = 0; k < 7; ++k)
        copies.push_back(Similar(base, 0.7 * k, 0.5 + 3.0 * k, 10.0 * k - 20.0, 5.0 - 3.0 * k));
    for (const auto& [name, data] : {std::pair{"moved copies", Dataset(copies)},
                                     std::pair{"one shape", Dataset(std::vector<Points>(7, base))}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TSpecimen> consensus;
        std::unique_ptr<TdataList> aligned;
        std::array<double, 4> extent{};
        RecordingErrors errors;
        ASSERT_TRUE(Superimpose(*data, consensus, aligned, extent));
        for (TUniformMethod method : {TUniformMethod::uni_none, TUniformMethod::uni_Affine,
                                      TUniformMethod::uni_Bookstein96, TUniformMethod::uni_complement,
                                      TUniformMethod::uni_regression})
            for (double alpha : {0.0, 1.0, -1.0, 0.5, 10.0, -10.0}) {
                Warps w;
                w.Run(*aligned, *consensus, method, alpha);
                ASSERT_TRUE(w.ok) << Name(method);
                for (int s = 1; s <= w.W->nRows(); ++s)
                    for (int c = 1; c <= w.W->nCols(); ++c)
                        ASSERT_EQ(w.W->Getij(s, c), 0.0) << Name(method) << " alpha " << alpha << " specimen " << s
                                                        << " column " << (*w.W->ColLabs)[c - 1];
            }
    }

    // Shapes that do differ keep every score as computed.
    std::vector<Points> varied;
    // A jitter of 1e-4 is small for a shape but far above rounding error, so these scores must not
    // be set to zero.
    for (int k = 0; k < 7; ++k)
        varied.push_back(Jitter(rng, base, 1e-4));
    auto data = Dataset(varied);
    std::unique_ptr<TSpecimen> consensus;
    std::unique_ptr<TdataList> aligned;
    std::array<double, 4> extent{};
    RecordingErrors errors;
    ASSERT_TRUE(
        Superimpose(*data, consensus, aligned, extent));
    Warps w;
    w.Run(*aligned, *consensus, TUniformMethod::uni_Bookstein96, -10.0);
    ASSERT_TRUE(w.ok);
    // One specimen with a score other than zero is enough for a column, and the uniform columns
    // are held to this too.
    for (int c = 1; c <= w.W->nCols(); ++c) {
        bool varies = false;
        for (int s = 1; s <= w.W->nRows(); ++s)
            varies = varies || w.W->Getij(s, c) != 0.0;
        EXPECT_TRUE(varies) << (*w.W->ColLabs)[c - 1];
    }
}

TEST(PartialWarps, AWeightThatIsNoFiniteNumberNamesItsWarp)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 43);
    auto consensus = RandomConsensus(rng, 6);
    auto specimen = Specimen(Jitter(rng, PointsOf(*consensus), 0.01));
    // The unit matrix stands in for the warps and the energies are set by hand, so the weighting
    // is tested without a spline.
    Tmatrix warps("Principal warps", Tkind::Rectangular, 6, 6);
    for (int i = 1; i <= 6; ++i)
        warps.Putij(i, i, 1.0);
    struct Case {
        double lambda, alpha;
    };
    // The weight is the energy to the power -alpha / 2, and each case makes it fail differently: 0
    // gives a division by zero, -2 a root of a negative number, and 1e-300 to the power -5 and
    // 1e300 to the power 5 both overflow a double.
    for (const Case& c : {Case{0.0, 1.0}, Case{-2.0, 0.5}, Case{1e-300, 10.0}, Case{1e300, -10.0}}) {
        TVect energies(6);
        for (int j = 1; j <= 6; ++j)
            energies.Puti(j, 1.0);
        // With six landmarks warps 1 to 3 are scored, so warp 2 is among them. The other energies
        // are 1 and give finite weights, so the message can name no other warp.
        energies.Puti(2, c.lambda);
                const std::string message = MessageOf(
            [&] { PartialWarpScores(*specimen, *consensus, energies, warps, c.alpha); });
        // Searching backwards from position 0 finds the text only at the very start, so this tests
        // a prefix. The energy that follows is not checked.
        EXPECT_EQ(message.rfind("Partial warp 2 cannot be weighted: its bending energy ", 0), 0u) << message;
        EXPECT_NE(message.find(Format("(alpha = %g) is not a finite number.", c.alpha)), std::string::npos)
            << message;
    }
}
