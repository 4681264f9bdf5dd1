// Rotations recorded and applied later, a block of rows at a time: the bits
// of applying each one to the whole matrix at once, for every vector
// variant and thread count, zeros of either sign included.
#include "numeric/plane_rotations.h"
#include "numeric_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::test;
using numeric_detail::Columns;
using numeric_detail::PendingRotations;

namespace {

struct Recorded {
    int l, m;
    std::vector<double> cs; // c, s of the rotations i = m-1 down to l
};

// A value of the matrix or of a rotation, zeros of both signs often.
double Value(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    switch (rng() % 8) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    default:
        return u(rng);
    }
}

} // namespace

TEST(PendingRotations, GiveTheBitsOfRotatingTheWholeMatrixAtOnce)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    for (const int rows : {1, 7, 70, 133}) {
        const int n = 40;
        std::vector<double> start(static_cast<std::size_t>(rows) * n);
        for (double& x : start)
            x = Value(rng);
        std::vector<Recorded> sweeps;
        for (int k = 0; k < 60; ++k) {
            const int l = 1 + static_cast<int>(rng() % (n - 1));
            const int m = l + 1 + static_cast<int>(rng() % (n - l));
            Recorded r{l, m, {}};
            for (int i = m - 1; i >= l; --i) {
                r.cs.push_back(Value(rng));
                r.cs.push_back(Value(rng));
            }
            sweeps.push_back(r);
        }
        // The rotations as the QL algorithm applies them.
        std::vector<double> expected = start;
        for (const auto& r : sweeps) {
            std::size_t t = 0;
            for (int i = r.m - 1; i >= r.l; --i, t += 2) {
                const double c = r.cs[t], s = r.cs[t + 1];
                double* zi = expected.data() + static_cast<std::size_t>(i - 1) * rows;
                double* zi1 = expected.data() + static_cast<std::size_t>(i) * rows;
                for (int k = 0; k < rows; ++k) {
                    const double tk = zi1[k];
                    zi1[k] = s * zi[k] + c * tk;
                    zi[k] = c * zi[k] - s * tk;
                }
            }
        }
        for (const Execution& execution : Executions()) {
            SCOPED_TRACE(std::to_string(rows) + " rows, " + execution.Name());
            ThreadsScope threads(execution.threads);
            VectorIsaScope isa(execution.isa);
            std::vector<double> z = start;
            PendingRotations pending(Columns<double>{z.data(), rows}, rows);
            for (std::size_t k = 0; k < sweeps.size(); ++k) {
                pending.BeginSweep(sweeps[k].l, sweeps[k].m);
                for (std::size_t t = 0; t < sweeps[k].cs.size(); t += 2)
                    pending.Add(sweeps[k].cs[t], sweeps[k].cs[t + 1]);
                if (k % 25 == 24)
                    pending.Apply(); // some sweeps applied early, the rest at the end
            }
            pending.Apply();
            for (std::size_t e = 0; e < z.size(); ++e)
                ASSERT_EQ(std::memcmp(&z[e], &expected[e], sizeof(double)), 0)
                    << "element " << e << ": " << z[e] << " vs " << expected[e];
        }
    }
}
