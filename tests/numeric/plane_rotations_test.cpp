// Rotations recorded and applied later, a block of rows at a time: the bits
// of applying each one to the whole matrix at once, for every kind of sweep,
// every vector variant and thread count, zeros of either sign included.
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

// One recorded sweep: its kind, its two numbers and its rotations.
struct Recorded {
    PendingRotations::Kind kind;
    int a, b;
    std::vector<double> cs;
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

// x := x*c + y*s, y := y*c - x*s over whole columns, as the singular value
// decomposition rotates them.
void RotateColumns(double* x, double* y, int rows, double c, double s)
{
    for (int r = 0; r < rows; ++r) {
        const double xr = x[r], yr = y[r];
        x[r] = xr * c + yr * s;
        y[r] = yr * c - xr * s;
    }
}

// The sweep applied to whole columns, one rotation after the other.
void ApplyDirectly(const Recorded& r, std::vector<double>& z, int rows)
{
    auto col = [&](int j) { return z.data() + static_cast<std::size_t>(j - 1) * rows; };
    std::size_t t = 0;
    switch (r.kind) {
    case PendingRotations::Kind::QlDown:
        for (int i = r.b - 1; i >= r.a; --i, t += 2) {
            const double c = r.cs[t], s = r.cs[t + 1];
            double* zi = col(i);
            double* zi1 = col(i + 1);
            for (int k = 0; k < rows; ++k) {
                const double tk = zi1[k];
                zi1[k] = s * zi[k] + c * tk;
                zi[k] = c * zi[k] - s * tk;
            }
        }
        break;
    case PendingRotations::Kind::SvdChain:
        for (int j = r.a; j < r.b; ++j, t += 2)
            RotateColumns(col(j), col(j + 1), rows, r.cs[t], r.cs[t + 1]);
        break;
    case PendingRotations::Kind::SvdFan:
        for (int i = r.b; t < r.cs.size(); ++i, t += 2)
            RotateColumns(col(r.a), col(i), rows, r.cs[t], r.cs[t + 1]);
        break;
    case PendingRotations::Kind::Negate:
        for (int k = 0; k < rows; ++k)
            col(r.a)[k] = -col(r.a)[k];
        break;
    }
}

Recorded RandomSweep(std::mt19937_64& rng, int n)
{
    const auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    Recorded r{};
    int rotations = 0;
    switch (rng() % 4) {
    case 0:
        r.kind = PendingRotations::Kind::QlDown;
        r.a = pick(1, n - 1);
        r.b = pick(r.a + 1, n);
        rotations = r.b - r.a;
        break;
    case 1:
        r.kind = PendingRotations::Kind::SvdChain;
        r.a = pick(1, n - 1);
        r.b = pick(r.a + 1, n);
        rotations = r.b - r.a;
        break;
    case 2:
        r.kind = PendingRotations::Kind::SvdFan;
        r.b = pick(2, n);
        r.a = pick(1, r.b - 1);
        rotations = pick(0, n - r.b + 1);
        break;
    default:
        r.kind = PendingRotations::Kind::Negate;
        r.a = pick(1, n);
        break;
    }
    for (int t = 0; t < 2 * rotations; ++t)
        r.cs.push_back(Value(rng));
    return r;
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
        for (int k = 0; k < 80; ++k)
            sweeps.push_back(RandomSweep(rng, n));
        std::vector<double> expected = start;
        for (const auto& r : sweeps)
            ApplyDirectly(r, expected, rows);
        for (const Execution& execution : Executions()) {
            SCOPED_TRACE(std::to_string(rows) + " rows, " + execution.Name());
            ThreadsScope threads(execution.threads);
            VectorIsaScope isa(execution.isa);
            std::vector<double> z = start;
            PendingRotations pending(Columns<double>{z.data(), rows}, rows);
            for (std::size_t k = 0; k < sweeps.size(); ++k) {
                const Recorded& r = sweeps[k];
                switch (r.kind) {
                case PendingRotations::Kind::QlDown:
                    pending.BeginSweep(r.a, r.b);
                    break;
                case PendingRotations::Kind::SvdChain:
                    pending.BeginChain(r.a, r.b);
                    break;
                case PendingRotations::Kind::SvdFan:
                    pending.BeginFan(r.a, r.b);
                    break;
                case PendingRotations::Kind::Negate:
                    pending.Negate(r.a);
                    break;
                }
                for (std::size_t t = 0; t < r.cs.size(); t += 2)
                    pending.Add(r.cs[t], r.cs[t + 1]);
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
