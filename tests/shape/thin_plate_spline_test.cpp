// Thin-plate spline: the inverse of L against an L built here from the
// kernel's definition, the bending energies and principal warps, the affine
// block, and the evaluation of splines (interpolation, identity, extent).
#include "common/test_support.h"
#include "model/ezel_exception.h"
#include "shape/thin_plate_spline.h"
#include "shape_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace korvane;
using namespace korvane::test;

using korvane::test::MessageOf;

namespace {


// L written out from its definition: r^2 ln r^2 between landmarks, the
// border 1, x, y, and the zero block.
std::vector<std::vector<double>> DefinitionL(const Points& p)
{
    const std::size_t n = p.size();
    // Starting from zeros leaves the lower right 3 x 3 block as it must be; the loops below never
    // write there.
    std::vector<std::vector<double>> l(n + 3, std::vector<double>(n + 3, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const double r2 = std::pow(p[i].x - p[j].x, 2) + std::pow(p[i].y - p[j].y, 2);
            // The diagonal is set by hand because 0 * log(0) would give NaN. Two landmarks in the
            // same place would still run into that, so the points passed in must be distinct.
            l[i][j] = i == j ? 0.0 : r2 * std::log(r2);
        }
        l[i][n] = l[n][i] = 1.0;
        l[i][n + 1] = l[n + 1][i] = p[i].x;
        l[i][n + 2] = l[n + 2][i] = p[i].y;
    }
    return l;
}

struct Spline {
    std::unique_ptr<TSpecimen> reference;
    std::unique_ptr<Tmatrix> L, Linv;
    std::unique_ptr<TiVect> indx;
    int n = 0;

    explicit Spline(const Points& p) : reference(Specimen(p)), n(static_cast<int>(p.size()))
    {
        LFactors factors = BuildLMatrix(*reference);
        L = std::move(factors.L);
        indx = std::move(factors.indx);
        Linv = ComputeLInverse(n, *L, *indx);
    }

    // The coefficients of the spline from the reference onto the target.
    std::unique_ptr<Txy> CoefficientsOnto(const Points& target) const
    {
        auto c = std::make_unique<Txy>(n + 3);
        for (int b = 1; b <= n + 3; ++b) {
            double x = 0.0, y = 0.0;
            for (int i = 1; i <= n; ++i) {
                // The right-hand side is the n target coordinates followed by three zeros, so the
                // sum can stop at n. Reading column b instead of row b is allowed because the
                // inverse is symmetric, which the first ThinPlateSpline test checks. Entries 1 to
                // n of the result are the bending weights, n + 1 the constant, n + 2 and n + 3 the
                // factors of x and y.
                x += Linv->Getij(i, b) * target[static_cast<std::size_t>(i - 1)].x;
                y += Linv->Getij(i, b) * target[static_cast<std::size_t>(i - 1)].y;
            }
            c->PutXY(b, Tcoords{x, y});
        }
        return c;
    }
};

std::unique_ptr<Txy> IdentityCoefficients(int n)
{
    // Only the factors of x and y are set. The bending weights and the constant have to be zero
    // from construction, or the map would not be the identity.
    auto c = std::make_unique<Txy>(n + 3);
    c->PutXY(n + 2, Tcoords{1.0, 0.0});
    c->PutXY(n + 3, Tcoords{0.0, 1.0});
    return c;
}

} // namespace

TEST(SplineKernel, IsSquaredDistanceTimesItsLogarithm)
{
    EXPECT_EQ(SplineKernel(0.0), 0.0);
    // A squared distance is never negative, but the kernel must give 0 here rather than the
    // logarithm of a negative number.
    EXPECT_EQ(SplineKernel(-1.0), 0.0);
    EXPECT_EQ(SplineKernel(1.0), 0.0); // the sides of a unit square
    EXPECT_DOUBLE_EQ(SplineKernel(2.0), 2.0 * std::log(2.0)); // its diagonals
    // Below a squared distance of 1 the logarithm turns the kernel negative, here about -0.347.
    EXPECT_DOUBLE_EQ(SplineKernel(0.25), 0.25 * std::log(0.25));
}

