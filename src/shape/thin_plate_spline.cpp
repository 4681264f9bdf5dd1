// The L matrix of the thin-plate spline, its inverse, the bending-energy
// eigen decomposition, and the evaluation of a spline.
#include "shape/thin_plate_spline.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "numeric/decompositions.h"
#include "numeric/large_matrices.h"
#include "numeric/matrix_algebra.h"
#include "numeric/parallel.h"
#include "shape/internal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace korvane {

using shape_detail::Points2D;
using shape_detail::RequireFull;
using shape_detail::RequirePoints;

// Sets up and solves the linear system of a thin-plate spline and evaluates the resulting map.
// BuildLMatrix fills L and factors it in place; ComputeLInverse or ComputeLinv21 then solves for
// unit columns with those factors and their row interchanges, and SymmetricEigen reads the
// upper-left block of the full inverse. SplineMap needs just the reference and a coefficient
// array, and SplineExtent samples it at eight points. Factoring, full inversion and the eigen step
// each choose between exact and blocked routines by the same landmark limit.
double SplineKernel(double s) { return s > 0.0 ? s * std::log(s) : 0.0; }

LFactors BuildLMatrix(const TSpecimen& reference)
{
    const int n = reference.nLM();
    const int size = n + 3;
    const Tcoords* p = Points2D(reference, n);
    LFactors out{std::make_unique<Tmatrix>("L matrix", Tkind::dSymmetric, size, size),
                 std::make_unique<TiVect>(size)};
    std::unique_ptr<Tmatrix>& L = out.L;
    std::unique_ptr<TiVect>& indx = out.indx;
    Tmatrix& l = *L;
    RequireFull(l, size, size);

    // The loops below fill the first n columns and the top n rows of the last three, so this
    // corner has to be cleared separately.
    for (int i = n + 1; i <= size; ++i)
        for (int j = n + 1; j <= size; ++j)
            l.col(j)[i - 1] = 0.0;
    // Column j of the kernel block on its own, both triangles (the two
    // differences of a pair are each other's negatives, so both get the same
    // bits), in pieces of columns over the numeric threads. Each column notes
    // the first landmark above its diagonal that it coincides with; the pair
    // reported is the first in the order of rows.
    constexpr int kColumnsPerPiece = 32;
    // One slot per column means that no two pieces write the same element. Landmarks count from 1,
    // which leaves 0 free to mean no coincidence.
    std::vector<int> coincident(static_cast<std::size_t>(n), 0);
    ForEachPiece(
        (n + kColumnsPerPiece - 1) / kColumnsPerPiece,
        [&](int piece) {
            // Columns count from 1 and the last piece may be short: 70 landmarks make 3 pieces,
            // the last covering columns 65 to 70.
            const int j0 = piece * kColumnsPerPiece + 1, j1 = std::min(n, j0 + kColumnsPerPiece - 1);
            for (int j = j0; j <= j1; ++j) {
                double* column = l.col(j);
                for (int i = 1; i <= n; ++i) {
                    if (i == j) {
                        column[i - 1] = 0.0;
                        continue;
                    }
                    const double dx = p[std::min(i, j) - 1].x - p[std::max(i, j) - 1].x;
                    const double dy = p[std::min(i, j) - 1].y - p[std::max(i, j) - 1].y;
                    const double s = dx * dx + dy * dy;
                    // Distinct landmarks also land here when the square underflows: a separation
                    // of 1e-170 gives s = 0. A NaN fails the comparison too.
                    if (!(s > 0.0)) {
                        if (i < j && coincident[static_cast<std::size_t>(j - 1)] == 0)
                            coincident[static_cast<std::size_t>(j - 1)] = i;
                        column[i - 1] = 0.0;
                        continue;
                    }
                    column[i - 1] = s * std::log(s);
                }
                // These three rows are the P' border, written here because they belong to the
                // piece's own columns. P itself fills the last three columns after the threads are
                // done.
                column[n] = 1.0;
                column[n + 1] = p[j - 1].x;
                column[n + 2] = p[j - 1].y;
            }
        },
        20.0 * static_cast<double>(n) * n);
    // The smallest row wins, and on a tie the strict comparison keeps the earlier column. If
    // landmarks 1, 2 and 3 coincide, columns 2 and 3 both note 1 and the pair reported is 1 and 2.
    int firstI = 0, firstJ = 0;
    for (int j = 1; j <= n; ++j) {
        const int i = coincident[static_cast<std::size_t>(j - 1)];
        if (i > 0 && (firstI == 0 || i < firstI)) {
            firstI = i;
            firstJ = j;
        }
    }
    if (firstI > 0)
        throw EzelException(Format("Landmarks %d and %d are identical in position.", firstI, firstJ));
    for (int i = 1; i <= n; ++i) {
        l.col(n + 1)[i - 1] = 1.0;
        l.col(n + 2)[i - 1] = p[i - 1].x;
        l.col(n + 3)[i - 1] = p[i - 1].y;
    }

    try {
        double d = 0.0;
        if (n > kBlockedSplineLandmarks)
            LargeLUDecomposition(l, size, *indx);
        else
            LUDCMP(l, size, *indx, d);
    } catch (const std::bad_alloc&) {
        // Running out of memory must not be reported as co-linear landmarks, so this handler has
        // to stand before the one for std::exception, its base class.
        throw;
    } catch (const std::exception&) {
        throw EzelException("Problem in computing bending energy matrix,\nco-linear landmarks?");
    }
    return out;
}

