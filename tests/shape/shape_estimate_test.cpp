// Predicted shapes: the uniform directions, the configuration a score vector
// stands for, and the spline coefficients of a prediction.
#include "common/test_support.h"
#include "shape/partial_warps.h"
#include "shape/procrustes.h"
#include "shape/shape_estimate.h"
#include "shape/thin_plate_spline.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

// Fills a TVect from a plain list. TVect counts from 1, so the index is raised before each store
// and the first listed value lands at position 1. In the score vectors below, the order is x score
// then y score of the warp, followed by the two uniform scores if there are any.
std::unique_ptr<TVect> Vect(std::initializer_list<double> values)
{
    auto v = std::make_unique<TVect>(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values)
        v->Puti(++i, x);
    return v;
}

// A kite of four landmarks; its only non-affine warp is given by hand below,
// so that every expected value can be worked out on paper.
const Points kKite = {{0, 1}, {-1, 0}, {0, -1}, {2, 0}};

// Warp 1 moves landmarks 1 and 3 one way and 2 and 4 the other; columns 2..4
// would be the affine ones and are never used.
std::unique_ptr<Tmatrix> KiteWarps()
{
    auto w = std::make_unique<Tmatrix>("Principal warps", Tkind::Rectangular, 4, 4);
    // The entries sum to 0, so moving the landmarks along this warp leaves the centroid in place;
    // a later check of the estimate's centroid relies on that. Their squares sum to 1.
    const double column[4] = {0.5, -0.5, 0.5, -0.5};
    for (int i = 1; i <= 4; ++i)
        w->Putij(i, 1, column[i - 1]);
    return w;
}

// Runs EstimateShape and reduces the result to plain points that can be compared directly. A null
// uvec means that no uniform directions are supplied; the caller keeps ownership of the matrix.
Points Estimated(const TSpecimen& consensus, const TVect& pw, const Tmatrix& warps, double alpha,
                 const TVect& energies, const Tmatrix* uvec)
{
    const std::unique_ptr<TSpecimen> out = EstimateShape(consensus, pw, warps, alpha, energies, uvec);
    return PointsOf(*out);
}

} // namespace

TEST(MakeUvec, TwoOrthogonalDirectionsOfEqualLengthWorkedOutByHand)
{
    const auto consensus = Specimen(kKite);
    std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
    // Two rows per landmark: the x displacements fill rows 1 to 4 and the y displacements rows 5
    // to 8, which is why the y entries are read at 4 + i.
    ASSERT_EQ(uvec->nRows(), 8);
    ASSERT_EQ(uvec->nCols(), 2);
    EXPECT_EQ(uvec->comment(), "Uvec");
    // Sx = 0 + 1 + 0 + 4 = 5, Sy = 1 + 0 + 1 + 0 = 2, c = sqrt(5/2).
    const double c = std::sqrt(2.5);
    // The kite's centroid is (0.25, 0), yet the expected values use its coordinates as they stand,
    // without centring. Landmark 4 at (2, 0), with c about 1.581, gets a y displacement of about
    // 1.265 in column 1 and an x displacement of about -1.265 in column 2. Each column has squared
    // length 2.5 * 2 + 5 / 2.5 = 7, and the products of the two cancel landmark by landmark.
    for (int i = 1; i <= 4; ++i) {
        const Tcoords p = kKite[static_cast<std::size_t>(i - 1)];
        EXPECT_DOUBLE_EQ(uvec->Getij(i, 1), c * p.y);
        EXPECT_DOUBLE_EQ(uvec->Getij(4 + i, 1), p.x / c);
        EXPECT_DOUBLE_EQ(uvec->Getij(i, 2), -p.x / c);
        EXPECT_DOUBLE_EQ(uvec->Getij(4 + i, 2), c * p.y);
    }
}

TEST(MakeUvec, LandmarksOnTheXAxisGiveFiniteDirections)
{
    const auto consensus = Specimen({{-1, 0}, {0.5, 0}, {2, 0}});
    std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
    // Sy = 0 counts as 1e-20: c = sqrt(Sx / 1e-20), y displacements of x_i / c.
    const double c = std::sqrt(5.25 / 1e-20);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 2; ++j)
            EXPECT_TRUE(std::isfinite(uvec->Getij(i, j)) && std::isfinite(uvec->Getij(3 + i, j)));
        EXPECT_EQ(uvec->Getij(i, 1), 0.0);
        EXPECT_DOUBLE_EQ(uvec->Getij(3 + i, 1), consensus->GetXY(i).x / c);
        EXPECT_DOUBLE_EQ(uvec->Getij(i, 2), -consensus->GetXY(i).x / c);
    }
}

