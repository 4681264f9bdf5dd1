/*
 * Projects each specimen's displacements from the consensus onto the partial warps and writes the
 * weighted sums into W, two columns per warp. WeightedWarpScores checks the shapes, computes one
 * weight per warp, then takes one of two paths by landmark count. Above kBlockedSplineLandmarks a
 * single matrix product handles the whole sample; otherwise specimens are gathered into blocks of
 * kLanes, and a Job carries the interleaved buffers to the summing variant chosen for the
 * processor. Both paths apply the weight only after the sums are complete.
 */
#include "shape/warp_scores.h"

#include "numeric/large_matrices.h"
#include "numeric/vector_variants.h"
#include "shape/internal.h"
#include "shape/partial_warps.h"
#include "shape/thin_plate_spline.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvane::shape_detail {

namespace {

// Eight specimens side by side, one in each lane.
constexpr int kLanes = 8;
using Lanes = numeric_detail::Doubles8;
// Warps whose sums are formed together.
constexpr int kWarps = 4;

// Borrows all its pointers, so the buffers and the warps must outlive the call. Example for sums:
// warp j = 2, y, lane 3 lies at 1 * 16 + 8 + 3 = 27.
struct Job {
    int n, nWarps;
    const double* dx; // n rows of kLanes displacements
    const double* dy;
    const Tmatrix* warps;
    // sums[(j - 1) * 2 * kLanes + c * kLanes + lane], c = 0 for x, 1 for y
    double* sums;
};

// Sums warps j0 to j0 + Count - 1 in one pass over the landmarks, so each displacement row is
// loaded once for Count warps. The caller must keep j0 + Count - 1 within nWarps.
template <int Count>
KORVANE_NUMERIC_INLINE void SumWarps(const Job& job, int j0)
{
    Lanes sx[Count], sy[Count];
    const double* w[Count];
    for (int t = 0; t < Count; ++t) {
        sx[t] = Lanes{};
        sy[t] = Lanes{};
        w[t] = job.warps->col(j0 + t);
    }
    for (int i = 0; i < job.n; ++i) {
        Lanes dx, dy;
        // memcpy loads the lanes without asking the buffer for vector alignment.
        std::memcpy(&dx, job.dx + static_cast<std::ptrdiff_t>(i) * kLanes, sizeof dx);
        std::memcpy(&dy, job.dy + static_cast<std::ptrdiff_t>(i) * kLanes, sizeof dy);
        for (int t = 0; t < Count; ++t) {
            // Subtracting a zero vector spreads the scalar over all lanes and, unlike adding one,
            // keeps the sign of a negative zero.
            const Lanes wi = w[t][i] - Lanes{};
            sx[t] += wi * dx;
            sy[t] += wi * dy;
        }
    }
    for (int t = 0; t < Count; ++t) {
        double* out = job.sums + static_cast<std::ptrdiff_t>(j0 + t - 1) * 2 * kLanes;
        // Overwrites the slots instead of adding to them, so sums needs no clearing between
        // blocks.
        std::memcpy(out, &sx[t], sizeof sx[t]);
        std::memcpy(out + kLanes, &sy[t], sizeof sy[t]);
    }
}

KORVANE_NUMERIC_INLINE void SumAll(const Job& job)
{
    // Groups of four first, then the rest singly: with 6 warps, one call covers 1 to 4 and two
    // more take 5 and 6.
    int j = 1;
    for (; j + kWarps - 1 <= job.nWarps; j += kWarps)
        SumWarps<kWarps>(job, j);
    for (; j <= job.nWarps; ++j)
        SumWarps<1>(job, j);
}

// The same body under three targets; the shared signature lets ChooseVariant return any of them as
// a SumFunction.
void SumBaseline(const Job& job) { SumAll(job); }
KORVANE_TARGET_AVX2 void SumAvx2(const Job& job) { SumAll(job); }
KORVANE_TARGET_AVX512 void SumAvx512(const Job& job) { SumAll(job); }

using SumFunction = void (*)(const Job&);

// The scores of a large configuration as one product: the displacements of
// all specimens (x, then y) against the warps.
void LargeWarpScores(const TdataList& aligned, const Tcoords* ref, int n, int nWarps, const Tmatrix& warps,
                     const std::vector<double>& weight, Tmatrix& W)
{
    const int count = aligned.Count();
    const std::size_t rows = static_cast<std::size_t>(n);
    std::vector<double> displacements(rows * 2 * static_cast<std::size_t>(count));
    int s = 0;
    for (const auto& specimen : aligned) {
        const Tcoords* x = Points2D(*specimen, n);
        // Columns 0 to count - 1 hold x and the next count hold y: with 3 specimens, s = 1 fills
        // columns 1 and 4.
        double* dx = displacements.data() + static_cast<std::size_t>(s) * rows;
        double* dy = displacements.data() + static_cast<std::size_t>(count + s) * rows;
        for (int i = 0; i < n; ++i) {
            dx[i] = x[i].x - ref[i].x;
            dy[i] = x[i].y - ref[i].y;
        }
        ++s;
    }
    const int lanes = 2 * count;
    std::vector<double> sums(static_cast<std::size_t>(lanes) * static_cast<std::size_t>(nWarps));
    LargeProductAtB(lanes, nWarps, n, displacements.data(), n, warps.data(), static_cast<int>(warps.ld()),
                    sums.data(), lanes);
    for (int j = 1; j <= nWarps; ++j) {
        const double w = weight[static_cast<std::size_t>(j - 1)];
        const double* sj = sums.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(lanes);
        double* colX = W.col(2 * j - 1);
        double* colY = W.col(2 * j);
        for (int f = 0; f < count; ++f) {
            colX[f] = w * sj[f];
            colY[f] = w * sj[count + f];
        }
    }
}

} // namespace

