/*
 * Builds the inputs of the shape tests and an independent yardstick for their results. Point lists
 * are drawn, moved or mapped, wrapped into specimens and datasets, and turned into complex
 * vectors, where a rotation is one multiplication. The functions return new values and leave their
 * input points alone. Only the caller's generator carries state from call to call, so the order of
 * the random calls decides which points a seed yields.
 */
#include "common/test_support.h"
#include "shape_test_support.h"

#include "model/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane::test {

std::uint64_t ShapeSeed() { return TestSeedOr(20250612u); }

std::string ShapeSeedNote() { return SeedNoteFor(ShapeSeed()); }

Points RandomPoints(std::mt19937_64& rng, int n)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Points p(static_cast<std::size_t>(n));
    for (auto& q : p) {
        // x and y are drawn in separate statements, so their order is fixed and a seed gives the
        // same points again.
        q.x = u(rng);
        q.y = u(rng);
    }
    return p;
}

Points Jitter(std::mt19937_64& rng, const Points& p, double sd)
{
    std::normal_distribution<double> e(0.0, sd);
    Points out = p;
    for (auto& q : out) {
        q.x += e(rng);
        q.y += e(rng);
    }
    return out;
}

Points Similar(const Points& p, double angle, double s, double tx, double ty)
{
    const double c = std::cos(angle) * s, si = std::sin(angle) * s;
    // The scale is already folded into c and si, and the shift comes last so that it is neither
    // turned nor scaled. With a quarter turn, s = 2 and no shift, (1, 0) goes to (0, 2).
    Points out = Affine(p, c, -si, si, c);
    for (auto& q : out) {
        q.x += tx;
        q.y += ty;
    }
    return out;
}

Points Affine(const Points& p, double a11, double a12, double a21, double a22)
{
    Points out = p;
    // The new point is built whole before it is assigned, so the y formula still reads the old x.
    for (auto& q : out)
        q = Tcoords{a11 * q.x + a12 * q.y, a21 * q.x + a22 * q.y};
    return out;
}

std::unique_ptr<TSpecimen> Specimen(const Points& p, const std::string& id)
{
    auto s = std::make_unique<TSpecimen>(static_cast<int>(p.size()), 2);
    // Landmarks count from 1 while the vector counts from 0.
    for (std::size_t i = 0; i < p.size(); ++i)
        s->PutXY(static_cast<int>(i) + 1, p[i]);
    s->setID(id);
    s->Centroids();
    s->MinMax();
    return s;
}

Points PointsOf(const TSpecimen& s)
{
    Points p;
    for (int i = 1; i <= s.nLM(); ++i)
        p.push_back(s.GetXY(i));
    return p;
}

std::unique_ptr<TdataList> Dataset(const std::vector<Points>& configurations)
{
    auto data = std::make_unique<TdataList>();
    int k = 0;
    for (const auto& p : configurations)
        data->Add(Specimen(p, Format("S%d", ++k)));
    return data;
}

ComplexShape AsComplex(const Points& p)
{
    ComplexShape z;
    for (const auto& q : p)
        z.emplace_back(q.x, q.y);
    return z;
}

Points FromComplex(const ComplexShape& z)
{
    Points p;
    for (const auto& c : z)
        p.push_back(Tcoords{c.real(), c.imag()});
    return p;
}

ComplexShape NormalisedShape(const Points& p)
{
    // Needs at least two distinct points, as both the count and the sum of squares are divisors.
    // (0, 0) and (2, 0) have mean 1 and sum of squares 2, and become -0.707 and 0.707.
    ComplexShape z = AsComplex(p);
    Complex mean = 0.0;
    for (const auto& c : z)
        mean += c;
    mean /= static_cast<double>(z.size());
    double ss = 0.0;
    for (auto& c : z) {
        c -= mean;
        ss += std::norm(c);
    }
    for (auto& c : z)
        c /= std::sqrt(ss);
    return z;
}

double ProcrustesCos(const ComplexShape& a, const ComplexShape& b)
{
    Complex s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += std::conj(a[i]) * b[i];
    return std::abs(s);
}

double DistanceUpToRotation(const ComplexShape& a, const ComplexShape& b)
{
    Complex s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += std::conj(a[i]) * b[i];
    // If b is a turned by t, each term of s has the angle t, so s / |s| is that rotation without
    // any scale. The sum must not be zero.
    const Complex turn = s / std::abs(s);
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Complex d = a[i] * turn - b[i];
        worst = std::max({worst, std::fabs(d.real()), std::fabs(d.imag())});
    }
    return worst;
}

double MaxDifference(const Points& a, const Points& b)
{
    double worst = 0.0;
    // The loop runs over a, so b needs at least as many points.
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max({worst, std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y)});
    return worst;
}

double SignedArea(const Points& p)
{
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Tcoords& u = p[i];
        // The modulo joins the last point to the first. The unit square taken counterclockwise
        // gives 2, clockwise -2.
        const Tcoords& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

} // namespace korvane::test