// LU and indx must come from the same BuildLMatrix result for the same n, since the interchanges
// describe those factors alone. Linv is overwritten, so its storage can be reused between calls.
void ComputeLInverse(int n, const Tmatrix& LU, const TiVect& indx, Tmatrix& Linv, Progress& progress)
{
    const int size = n + 3;
    RequireFull(Linv, size, size);
    if (n > kBlockedSplineLandmarks)
        LargeSolveUnitColumns(LU, size, indx, 1, size, Linv, progress);
    else
        SolveUnitColumns(LU, size, indx, 1, size, Linv, progress);
}

std::unique_ptr<Tmatrix> ComputeLInverse(int n, const Tmatrix& LU, const TiVect& indx, Progress& progress)
{
    auto Linv = std::make_unique<Tmatrix>("L inverse", Tkind::Rectangular, n + 3, n + 3);
    ComputeLInverse(n, LU, indx, *Linv, progress);
    return Linv;
}

std::unique_ptr<Tmatrix> ComputeLinv21(int n, const Tmatrix& LU, const TiVect& indx, Progress& progress)
{
    const int size = n + 3;
    auto Linv21 = std::make_unique<Tmatrix>("Linv21", Tkind::Rectangular, 3, n);
    // Three right-hand sides are enough for the affine block, which avoids solving for the whole
    // inverse.
    Tmatrix solutions("Linv21 columns", Tkind::Rectangular, size, 3);
    SolveUnitColumns(LU, size, indx, n + 1, n + 3, solutions, progress);
    // Solution i is column n + i of the inverse. Storing its first n elements as row i transposes
    // it, which is valid because the inverse is symmetric; its last three elements are dropped.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= n; ++j)
            Linv21->col(j)[i - 1] = solutions.col(i)[j - 1];
    return Linv21;
}

BendingEigen SymmetricEigen(int n, const Tmatrix& Linv, Progress& progress)
{
    BendingEigen out{std::make_unique<TVect>(n),
                     std::make_unique<Tmatrix>("Principal warps", Tkind::Rectangular, n, n)};
    TVect* energies = out.energies.get();
    Tmatrix* warps = out.warps.get();
    RequireFull(Linv, n, n);

    // The blocked routine fills energies and warps directly, so the sorting below applies to the
    // exact path only.
    if (n > kBlockedSplineLandmarks) {
        LargeSymmetricEigen(Linv, n, *energies, *warps, progress);
        return out;
    }
    // The eigen routines work in place, so they get a copy and Linv stays intact. Copying n
    // elements from each of the first n columns leaves the affine border out.
    Tmatrix bending("Bending energy matrix", Tkind::dSymmetric, n, n);
    for (int j = 1; j <= n; ++j)
        std::copy_n(Linv.col(j), n, bending.col(j));
    TVect offDiagonal(n);
    Tridiagonalize(bending, n, *energies, offDiagonal, progress);
    TridiagonalQL(*energies, offDiagonal, n, bending, progress);

    // idx remembers which eigenvector belongs to each energy while the energies are sorted.
    // Energies 0.2, 0.9, 0.5 become 0.9, 0.5, 0.2 with idx 2, 3, 1, so warp 1 is copied from
    // column 2.
    TiVect idx(n);
    for (int j = 1; j <= n; ++j)
        idx.Puti(j, j);
    SortDescending(*energies, idx, n);
    for (int j = 1; j <= n; ++j)
        std::copy_n(bending.col(idx.geti(j)), n, warps->col(j));
    return out;
}

void SplineMap(const TSpecimen& reference, const Txy* coefficients, double x, double y, double& xOut,
               double& yOut)
{
    if (!coefficients || coefficients->n() == 0)
        return;
    const int n = reference.nLM();
    const Tcoords* p = Points2D(reference, n);
    RequirePoints(*coefficients, n + 3);
    const Tcoords* c = coefficients->data();
    // The affine part comes first, from the entries after the n weights. With constant 3, x
    // coefficient 2 and zeros elsewhere, x = 4 maps to 11.
    double vx = c[n].x + c[n + 1].x * x + c[n + 2].x * y;
    double vy = c[n].y + c[n + 1].y * x + c[n + 2].y * y;
    for (int j = 0; j < n; ++j) {
        const double dx = p[j].x - x, dy = p[j].y - y;
        const double u = SplineKernel(dx * dx + dy * dy);
        vx += c[j].x * u;
        vy += c[j].y * u;
    }
    // Results are gathered in locals and the point is passed by value, so the outputs may be the
    // very variables that held the point.
    xOut = vx;
    yOut = vy;
}

SplineBox SplineExtent(const TSpecimen& reference, const Txy* coefficients, const SplineBox& box)
{
    const double xmin = box.xmin, ymin = box.ymin, xmax = box.xmax, ymax = box.ymax;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    const double xm = (xmin + xmax) / 2.0, ym = (ymin + ymax) / 2.0;
    // Only these eight images are measured. A bending map can carry other points of the rectangle
    // beyond the box returned.
    const Tcoords corners[8] = {{xmin, ymin}, {xmin, ymax}, {xmax, ymax}, {xmax, ymin},
                                {xm, ymin},   {xm, ymax},   {xmin, ym},   {xmax, ym}};
    for (int k = 0; k < 8; ++k) {
        // Without coefficients the map leaves its outputs alone: the point
        // is its own image.
        double x = corners[k].x, y = corners[k].y;
        SplineMap(reference, coefficients, corners[k].x, corners[k].y, x, y);
        // Seeding from the first image keeps the initial zeros out: images spanning 5 to 9 would
        // otherwise give a box starting at 0.
        if (k == 0) {
            minX = maxX = x;
            minY = maxY = y;
        } else {
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    return {minX, minY, maxX, maxY};
}

} // namespace korvane
