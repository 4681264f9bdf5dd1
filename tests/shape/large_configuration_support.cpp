/*
 * Generates a synthetic sample of outlines, computes its thin-plate spline by two routes and
 * compares the results through gtest expectations. GenerateLargeSample supplies consensus and
 * specimens; ComputeExactSpline and ComputeBlockedSpline each turn the consensus into a
 * SplineResults, from which ExactWarpScores and DriverWarpScores form score matrices with the same
 * column layout. ExpectSplinesAgree and ExpectScoresAgree compare such pairs, relying on WarpSigns
 * to match the arbitrary signs of eigenvectors and on EnergyGroups to find warps that are fixed
 * only as a subspace. Landmarks, rows and columns count from 1, but the pointer that col(j)
 * returns is indexed from 0.
 */
#include "large_configuration_support.h"

#include "model/numfmt.h"
#include "numeric/decompositions.h"
#include "numeric/matrix_algebra.h"
#include "shape/partial_warps.h"
#include "shape/thin_plate_spline.h"
#include "shape/warp_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace korvane::test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The vector counts points from 0 and the specimen counts landmarks from 1, so p[0] becomes
// landmark 1. The caller owns the result.
std::unique_ptr<TSpecimen> MakeSpecimen(const std::vector<Tcoords>& p, const std::string& id)
{
    auto s = std::make_unique<TSpecimen>(static_cast<int>(p.size()), 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        s->PutXY(static_cast<int>(i) + 1, p[i]);
    s->setID(id);
    return s;
}

double Dot(const double* a, const double* b, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

// The smallest length, relative to its own, of the projection of a column
// [first, last] of b onto the span of the same columns of a: 1 when every
// such column of b lies in a's subspace.
double SmallestProjection(const Tmatrix& a, const Tmatrix& b, int rows, int first, int last)
{
    // An orthonormal basis of a's columns, grown by Gram-Schmidt: each column loses its components
    // along the earlier ones and is scaled to unit length. The columns must be linearly
    // independent, since a dependent one leaves a remainder of zero length to divide by.
    std::vector<std::vector<double>> basis;
    for (int k = first; k <= last; ++k) {
        std::vector<double> v(a.col(k), a.col(k) + rows);
        // The second pass removes what rounding leaves of the first when a column is nearly
        // parallel to an earlier one. Without it the basis could lose its orthogonality, and the
        // sum of squares below would no longer be a projected length.
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& q : basis) {
                const double c = Dot(q.data(), v.data(), rows);
                for (int i = 0; i < rows; ++i)
                    v[static_cast<std::size_t>(i)] -= c * q[static_cast<std::size_t>(i)];
            }
        const double norm = std::sqrt(Dot(v.data(), v.data(), rows));
        for (auto& x : v)
            x /= norm;
        basis.push_back(std::move(v));
    }
    // Larger than any ratio computed below, so the first column always replaces it.
    double smallest = 1e300;
    for (int j = first; j <= last; ++j) {
        const double* bj = b.col(j);
        double projected = 0.0;
        for (const auto& q : basis) {
            const double c = Dot(q.data(), bj, rows);
            // With an orthonormal basis the squared coefficients add up to the squared length of
            // the projection. For the basis (1,0,0), (0,1,0) and bj = (3,0,4) that is 9 of 25, so
            // the relative length is sqrt(9/25) = 0.6.
            projected += c * c;
        }
        smallest = std::min(smallest, std::sqrt(projected / Dot(bj, bj, rows)));
    }
    return smallest;
}

} // namespace

