// The spline of large configurations (above kBlockedSplineLandmarks): the
// blocked routines against the exact ones on generated outlines of 300, 500
// and 1,000 landmarks -- bending energies, the principal warps with the
// signs of the QL algorithm, and the partial-warp scores -- for 1, 2 and
// every thread, and the same results whatever the number of threads.
#include "large_configuration_support.h"

#include "numeric/decompositions.h"
#include "numeric/matrix_algebra.h"
#include "numeric/parallel.h"
#include "shape/partial_warps.h"
#include "shape/thin_plate_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

struct ThreadsGuard {
    ~ThreadsGuard() { SetNumericThreads(0); }
};

int AllThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void ExpectSameBits(const Tmatrix& a, const Tmatrix& b, int rows, int cols, const char* what)
{
    for (int j = 1; j <= cols; ++j)
        ASSERT_EQ(std::memcmp(a.col(j), b.col(j), sizeof(double) * static_cast<std::size_t>(rows)), 0)
            << what << ", column " << j;
}

class LargeSpline : public ::testing::TestWithParam<int> {};

TEST_P(LargeSpline, AgreesWithTheExactRoutinesForOneTwoAndAllThreads)
{
    const int n = GetParam();
    ASSERT_GT(n, kBlockedSplineLandmarks);
    const LargeSample sample = GenerateLargeSample(n, 40, 20270101u + static_cast<unsigned>(n));
    ThreadsGuard restore;
    const SplineResults exact = ComputeExactSpline(*sample.consensus);
    const auto exactW = ExactWarpScores(*sample.aligned, *sample.consensus, exact);

    std::unique_ptr<Tmatrix> firstLinv, firstWarps, firstW;
    std::unique_ptr<TVect> firstEnergies;
    for (const int threads : {1, 2, AllThreads()}) {
        SCOPED_TRACE("threads = " + std::to_string(threads));
        SetNumericThreads(threads);
        auto fast = ComputeBlockedSpline(*sample.consensus);
        auto W = DriverWarpScores(*sample.aligned, *sample.consensus, fast);
        ExpectSplinesAgree(exact, fast, n);
        ExpectScoresAgree(*exactW, *W, exact, fast, sample);
        if (!firstLinv) {
            firstLinv = std::move(fast.Linv);
            firstWarps = std::move(fast.warps);
            firstEnergies = std::move(fast.energies);
            firstW = std::move(W);
            continue;
        }
        ExpectSameBits(*firstLinv, *fast.Linv, n + 3, n + 3, "L inverse");
        ExpectSameBits(*firstWarps, *fast.warps, n, n, "principal warps");
        ASSERT_EQ(std::memcmp(firstEnergies->data(), fast.energies->data(), sizeof(double) * n), 0);
        ExpectSameBits(*firstW, *W, W->nRows(), W->nCols(), "partial-warp scores");
    }
}

std::string Named(const ::testing::TestParamInfo<int>& param) { return std::to_string(param.param); }

INSTANTIATE_TEST_SUITE_P(Landmarks, LargeSpline, ::testing::Values(300, 500), Named);
// Heavy: about 3 s, most of it the exact routines at this size.
INSTANTIATE_TEST_SUITE_P(HeavyLandmarks, LargeSpline, ::testing::Values(1000), Named);

} // namespace