TEST(MakeUvec, IsTheLinearisedProcrustesDirectionOfTheUniformComponent)
{
    // For a centred consensus on its principal axes the directions are the
    // coefficients that the uniform component's scores are made with.
    std::mt19937_64 rng(ShapeSeed());
    SCOPED_TRACE(ShapeSeedNote());
    Points p = RandomPoints(rng, 7);
    auto consensus = Specimen(p);
    // Must come before the aligned set is built and before either matrix is computed: the two sets
    // of directions are expected to agree only for a consensus in this position.
    consensus->Normalize();
    std::unique_ptr<TdataList> aligned = Dataset({PointsOf(*consensus), Jitter(rng, PointsOf(*consensus), 0.01)});
    Tmatrix W("W", Tkind::Rectangular, 2, 2);
    Tmatrix warps("Principal warps", Tkind::Rectangular, 7, 7);
    const std::unique_ptr<Tmatrix> coeffs =
        UniformComponent(TUniformMethod::uni_Bookstein96, *consensus, *aligned, 0, W, warps);
    std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
    // Rows 1 to 7 hold x and 8 to 14 hold y. Signs and column order are compared too, so a flipped
    // or swapped direction fails even though it would span the same plane.
    for (int i = 1; i <= 14; ++i)
        for (int j = 1; j <= 2; ++j)
            EXPECT_NEAR(uvec->Getij(i, j), coeffs->Getij(i, j), 1e-12) << i << "," << j;
}

TEST(EstimateShape, NoScoresGiveTheConsensus)
{
    const auto consensus = Specimen(kKite);
    const auto warps = KiteWarps();
    std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
    // Zero scores must give back the very same coordinates, so no tolerance is used. This call
    // covers alpha 0 with uniform directions, the next one a weighted estimate without them.
    EXPECT_EQ(Estimated(*consensus, *Vect({0, 0, 0, 0}), *warps, 0, *Vect({2, 0, 0, 0}), uvec.get()), kKite);
    EXPECT_EQ(Estimated(*consensus, *Vect({0, 0}), *warps, 0.5, *Vect({2, 0, 0, 0}), nullptr), kKite);
}

TEST(EstimateShape, ScoresMoveEachLandmarkAlongTheWarp)
{
    const auto consensus = Specimen(kKite);
    const auto warps = KiteWarps();
    // Warp 1's x score 0.06 and y score 0.08 (a position 0.1 along a PLS axis
    // whose vector is (0.6, 0.8)): landmark i moves by warp[i] (0.06, 0.08).
    const Points expected = {{0.03, 1.04}, {-1.03, -0.04}, {0.03, -0.96}, {1.97, -0.04}};
    const Points got = Estimated(*consensus, *Vect({0.06, 0.08}), *warps, 0, *Vect({2, 0, 0, 0}), nullptr);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-15) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-15) << i;
    }
    // The estimate's centroid and extent are up to date.
    const std::unique_ptr<TSpecimen> out =
        EstimateShape(*consensus, *Vect({0.06, 0.08}), *warps, 0, *Vect({2, 0, 0, 0}), nullptr);
    // The extremes come from moved landmarks: landmark 4 goes from x = 2 to 2 - 0.5 * 0.06 = 1.97,
    // and landmark 3 from y = -1 to -1 + 0.5 * 0.08 = -0.96. Values kept over from the consensus
    // would be 2 and -1.
    EXPECT_DOUBLE_EQ(out->xMax(), 1.97);
    EXPECT_DOUBLE_EQ(out->yMin(), -0.96);
    EXPECT_NEAR(out->Centroid().x, 0.25, 1e-15);
}

TEST(EstimateShape, AlphaUndoesTheWeightingOfTheScores)
{
    const auto consensus = Specimen(kKite);
    const auto warps = KiteWarps();
    // Bending energy 4, alpha 1: the scores were divided by sqrt(4) = 2, so
    // the landmarks move twice as far as the scores say.
    const Points got = Estimated(*consensus, *Vect({0.06, 0.08}), *warps, 1.0, *Vect({4, 0, 0, 0}), nullptr);
    // Landmark 1 has warp entry 0.5, so x = 0 + 0.5 * 0.06 * 2 = 0.06 and y = 1 + 0.5 * 0.08 * 2 =
    // 1.08.
    EXPECT_NEAR(got[0].x, 0.06, 1e-15);
    EXPECT_NEAR(got[0].y, 1.08, 1e-15);
    const Points half = Estimated(*consensus, *Vect({0.06, 0.08}), *warps, -1.0, *Vect({4, 0, 0, 0}), nullptr);
    // A negative alpha turns the factor round: 4 to the power -1/2 is 0.5, giving 0.5 * 0.06 * 0.5
    // = 0.015.
    EXPECT_NEAR(half[0].x, 0.015, 1e-15);
}