// All random numbers come from one generator in a fixed order: the jitter of the outline, then for
// each specimen its three factors and two noise values per landmark. An added or reordered draw
// changes every value after it, even with the same seed.
LargeSample GenerateLargeSample(int n, int specimens, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(-0.3, 0.3);
    std::vector<Tcoords> outline(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // The jitter stays within 0.3 of a step, so neighbouring angles are at least 1 - 0.3 - 0.3
        // = 0.4 steps apart and the landmarks keep their order. Two coinciding landmarks would
        // give L two equal rows and make it singular.
        const double t = 2.0 * kPi * (k + uniform(rng)) / n;
        // The radius is at least 1 - 0.25 - 0.1 = 0.65, so the outline never reaches the origin.
        const double r = 1.0 + 0.25 * std::cos(2.0 * t) + 0.1 * std::sin(3.0 * t + 0.4);
        outline[static_cast<std::size_t>(k)] = {1.3 * r * std::cos(t), r * std::sin(t)};
    }
    // Centring has to come before scaling, because the size is the root of the summed squared
    // distances from the centroid.
    double cx = 0.0, cy = 0.0;
    for (const auto& p : outline)
        cx += p.x, cy += p.y;
    cx /= n, cy /= n;
    double size = 0.0;
    for (auto& p : outline) {
        p.x -= cx, p.y -= cy;
        size += p.x * p.x + p.y * p.y;
    }
    size = std::sqrt(size);
    for (auto& p : outline)
        p.x /= size, p.y /= size;

    LargeSample sample;
    sample.consensus = MakeSpecimen(outline, "consensus");
    sample.aligned = std::make_unique<TdataList>();
    // Dividing by sqrt(n) keeps the total displacement of a specimen of the order of 0.02 of the
    // unit size at every n: with n = 400 each landmark moves by about 0.001, and sqrt(400) * 0.001
    // = 0.02.
    const double step = 0.02 / std::sqrt(static_cast<double>(n));
    for (int s = 0; s < specimens; ++s) {
        // A braced list is evaluated from left to right, so the order of the three draws is
        // defined.
        std::vector<double> f = {normal(rng), normal(rng), normal(rng)};
        std::vector<Tcoords> p = outline;
        for (int k = 0; k < n; ++k) {
            // The angle leaves out the jitter of the outline, which makes the deformation a smooth
            // function of the landmark number. The product f[0] * f[1] below adds a part that is
            // not linear in the factors.
            const double t = 2.0 * kPi * k / n;
            auto& q = p[static_cast<std::size_t>(k)];
            q.x += step * (f[0] * std::cos(3.0 * t) + f[1] * std::sin(5.0 * t) + 0.3 * normal(rng));
            q.y += step * (f[2] * std::sin(2.0 * t) + f[0] * f[1] * std::cos(7.0 * t) + 0.3 * normal(rng));
        }
        sample.aligned->Add(MakeSpecimen(p, Format("S%d", s + 1)));
        sample.factors.push_back(f);
    }
    return sample;
}

SplineResults ComputeExactSpline(const TSpecimen& consensus)
{
    const int n = consensus.nLM();
    const int size = n + 3;
    // L has the kernel values in its upper-left n x n block and the columns 1, x, y with their
    // transpose along the border. The lower-right 3 x 3 corner is not written here, so it must be
    // zero from construction.
    Tmatrix L("L", Tkind::Rectangular, size, size);
    for (int i = 1; i <= n; ++i) {
        const Tcoords p = consensus.GetXY(i);
        for (int j = 1; j <= n; ++j) {
            const Tcoords q = consensus.GetXY(j);
            const double dx = p.x - q.x, dy = p.y - q.y;
            // The kernel takes the squared distance. The diagonal is set directly, so its value at
            // distance zero plays no part.
            L.Putij(i, j, i == j ? 0.0 : SplineKernel(dx * dx + dy * dy));
        }
        L.Putij(i, n + 1, 1.0), L.Putij(n + 1, i, 1.0);
        L.Putij(i, n + 2, p.x), L.Putij(n + 2, i, p.x);
        L.Putij(i, n + 3, p.y), L.Putij(n + 3, i, p.y);
    }
    TiVect indx(size);
    double d = 0.0;
    // LUDCMP replaces L by its triangular factors and notes the row exchanges in indx.
    // SolveUnitColumns needs both, and solving for the unit columns 1 to size gives the whole
    // inverse.
    LUDCMP(L, size, indx, d);
    SplineResults out;
    out.Linv = std::make_unique<Tmatrix>("L inverse", Tkind::Rectangular, size, size);
    SolveUnitColumns(L, size, indx, 1, size, *out.Linv);

    // Reads out.Linv, so the inverse has to be complete by now.
    ExactEigen(out, n);
    return out;
}

