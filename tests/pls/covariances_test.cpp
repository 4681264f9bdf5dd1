// The covariances of all columns of both blocks: the bits of one dot product
// per element, whatever the widths and the number of threads.
#include "numeric/parallel.h"
#include "pls/covariances.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace korvane;
using namespace korvane::test;

// Draws two random blocks per shape, has FillCovariances fill one joint matrix, and compares its
// lower triangle with a plain serial loop. The blocks are drawn once per shape, so each thread
// count must reproduce the same values.
TEST(Covariances, AreTheBitsOfOneDotProductPerElement)
{
    std::mt19937_64 rng(20260615u);
    std::normal_distribution<double> z(0.0, 1.0);
    const int shapes[][3] = {{3, 1, 1}, {37, 5, 12}, {37, 3, 300}, {40, 2, 560}};
    for (const auto& shape : shapes) {
        const int n = shape[0], p = shape[1], q = shape[2];
        Tmatrix x1("block 1", Tkind::Rectangular, n, p), x2("block 2", Tkind::Rectangular, n, q);
        // j restarts in each block: with p = 5 and q = 12 only column 7 of block 2, joint column
        // 12, is scaled.
        for (Tmatrix* x : {&x1, &x2})
            for (int j = 1; j <= x->nCols(); ++j)
                for (int i = 1; i <= n; ++i)
                    x->Putij(i, j, z(rng) * (j % 7 == 0 ? 1e6 : 1.0));
        const double divisor = n - 1;
        // Joint numbering from 1: with p = 5, a = 6 is column 1 of block 2.
        auto y = [&](int a) { return a <= p ? x1.col(a) : x2.col(a - p); };
        for (int threads : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(n) + " x (" + std::to_string(p) + " + " + std::to_string(q) + "), " +
                         std::to_string(threads) + " threads");
            SetNumericThreads(threads);
            Tmatrix R("Covariances among all variables", Tkind::HalfsSymmetric, p + q, p + q);
            pls_detail::FillCovariances(x1, x2, n, divisor, R);
            // Precedes the comparisons because a failing ASSERT_EQ returns from the test at once.
            SetNumericThreads(0);
            for (int a = 1; a <= p + q; ++a)
                for (int b = 1; b <= a; ++b) {
                    // Adds in row order and divides once at the end; another order could round
                    // differently.
                    double s = 0.0;
                    for (int k = 0; k < n; ++k)
                        s += y(a)[k] * y(b)[k];
                    const double expected = s / divisor, got = R.Getij(a, b);
                    // Bytes rather than ==, which would let 0.0 pass for -0.0.
                    ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << a << "," << b;
                }
        }
    }
}
