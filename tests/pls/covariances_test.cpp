// The covariances of all columns of both blocks: the bits of one dot product
// per element, whatever the widths and the number of threads.
#include "numeric/parallel.h"
#include "pls/covariances.h"
#include "pls/dense.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace korvane;
using namespace korvane::test;

TEST(Covariances, AreTheBitsOfOneDotProductPerElement)
{
    std::mt19937_64 rng(20260615u);
    std::normal_distribution<double> z(0.0, 1.0);
    const int shapes[][3] = {{3, 1, 1}, {37, 5, 12}, {37, 3, 300}, {40, 2, 560}};
    for (const auto& shape : shapes) {
        const int n = shape[0], p = shape[1], q = shape[2];
        Tmatrix x1("block 1", Tkind::Rectangular, n, p), x2("block 2", Tkind::Rectangular, n, q);
        for (Tmatrix* x : {&x1, &x2})
            for (int j = 1; j <= x->nCols(); ++j)
                for (int i = 1; i <= n; ++i)
                    x->Putij(i, j, z(rng) * (j % 7 == 0 ? 1e6 : 1.0));
        const double divisor = n - 1;
        auto y = [&](int a) { return a <= p ? x1.col(a) : x2.col(a - p); };
        // The packed triangle is written directly, a full matrix through its accessor.
        for (const Tkind kind : {Tkind::HalfsSymmetric, Tkind::Rectangular})
        for (int threads : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(n) + " x (" + std::to_string(p) + " + " + std::to_string(q) + "), " +
                         std::to_string(threads) + " threads, " + (kind == Tkind::Rectangular ? "full" : "packed"));
            SetNumericThreads(threads);
            Tmatrix R("Covariances among all variables", kind, p + q, p + q);
            pls_detail::FillCovariances(x1, x2, n, divisor, R);
            SetNumericThreads(0);
            for (int a = 1; a <= p + q; ++a)
                for (int b = 1; b <= a; ++b) {
                    double s = 0.0;
                    for (int k = 0; k < n; ++k)
                        s += y(a)[k] * y(b)[k];
                    const double expected = s / divisor, got = R.Getij(a, b);
                    ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << a << "," << b;
                }
        }
    }
}

TEST(Covariances, DenseBlocksHoldEveryElementOfTheBlockOfAPackedOrFullMatrix)
{
    std::mt19937_64 rng(20270101u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int size = 75;
    Tmatrix packed("packed", Tkind::HalfsSymmetric, size, size), full("full", Tkind::Rectangular, size, size);
    for (int i = 1; i <= size; ++i)
        for (int j = 1; j <= size; ++j) {
            full.Putij(i, j, u(rng));
            if (j <= i)
                packed.Putij(i, j, u(rng));
        }
    // {r0, c0, rows, cols}: diagonal blocks (wider than a tile and not), off
    // the diagonal on either side, across it, the whole matrix, empty.
    const int blocks[][4] = {{0, 0, 75, 75}, {3, 3, 70, 70}, {10, 10, 5, 5}, {0, 40, 30, 35},
                             {40, 0, 35, 30}, {5, 20, 60, 40}, {0, 0, 1, 1},  {7, 7, 0, 0}};
    for (const Tmatrix* m : {&packed, &full})
        for (const auto& b : blocks) {
            SCOPED_TRACE(m->comment() + " " + std::to_string(b[0]) + "," + std::to_string(b[1]) + " " +
                         std::to_string(b[2]) + "x" + std::to_string(b[3]));
            const pls_detail::Dense d = pls_detail::DenseBlock(*m, b[0], b[1], b[2], b[3]);
            ASSERT_EQ(d.rows, b[2]);
            ASSERT_EQ(d.cols, b[3]);
            for (int j = 1; j <= b[3]; ++j)
                for (int i = 1; i <= b[2]; ++i)
                    ASSERT_EQ(d(i, j), m->Getij(b[0] + i, b[1] + j)) << i << "," << j;
        }
    // A block the matrix does not hold is refused, as the accessor refuses it.
    EXPECT_ANY_THROW(pls_detail::DenseBlock(packed, 70, 70, 6, 6));
    EXPECT_ANY_THROW(pls_detail::DenseBlock(full, 0, 0, 76, 1));
}