void ExactEigen(SplineResults& out, int n)
{
    // A copy, because the two eigen routines overwrite their matrix while out.Linv must survive
    // for the later comparisons.
    Tmatrix bending("Bending energy matrix", Tkind::Rectangular, n, n);
    for (int j = 1; j <= n; ++j)
        std::copy_n(out.Linv->col(j), n, bending.col(j));
    out.energies = std::make_unique<TVect>(n);
    TVect offDiagonal(n);
    // Tridiagonalize leaves the diagonal in the energies, the other diagonal in offDiagonal and
    // the transformation in bending. TridiagonalQL turns these into eigenvalues and eigenvectors,
    // so neither call can be moved or left out.
    Tridiagonalize(bending, n, *out.energies, offDiagonal);
    TridiagonalQL(*out.energies, offDiagonal, n, bending);
    TiVect idx(n);
    for (int j = 1; j <= n; ++j)
        idx.Puti(j, j);
    // The sort permutes idx together with the energies but leaves the columns of bending where
    // they are. Energies 2, 5, 3 become 5, 3, 2 with idx 2, 3, 1, and the copy below then fetches
    // each warp from its old column.
    SortDescending(*out.energies, idx, n);
    out.warps = std::make_unique<Tmatrix>("Principal warps", Tkind::Rectangular, n, n);
    for (int j = 1; j <= n; ++j)
        std::copy_n(bending.col(idx.geti(j)), n, out.warps->col(j));
}

SplineResults SymmetrizedExactSpline(const SplineResults& exact, int n)
{
    SplineResults out;
    out.Linv = std::make_unique<Tmatrix>("L inverse", Tkind::Rectangular, n + 3, n + 3);
    // Each element moves by half the difference between it and its mirror image, so the matrix
    // changes by no more than its own asymmetry. The argument itself stays as it was.
    for (int j = 1; j <= n + 3; ++j)
        for (int i = 1; i <= n + 3; ++i)
            out.Linv->Putij(i, j, 0.5 * (exact.Linv->Getij(i, j) + exact.Linv->Getij(j, i)));
    ExactEigen(out, n);
    return out;
}

// The factors remain local. The inverse, energies and warps go into the same three fields as on
// the exact route, so the checks read both alike.
SplineResults ComputeBlockedSpline(const TSpecimen& consensus)
{
    const int n = consensus.nLM();
    const LFactors factors = BuildLMatrix(consensus);
    SplineResults out;
    out.Linv = ComputeLInverse(n, *factors.L, *factors.indx);
    BendingEigen eigen = SymmetricEigen(n, *out.Linv);
    out.energies = std::move(eigen.energies);
    out.warps = std::move(eigen.warps);
    return out;
}

std::unique_ptr<Tmatrix> ExactWarpScores(const TdataList& aligned, const TSpecimen& consensus,
                                         const SplineResults& spline)
{
    const int n = consensus.nLM();
    // The x and y scores of warp j go to columns 2j - 1 and 2j, so with n = 5 warp 2 fills columns
    // 3 and 4. The last three warps have no columns, since their bending energy is zero up to
    // rounding. Rows follow the order of the list.
    auto W = std::make_unique<Tmatrix>("W", Tkind::Rectangular, aligned.Count(), 2 * (n - 3));
    int f = 0;
    for (const auto& s : aligned) {
        ++f;
        const std::unique_ptr<Txy> scores = PartialWarpScores(*s, consensus, *spline.energies, *spline.warps, 0.0);
        for (int j = 1; j <= n - 3; ++j) {
            W->Putij(f, 2 * j - 1, scores->GetXY(j).x);
            W->Putij(f, 2 * j, scores->GetXY(j).y);
        }
    }
    return W;
}

std::unique_ptr<Tmatrix> DriverWarpScores(const TdataList& aligned, const TSpecimen& consensus,
                                          const SplineResults& spline)
{
    const int n = consensus.nLM();
    // Sized and laid out as in ExactWarpScores, so that the two matrices can be compared column by
    // column.
    auto W = std::make_unique<Tmatrix>("W", Tkind::Rectangular, aligned.Count(), 2 * (n - 3));
    shape_detail::WeightedWarpScores(aligned, consensus, *spline.energies, *spline.warps, 0.0, *W);
    return W;
}

std::vector<std::pair<int, int>> EnergyGroups(const TVect& energies, int count)
{
    std::vector<std::pair<int, int>> groups;
    // Each energy is compared only with the one before it, so the input must be sorted, and a long
    // chain may spread over more than 1e-6 from end to end. Energies 5, 5, 3, 1 give [1,2], [3,3],
    // [4,4].
    for (int j = 1; j <= count; ++j) {
        if (!groups.empty() && groups.back().second == j - 1 &&
            std::fabs(energies.geti(j - 1) - energies.geti(j)) <= 1e-6 * std::fabs(energies.geti(j - 1)))
            groups.back().second = j;
        else
            groups.emplace_back(j, j);
    }
    return groups;
}