TEST(ThinPlateSpline, InverseOfLTimesLIsTheIdentity)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 20);
    // The square has equal sides and diagonals, so many kernel values are 0 or repeat. The
    // triangle is the smallest configuration that fixes an affine map, with a 6 x 6 L. The random
    // cases cover general positions.
    std::vector<Points> cases = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}};
    for (int n : {5, 9, 16})
        cases.push_back(RandomPoints(rng, n));
    for (const auto& p : cases) {
        const Spline s(p);
        const int size = s.n + 3;
        ASSERT_EQ(s.L->nRows(), size);
        EXPECT_EQ(s.L->comment(), "L matrix");
        EXPECT_EQ(s.Linv->comment(), "L inverse");
        // The product uses the L built in this file, not s.L, so an error shared by BuildLMatrix
        // and ComputeLInverse cannot cancel itself out.
        const auto l = DefinitionL(p);
        double worst = 0.0;
        for (int i = 1; i <= size; ++i)
            for (int j = 1; j <= size; ++j) {
                // Element (i, j) of L times its inverse, which should be 1 on the diagonal and 0
                // elsewhere. Only the largest deviation is kept, so a bad inverse gives one
                // failure instead of hundreds.
                double sum = 0.0;
                for (int k = 1; k <= size; ++k)
                    sum += l[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)] * s.Linv->Getij(k, j);
                worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
                // CoefficientsOnto relies on this symmetry when it reads columns as rows.
                EXPECT_NEAR(s.Linv->Getij(i, j), s.Linv->Getij(j, i), 1e-9);
            }
        EXPECT_LT(worst, 1e-9);
    }
}

TEST(ThinPlateSpline, Linv21IsTheAffineBlockOfTheInverse)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 21);
    const Spline s(RandomPoints(rng, 8));
    const std::unique_ptr<Tmatrix> linv21 = ComputeLinv21(s.n, *s.L, *s.indx);
    ASSERT_EQ(linv21->nRows(), 3);
    ASSERT_EQ(linv21->nCols(), 8);
    EXPECT_EQ(linv21->comment(), "Linv21");
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 8; ++j)
            EXPECT_NEAR(linv21->Getij(i, j), s.Linv->Getij(8 + i, j), 1e-12);
}

TEST(ThinPlateSpline, CoincidentLandmarksAreNamed)
{
    const auto p = Specimen({{0, 0}, {1, 2}, {3, 1}, {2, 4}, {1, 2}, {5, 5}});
    EXPECT_EQ(MessageOf([&] { BuildLMatrix(*p); }), "Landmarks 2 and 5 are identical in position.");
}

TEST(ThinPlateSpline, TheFirstCoincidentPairOfALargeConfigurationIsNamed)
{
    // Of two coinciding pairs among many landmarks, the one named is the
    // first in the order of the landmarks.
    const int n = 400;
    Points points;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * 3.141592653589793 * i / n;
        points.push_back({std::cos(t) * (1.0 + 0.1 * std::sin(3.0 * t)), std::sin(t)});
    }
    points[299] = points[119]; // landmarks 120 and 300
    points[389] = points[9];   // landmarks 10 and 390: the first pair
    EXPECT_EQ(MessageOf([&] { BuildLMatrix(*Specimen(points)); }), "Landmarks 10 and 390 are identical in position.");
    points[389] = {std::nan(""), 0.0}; // a coordinate that is not a number meets every other landmark
    EXPECT_EQ(MessageOf([&] { BuildLMatrix(*Specimen(points)); }), "Landmarks 1 and 390 are identical in position.");
}

TEST(ThinPlateSpline, AZeroRowIsReportedAsCollinearLandmarks)
{
    // Every x = 0 empties row n+2 of L; the decomposition refuses it.
    const auto p = Specimen({{0, 0}, {0, 1}, {0, 3}, {0, 4}});
    EXPECT_EQ(MessageOf([&] { BuildLMatrix(*p); }),
              "Problem in computing bending energy matrix,\nco-linear landmarks?");
}