TEST(EstimateShape, UniformScoresCountOnlyWithAlphaZero)
{
    const auto consensus = Specimen(kKite);
    const auto warps = KiteWarps();
    std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
    const auto energies = Vect({4, 0, 0, 0});
    const auto pw = Vect({0.06, 0.08, 0.3, -0.2});
    // alpha 0: warp plus 0.3 uvec column 1 - 0.2 column 2.
    const Points withUniform = Estimated(*consensus, *pw, *warps, 0, *energies, uvec.get());
    // The same warp scores without the uniform pair, so that the difference between the two
    // estimates is the uniform part alone.
    const Points warpOnly = Estimated(*consensus, *Vect({0.06, 0.08}), *warps, 0, *energies, nullptr);
    for (int i = 1; i <= 4; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        EXPECT_NEAR(withUniform[k].x, warpOnly[k].x + 0.3 * uvec->Getij(i, 1) - 0.2 * uvec->Getij(i, 2), 1e-15);
        EXPECT_NEAR(withUniform[k].y, warpOnly[k].y + 0.3 * uvec->Getij(4 + i, 1) - 0.2 * uvec->Getij(4 + i, 2),
                    1e-15);
    }
    // alpha 0.5: the weight matrix has no uniform columns, the two scores are ignored.
    EXPECT_EQ(Estimated(*consensus, *pw, *warps, 0.5, *energies, uvec.get()),
              Estimated(*consensus, *pw, *warps, 0.5, *energies, nullptr));
}

TEST(EstimateShape, ThreeLandmarksMoveByTheUniformScoresAlone)
{
    const Points triangle = {{0, 1}, {-1, -0.5}, {1, -0.5}};
    const auto consensus = Specimen(triangle);
    std::unique_ptr<Tmatrix> uvec = MakeUvec(*consensus);
    // Three landmarks have no non-affine warp, so the matrix is passed only to satisfy the
    // signature. The two scores, which for the kite would belong to warp 1, are here the uniform
    // pair.
    Tmatrix noWarps("Principal warps", Tkind::Rectangular, 3, 3);
    const Points got = Estimated(*consensus, *Vect({0.1, 0.2}), noWarps, 0, *Vect({0, 0, 0}), uvec.get());
    for (int i = 1; i <= 3; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        EXPECT_NEAR(got[k].x, triangle[k].x + 0.1 * uvec->Getij(i, 1) + 0.2 * uvec->Getij(i, 2), 1e-15);
        EXPECT_NEAR(got[k].y, triangle[k].y + 0.1 * uvec->Getij(3 + i, 1) + 0.2 * uvec->Getij(3 + i, 2), 1e-15);
    }
}

TEST(EstimateShape, TooFewScoresAreRefused)
{
    const auto consensus = Specimen(kKite);
    const auto warps = KiteWarps();
    // Four landmarks have one non-affine warp, which needs both an x and a y score; a single value
    // must raise an exception and not be read past its end.
    EXPECT_THROW(EstimateShape(*consensus, *Vect({0.1}), *warps, 0, *Vect({1, 0, 0, 0}), nullptr),
                 EzelException);
}

namespace {

// Keeps a reference together with the inverse computed from it. SplineMap needs the same reference
// that the coefficients were made with, so the two must not be mixed between splines.
struct Spline {
    std::unique_ptr<TSpecimen> reference;
    std::unique_ptr<Tmatrix> Linv;
};

// The inverse depends on the reference alone, so one Spline serves for any number of targets with
// the same landmarks. The factors are needed only to obtain it.
Spline SplineOf(const Points& p)
{
    Spline s{Specimen(p), nullptr};
    const LFactors factors = BuildLMatrix(*s.reference);
    s.Linv = ComputeLInverse(s.reference->nLM(), *factors.L, *factors.indx);
    return s;
}

} // namespace

