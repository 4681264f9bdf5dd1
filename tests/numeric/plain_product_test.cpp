// The plain-double matrix product: the bits of the straightforward loops,
// whatever the shapes, leading dimensions and number of threads.
#include "numeric/plain_product.h"
#include "numeric_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::test;

TEST(PlainProduct, GivesTheBitsOfTheStraightforwardLoops)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // (The last: few rows and many columns, as a band of covariances.)
    const int shapes[][3] = {{1, 1, 1},     {3, 5, 2},       {17, 9, 7},  {70, 33, 13},
                             {130, 200, 9}, {150, 150, 101}, {20, 40, 301}};
    for (const auto& shape : shapes) {
        const int m = shape[0], k = shape[1], n = shape[2];
        // Leading dimensions larger than the rows: products of sub-matrices.
        const int lda = m + 3, ldb = k + 1, ldc = m + 2;
        std::vector<double> a(static_cast<std::size_t>(lda) * k), b(static_cast<std::size_t>(ldb) * n);
        for (double& x : a)
            x = u(rng);
        for (double& x : b)
            x = u(rng);
        // Values whose sums depend on their order, and special values.
        a[0] = 1e300;
        a[static_cast<std::size_t>(lda)] = k > 1 ? -1e300 : a[0];
        b[1 % b.size()] = -0.0;
        if (m > 10)
            a[5] = std::numeric_limits<double>::infinity();
        std::vector<double> expected(static_cast<std::size_t>(ldc) * n, 0.0);
        for (int j = 0; j < n; ++j)
            for (int t = 0; t < k; ++t)
                for (int i = 0; i < m; ++i)
                    expected[static_cast<std::size_t>(j) * ldc + i] +=
                        a[static_cast<std::size_t>(t) * lda + i] * b[static_cast<std::size_t>(j) * ldb + t];
        for (const Execution& execution : Executions()) {
            SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(k) + " x " + std::to_string(n) + ", " +
                         execution.Name());
            ThreadsScope threads(execution.threads);
            VectorIsaScope isa(execution.isa);
            std::vector<double> c(expected.size(), 7.0);
            PlainProduct(m, k, n, a.data(), lda, b.data(), ldb, c.data(), ldc);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < ldc; ++i) {
                    const double x = c[static_cast<std::size_t>(j) * ldc + i];
                    const double y = i < m ? expected[static_cast<std::size_t>(j) * ldc + i] : 7.0;
                    ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << i << "," << j << ": " << x << " vs " << y;
                }
        }
    }
}