void WeightedWarpScores(const TdataList& aligned, const TSpecimen& consensus, const TVect& energies,
                        const Tmatrix& warps, double alpha, Tmatrix& W)
{
    const int n = consensus.nLM();
    if (n < 4)
        return;
    const int nWarps = n - 3;
    const Tcoords* ref = Points2D(consensus, n);
    RequireFull(warps, n, nWarps);
    // The weights below read energies.data() directly, so a short vector has to be caught here.
    if (energies.n() < nWarps)
        (void)energies.geti(nWarps); // raises
    const int count = aligned.Count();
    RequireFull(W, count, 2 * nWarps);
    std::vector<double> weight(static_cast<std::size_t>(nWarps));
    for (int j = 1; j <= nWarps; ++j)
        weight[static_cast<std::size_t>(j - 1)] = PartialWarpWeight(energies.data()[j - 1], alpha);

    if (n > kBlockedSplineLandmarks) {
        LargeWarpScores(aligned, ref, n, nWarps, warps, weight, W);
        return;
    }
    const SumFunction sum = numeric_detail::ChooseVariant<SumFunction>(SumBaseline, SumAvx2, SumAvx512);
    std::vector<double> dx(static_cast<std::size_t>(n) * kLanes), dy(dx.size());
    std::vector<double> sums(static_cast<std::size_t>(nWarps) * 2 * kLanes);
    std::vector<const TSpecimen*> block;
    int first = 1; // row of W of the block's first specimen
    // Scores the gathered block and empties it. Unused lanes of a short last block are filled with
    // zeros, replacing the previous block's values, and are not copied to W.
    auto flush = [&] {
        const int lanes = static_cast<int>(block.size());
        for (int s = 0; s < kLanes; ++s) {
            const Tcoords* x = s < lanes ? Points2D(*block[static_cast<std::size_t>(s)], n) : nullptr;
            for (int i = 0; i < n; ++i) {
                const std::size_t at = static_cast<std::size_t>(i) * kLanes + static_cast<std::size_t>(s);
                dx[at] = x ? x[i].x - ref[i].x : 0.0;
                dy[at] = x ? x[i].y - ref[i].y : 0.0;
            }
        }
        sum(Job{n, nWarps, dx.data(), dy.data(), &warps, sums.data()});
        for (int j = 1; j <= nWarps; ++j) {
            const double w = weight[static_cast<std::size_t>(j - 1)];
            const double* s = sums.data() + static_cast<std::ptrdiff_t>(j - 1) * 2 * kLanes;
            double* colX = W.col(2 * j - 1) + (first - 1);
            double* colY = W.col(2 * j) + (first - 1);
            for (int lane = 0; lane < lanes; ++lane) {
                colX[lane] = w * s[lane];
                colY[lane] = w * s[kLanes + lane];
            }
        }
        // With 11 specimens the first flush fills rows 1 to 8 and moves first to 9; the second
        // fills rows 9 to 11.
        first += lanes;
        block.clear();
    };
    for (const auto& specimen : aligned) {
        block.push_back(specimen.get());
        if (static_cast<int>(block.size()) == kLanes)
            flush();
    }
    // Scores the remainder when the sample size is not a multiple of kLanes.
    if (!block.empty())
        flush();
}

} // namespace korvane::shape_detail