TEST(ThinPlateSpline, BendingEnergiesAreSortedNonNegativeWithThreeZero)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 22);
    for (int n : {3, 4, 7, 12, 25}) {
        SCOPED_TRACE(n);
        const Points p = RandomPoints(rng, n);
        const Spline s(p);
        BendingEigen eigen = SymmetricEigen(n, *s.Linv);
        const std::unique_ptr<TVect>& energies = eigen.energies;
        const std::unique_ptr<Tmatrix>& warps = eigen.warps;
        ASSERT_EQ(energies->n(), n);
        ASSERT_EQ(warps->nCols(), n);
        EXPECT_EQ(warps->comment(), "Principal warps");
        // "Zero" is relative to the size of the inverse the energies come from.
        double largest = std::fabs(energies->geti(1));
        for (int i = 1; i <= n + 3; ++i)
            for (int j = 1; j <= n + 3; ++j)
                largest = std::max(largest, std::fabs(s.Linv->Getij(i, j)));
        for (int j = 1; j < n; ++j)
            EXPECT_GE(energies->geti(j), energies->geti(j + 1));
        for (int j = 1; j <= n; ++j)
            EXPECT_GE(energies->geti(j), -1e-11 * largest);
        for (int j = n - 2; j <= n; ++j)
            EXPECT_NEAR(energies->geti(j), 0.0, 1e-11 * largest);
        for (int j = 1; j <= n - 3; ++j)
            EXPECT_GT(energies->geti(j), 1e-9 * largest);
        // Orthonormal eigenvectors of the bending-energy matrix; the
        // non-affine ones bend nothing that is affine (orthogonal to 1, x, y).
        for (int j = 1; j <= n; ++j) {
            for (int k = 1; k <= n; ++k) {
                double dot = 0.0;
                for (int i = 1; i <= n; ++i)
                    dot += warps->Getij(i, j) * warps->Getij(i, k);
                EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-12);
            }
            double be = 0.0; // largest element of B w - lambda w
            for (int i = 1; i <= n; ++i) {
                double bw = 0.0;
                for (int k = 1; k <= n; ++k)
                    bw += s.Linv->Getij(i, k) * warps->Getij(k, j);
                be = std::max(be, std::fabs(bw - energies->geti(j) * warps->Getij(i, j)));
            }
            EXPECT_LT(be, 1e-10 * largest);
            if (j <= n - 3) {
                double one = 0.0, x = 0.0, y = 0.0;
                for (int i = 1; i <= n; ++i) {
                    one += warps->Getij(i, j);
                    x += warps->Getij(i, j) * p[static_cast<std::size_t>(i - 1)].x;
                    y += warps->Getij(i, j) * p[static_cast<std::size_t>(i - 1)].y;
                }
                // Rounding mixes the zero eigenvectors into a warp in
                // proportion to largest / lambda: the gap that separates them.
                const double tol = 1e-13 * largest / energies->geti(n - 3) + 1e-12;
                EXPECT_NEAR(one, 0.0, tol);
                EXPECT_NEAR(x, 0.0, tol);
                EXPECT_NEAR(y, 0.0, tol);
            }
        }
    }
}

TEST(SplineMap, InterpolatesTheTargetAtTheLandmarks)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 23);
    const Points p = RandomPoints(rng, 10);
    const Spline s(p);
    // The first target is the reference itself and needs no bending, the second is unrelated to it
    // and bends strongly. The spline must hit the landmarks in both cases.
    for (const Points& target : {p, RandomPoints(rng, 10)}) {
        const auto c = s.CoefficientsOnto(target);
        for (std::size_t i = 0; i < p.size(); ++i) {
            double x = 0.0, y = 0.0;
            SplineMap(*s.reference, c.get(), p[i].x, p[i].y, x, y);
            EXPECT_NEAR(x, target[i].x, 1e-10);
            EXPECT_NEAR(y, target[i].y, 1e-10);
        }
    }
}

TEST(SplineMap, TheSplineOntoItselfAndTheIdentityMapEveryPointOntoItself)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 24);
    const Points p = RandomPoints(rng, 9);
    const Spline s(p);
    const auto onto = s.CoefficientsOnto(p);
    const auto identity = IdentityCoefficients(9);
    // The points are drawn afresh and are not landmarks, so this tests the map between the
    // landmarks, where interpolation alone promises nothing.
    for (const auto& q : RandomPoints(rng, 30)) {
        // One set of coefficients comes from solving the spline, the other is written by hand.
        // Agreement of both ties the solved coefficients to the layout SplineMap expects.
        for (const Txy* c : {onto.get(), identity.get()}) {
            double x = 0.0, y = 0.0;
            SplineMap(*s.reference, c, q.x, q.y, x, y);
            EXPECT_NEAR(x, q.x, 1e-10);
            EXPECT_NEAR(y, q.y, 1e-10);
        }
    }
}