TEST(SplineCoefficients, TheReferenceItselfGivesTheIdentityMap)
{
    std::mt19937_64 rng(ShapeSeed());
    SCOPED_TRACE(ShapeSeedNote());
    const Points p = RandomPoints(rng, 12);
    const Spline s = SplineOf(p);
    // One coefficient per landmark plus three for the affine part: 12 + 3 = 15. The other tests
    // size theirs the same way, 9 + 3 and 8 + 3.
    Txy coeffs(15), identity(15);
    SplineCoefficients(*s.reference->xy(), *s.Linv, coeffs);
    IdentitySplineCoefficients(12, identity);
    for (int b = 1; b <= 15; ++b) {
        EXPECT_NEAR(coeffs.GetXY(b).x, identity.GetXY(b).x, 1e-9) << b;
        EXPECT_NEAR(coeffs.GetXY(b).y, identity.GetXY(b).y, 1e-9) << b;
    }
    // Fresh points away from the landmarks, since an interpolating spline could be right at its
    // landmarks and still bend the space between them.
    for (const Tcoords q : RandomPoints(rng, 20)) {
        double x = 0, y = 0;
        SplineMap(*s.reference, &coeffs, q.x, q.y, x, y);
        EXPECT_NEAR(x, q.x, 1e-9);
        EXPECT_NEAR(y, q.y, 1e-9);
    }
}

TEST(SplineCoefficients, TheSplineCarriesTheReferenceOntoTheTarget)
{
    std::mt19937_64 rng(ShapeSeed() + 1);
    SCOPED_TRACE(ShapeSeedNote());
    const Points p = RandomPoints(rng, 9);
    const Points target = Jitter(rng, p, 0.1);
    const Spline s = SplineOf(p);
    const auto t = Specimen(target);
    Txy coeffs(12);
    // The target supplies the coordinates and the reference supplies the inverse; this pairing
    // makes the spline run from reference to target.
    SplineCoefficients(*t->xy(), *s.Linv, coeffs);
    for (std::size_t i = 0; i < p.size(); ++i) {
        double x = 0, y = 0;
        SplineMap(*s.reference, &coeffs, p[i].x, p[i].y, x, y);
        EXPECT_NEAR(x, target[i].x, 1e-9);
        EXPECT_NEAR(y, target[i].y, 1e-9);
    }
    // The prediction as it is saved: the images fitted onto the reference.
    const std::unique_ptr<Txy> fitted = FittedSplineImage(*s.reference, coeffs).fitted;
    // The spline's images of the landmarks are the target's landmarks, so fitting either onto the
    // reference must give the same result up to rounding.
    const std::unique_ptr<Txy> direct = FitToReference(*t->xy(), *s.reference);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_NEAR(fitted->GetXY(i).x, direct->GetXY(i).x, 1e-9);
        EXPECT_NEAR(fitted->GetXY(i).y, direct->GetXY(i).y, 1e-9);
    }
}

TEST(SplineCoefficients, MagnifyingScalesTheDeformationFromTheReference)
{
    std::mt19937_64 rng(ShapeSeed() + 2);
    SCOPED_TRACE(ShapeSeedNote());
    const Points p = RandomPoints(rng, 8);
    const Points target = Jitter(rng, p, 0.05);
    const Spline s = SplineOf(p);
    const auto t = Specimen(target);
    for (const double factor : {1.0, 0.25, 3.0, 10.0}) {
        Txy coeffs(11);
        // Computed afresh for each factor because the magnification changes coeffs in place;
        // otherwise the factors would compound. The second copy stays unmagnified for comparison.
        SplineCoefficients(*t->xy(), *s.Linv, coeffs);
        Txy plain(11);
        SplineCoefficients(*t->xy(), *s.Linv, plain);
        MagnifySplineCoefficients(8, factor, coeffs);
        // Every landmark goes factor times as far from where it was, and so
        // does every other point the spline carries.
        Points probes = p;
        for (const Tcoords q : RandomPoints(rng, 6))
            probes.push_back(q);
        for (const Tcoords q : probes) {
            double x = 0, y = 0, x1 = 0, y1 = 0;
            SplineMap(*s.reference, &coeffs, q.x, q.y, x, y);
            SplineMap(*s.reference, &plain, q.x, q.y, x1, y1);
            // The map is linear in its coefficients, so scaling their departure from the identity
            // scales every displacement. With factor 3, a point carried from 1.0 to 1.1 goes to
            // 1.3; with 0.25 it goes to 1.025.
            EXPECT_NEAR(x, q.x + factor * (x1 - q.x), 1e-9) << factor;
            EXPECT_NEAR(y, q.y + factor * (y1 - q.y), 1e-9) << factor;
        }
        // Compared exactly, without a tolerance: a factor of 1 must not even leave a rounding
        // error behind.
        if (factor == 1.0) {
            for (int b = 1; b <= 11; ++b)
                EXPECT_EQ(coeffs.GetXY(b).x, plain.GetXY(b).x) << "a factor of 1 changes nothing";
        }
    }
}