double OwnRoundingOfInverse(const SplineResults& exact, int n)
{
    double asymmetry = 0.0, largest = 0.0;
    // Only the n x n block counts, as it alone enters the eigen decomposition. An asymmetry of
    // 2e-13 beside a largest element of 50 gives 4e-15.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            asymmetry = std::max(asymmetry, std::fabs(exact.Linv->Getij(i, j) - exact.Linv->Getij(j, i)));
            largest = std::max(largest, std::fabs(exact.Linv->Getij(i, j)));
        }
    return asymmetry / largest;
}

std::vector<double> WarpSigns(const SplineResults& exact, const SplineResults& fast, int n)
{
    std::vector<double> signs(static_cast<std::size_t>(n));
    // Entry j - 1 belongs to warp j, and a product of exactly zero counts as +1. Inside a group of
    // equal energies the sign means nothing, so the checks use it only for groups of one warp.
    for (int j = 1; j <= n; ++j)
        signs[static_cast<std::size_t>(j - 1)] = Dot(exact.warps->col(j), fast.warps->col(j), n) < 0.0 ? -1.0 : 1.0;
    return signs;
}

void ExpectSplinesAgree(const SplineResults& exact, const SplineResults& fast, int n)
{
    const TVect& ex = *exact.energies;
    const TVect& fa = *fast.energies;
    const double largest = ex.geti(1);
    // The exact routine's own rounding: its L^-1 should be symmetric, and
    // the difference of the two triangles shows its error. No other
    // arithmetic can come closer to it than that.
    const double own = OwnRoundingOfInverse(exact, n);
    // With an own rounding of 1e-15 the floor of 1e-12 holds; with 1e-12 the bound rises to 4e-12
    // of the largest energy.
    const double bound = std::max(1e-12, 4.0 * own) * largest;
    double worstAbsolute = 0.0, worstRelative = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double diff = std::fabs(fa.geti(j) - ex.geti(j));
        worstAbsolute = std::max(worstAbsolute, diff / largest);
        EXPECT_LE(diff, bound) << "energy " << j << ": " << ex.geti(j) << " vs " << fa.geti(j);
        // Smaller energies stay out of the relative figure, because an error that is tiny beside
        // the largest energy can be a big fraction of them.
        if (ex.geti(j) > 1e-3 * largest) {
            worstRelative = std::max(worstRelative, diff / ex.geti(j));
            EXPECT_LE(diff, std::max(1e-8 * ex.geti(j), bound))
                << "energy " << j << ": " << ex.geti(j) << " vs " << fa.geti(j);
        }
        if (j > 1) {
            EXPECT_GE(fa.geti(j - 1), fa.geti(j)) << "energies not in non-increasing order at " << j;
        }
    }
    // The warps: the same unit vectors up to their signs, or the same
    // subspace where the energies do not tell the warps apart; the sign of
    // each is that of its first component of (nearly) the largest magnitude.
    double worstWarp = 0.0;
    const auto signs = WarpSigns(exact, fast, n);
    // The last three warps are left out: their energies are zero up to rounding, and any
    // orthonormal basis of that space is as good as another.
    for (const auto& [first, last] : EnergyGroups(ex, n - 3)) {
        if (first == last) {
            const double c = signs[static_cast<std::size_t>(first - 1)] *
                             Dot(exact.warps->col(first), fast.warps->col(first), n);
            // For unit vectors 1 - c is half the squared distance, so the limit of 1e-6 allows the
            // two warps to lie about 1.4e-3 apart.
            worstWarp = std::max(worstWarp, 1.0 - c);
            EXPECT_GT(c, 1.0 - 1e-6) << "warp " << first << ": |cosine| " << c << " with the exact one";
        } else {
            const double p = SmallestProjection(*exact.warps, *fast.warps, n, first, last);
            EXPECT_GT(p, 1.0 - 1e-6) << "warps " << first << ".." << last << " leave the exact subspace: " << p;
        }
    }
    for (int j = 1; j <= n; ++j) {
        const double* w = fast.warps->col(j);
        double big = 0.0;
        for (int i = 0; i < n; ++i)
            big = std::max(big, std::fabs(w[i]));
        int i = 0;
        // The margin treats components of almost equal size as tied, so rounding cannot decide
        // which one is tested: (0.1, -0.7, 0.7) is judged by its second component and fails. The
        // search ends at the latest on the component that set big.
        while (std::fabs(w[i]) < (1.0 - 1e-6) * big)
            ++i;
        EXPECT_GT(w[i], 0.0) << "warp " << j << ": its first largest component " << i + 1 << " is negative";
    }
    std::printf("      n = %d: energies within %.1e of the largest (the exact inverse's own rounding: %.1e), "
                "%.1e relative above 1e-3 of it; warps 1 - |cos| <= %.1e\n",
                n, worstAbsolute, own, worstRelative, worstWarp);
}