TEST(SplineMap, AnAffineTargetGivesTheAffineMapEverywhere)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 25);
    const Points p = RandomPoints(rng, 8);
    const Spline s(p);
    // Together with the shift below, (1, 1) goes to (3.7, -0.5).
    Points target = Affine(p, 1.3, 0.4, -0.2, 0.7);
    for (auto& q : target)
        q.x += 2.0, q.y -= 1.0;
    const auto c = s.CoefficientsOnto(target);
    // Entries 1 to 8 are the bending weights; the affine map sits in entries 9 to 11 and is
    // checked through SplineMap below.
    for (int i = 1; i <= 8; ++i) {
        EXPECT_NEAR(c->GetXY(i).x, 0.0, 1e-10); // no bending
        EXPECT_NEAR(c->GetXY(i).y, 0.0, 1e-10);
    }
    for (const auto& q : RandomPoints(rng, 20)) {
        double x = 0.0, y = 0.0;
        SplineMap(*s.reference, c.get(), q.x, q.y, x, y);
        EXPECT_NEAR(x, 1.3 * q.x + 0.4 * q.y + 2.0, 1e-10);
        EXPECT_NEAR(y, -0.2 * q.x + 0.7 * q.y - 1.0, 1e-10);
    }
}

TEST(SplineMap, WithoutCoefficientsTheResultIsUntouched)
{
    const auto reference = Specimen({{0, 0}, {1, 0}, {0, 1}});
    // Values that the map could not leave behind by chance, so any write to x or y shows.
    double x = 7.0, y = 8.0;
    SplineMap(*reference, nullptr, 1.0, 2.0, x, y);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
    // A coefficient list of length 0 must be treated like a missing one.
    const Txy empty(0);
    SplineMap(*reference, &empty, 1.0, 2.0, x, y);
    EXPECT_EQ(x, 7.0);
}

TEST(SplineExtent, EnclosesTheImagesOfCornersAndEdgeMidpoints)
{
    SCOPED_TRACE(ShapeSeedNote());
    std::mt19937_64 rng(ShapeSeed() + 26);
    const Points p = RandomPoints(rng, 7);
    const Spline s(p);
    // The identity and no coefficients at all: the rectangle itself.
    const auto identity = IdentityCoefficients(7);
    for (const Txy* c : {static_cast<const Txy*>(identity.get()), static_cast<const Txy*>(nullptr)}) {
        const SplineBox b = SplineExtent(*s.reference, c, {-1.0, -2.0, 3.0, 0.5});
        EXPECT_NEAR(b.xmin, -1.0, 1e-12);
        EXPECT_NEAR(b.ymin, -2.0, 1e-12);
        EXPECT_NEAR(b.xmax, 3.0, 1e-12);
        EXPECT_NEAR(b.ymax, 0.5, 1e-12);
    }
    // A bending spline: the box of the eight images, found independently.
    const auto c = s.CoefficientsOnto(Jitter(rng, p, 0.3));
    const SplineBox b = SplineExtent(*s.reference, c.get(), {-1.0, -1.0, 1.0, 1.0});
    const double minX = b.xmin, minY = b.ymin, maxX = b.xmax, maxY = b.ymax;
    double eMinX = 1e9, eMinY = 1e9, eMaxX = -1e9, eMaxY = -1e9;
    for (const Tcoords q : Points{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
        double x = 0.0, y = 0.0;
        SplineMap(*s.reference, c.get(), q.x, q.y, x, y);
        eMinX = std::min(eMinX, x), eMaxX = std::max(eMaxX, x);
        eMinY = std::min(eMinY, y), eMaxY = std::max(eMaxY, y);
    }
    EXPECT_EQ(minX, eMinX);
    EXPECT_EQ(minY, eMinY);
    EXPECT_EQ(maxX, eMaxX);
    EXPECT_EQ(maxY, eMaxY);
}