void ExpectScoresAgree(const Tmatrix& exact, const Tmatrix& fast, const SplineResults& exactSpline,
                       const SplineResults& fastSpline, const LargeSample& sample)
{
    const int n = sample.consensus->nLM();
    const int rows = exact.nRows();
    const auto signs = WarpSigns(exactSpline, fastSpline, n);
    // A score is a warp times a displacement: two unit warps a distance d
    // apart give scores at most d times the displacement's length apart.
    std::vector<double> lengthX, lengthY;
    // The lengths are taken for x and y apart, because each score column uses one coordinate only.
    for (const auto& specimen : *sample.aligned) {
        double sx = 0.0, sy = 0.0;
        for (int i = 1; i <= n; ++i) {
            const Tcoords p = specimen->GetXY(i), q = sample.consensus->GetXY(i);
            sx += (p.x - q.x) * (p.x - q.x);
            sy += (p.y - q.y) * (p.y - q.y);
        }
        lengthX.push_back(std::sqrt(sx));
        lengthY.push_back(std::sqrt(sy));
    }
    double worst = 0.0;
    for (const auto& [first, last] : EnergyGroups(*exactSpline.energies, n - 3)) {
        for (int c = 0; c < 2; ++c) {
            if (first == last) {
                // Picks the X column for c = 0 and the Y column for c = 1: warp 3 has columns 5
                // and 6.
                const int col = 2 * first - 1 + c;
                const double sign = signs[static_cast<std::size_t>(first - 1)];
                double apart = 0.0;
                for (int i = 0; i < n; ++i) {
                    const double d = sign * exactSpline.warps->col(first)[i] - fastSpline.warps->col(first)[i];
                    apart += d * d;
                }
                // The small addition keeps the limit above zero when both warps hold the same
                // bits, as the scores may still differ by the rounding of their sums.
                apart = std::sqrt(apart) + 1e-12;
                const double* a = exact.col(col);
                const double* b = fast.col(col);
                for (int s = 0; s < rows; ++s) {
                    const double length = (c ? lengthY : lengthX)[static_cast<std::size_t>(s)];
                    const double diff = std::fabs(sign * a[s] - b[s]);
                    worst = std::max(worst, diff / length);
                    EXPECT_LE(diff, 2.0 * apart * length)
                        << "score of specimen " << s + 1 << " on warp " << first << (c ? "Y" : "X");
                }
            } else {
                // The scores of a group span the same space of specimens.
                Tmatrix ea("a", Tkind::Rectangular, rows, last - first + 1);
                Tmatrix fb("b", Tkind::Rectangular, rows, last - first + 1);
                for (int j = first; j <= last; ++j) {
                    // Collects the columns of one coordinate, which lie two apart in the score
                    // matrices, into adjacent columns from 1 on.
                    std::copy_n(exact.col(2 * j - 1 + c), rows, ea.col(j - first + 1));
                    std::copy_n(fast.col(2 * j - 1 + c), rows, fb.col(j - first + 1));
                }
                // The group's exact score columns serve as the basis and must be independent, so a
                // group can have no more warps than there are specimens.
                const double p = SmallestProjection(ea, fb, rows, 1, last - first + 1);
                EXPECT_GT(p, 1.0 - 1e-6) << "scores of warps " << first << ".." << last;
            }
        }
    }
    std::printf("      scores within %.1e of the displacements' lengths\n", worst);
}

} // namespace korvane::test
