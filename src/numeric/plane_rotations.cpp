#include "numeric/plane_rotations.h"

#include "numeric/parallel_tasks.h"
#include "numeric/vector_variants.h"

#include <algorithm>
#include <cstring>

namespace korvane::numeric_detail {

namespace {

// Vectors of rows rotated together: their parts of the column a rotation
// hands on to the next stay in registers.
constexpr int kVectors = 8;

using Sweeps = std::vector<PendingRotations::Sweep>;

// One sweep on `count` units of T (a row each for double, `lanes` rows each
// for a vector) starting at z, column j at z + (j - 1) * ld. Count > 0 fixes
// the number at compile time, so that the units stay in registers.
template <typename T, int Count>
KORVANE_NUMERIC_INLINE void ApplySweep(double* z, std::ptrdiff_t ld, int count, const PendingRotations::Sweep& sweep,
                                       const double* cs)
{
    constexpr int lanes = static_cast<int>(sizeof(T) / sizeof(double));
    constexpr int units = Count > 0 ? Count : kVectors;
    const int n = Count > 0 ? Count : count;
    auto column = [&](int j) { return z + static_cast<std::ptrdiff_t>(j - 1) * ld; };
    // (Out arguments: a vector returned by value from code compiled for the
    // baseline would change the calling convention.)
    auto load = [&](int j, int u, T& x) { std::memcpy(&x, column(j) + u * lanes, sizeof(T)); };
    auto store = [&](int j, int u, const T& x) { std::memcpy(column(j) + u * lanes, &x, sizeof(T)); };
    const double* rotation = cs + sweep.first;
    const double* last = cs + sweep.end;
    T carry[units];
    switch (sweep.kind) {
    case PendingRotations::Kind::QlDown: {
        // Rotation i takes column i from memory and column i + 1 from the
        // previous rotation; it stores column i + 1 and hands column i on.
        for (int u = 0; u < n; ++u)
            load(sweep.b, u, carry[u]);
        for (int i = sweep.b - 1; i >= sweep.a; --i, rotation += 2) {
            // Every lane := c, s (x - 0 is x exactly, the sign of a zero included).
            const T c = rotation[0] - T{}, s = rotation[1] - T{};
            for (int u = 0; u < n; ++u) {
                T x;
                load(i, u, x);
                const T t = carry[u];
                store(i + 1, u, s * x + c * t);
                carry[u] = c * x - s * t;
            }
        }
        for (int u = 0; u < n; ++u)
            store(sweep.a, u, carry[u]);
        break;
    }
    case PendingRotations::Kind::SvdChain: {
        // Rotation j takes column j from the previous rotation and column
        // j + 1 from memory; it stores column j and hands column j + 1 on.
        for (int u = 0; u < n; ++u)
            load(sweep.a, u, carry[u]);
        for (int j = sweep.a; j < sweep.b; ++j, rotation += 2) {
            // Every lane := c, s (x - 0 is x exactly, the sign of a zero included).
            const T c = rotation[0] - T{}, s = rotation[1] - T{};
            for (int u = 0; u < n; ++u) {
                const T x = carry[u];
                T y;
                load(j + 1, u, y);
                store(j, u, x * c + y * s);
                carry[u] = y * c - x * s;
            }
        }
        for (int u = 0; u < n; ++u)
            store(sweep.b, u, carry[u]);
        break;
    }
    case PendingRotations::Kind::SvdFan: {
        // The first column stays in registers through the whole fan.
        for (int u = 0; u < n; ++u)
            load(sweep.a, u, carry[u]);
        for (int i = sweep.b; rotation < last; ++i, rotation += 2) {
            // Every lane := c, s (x - 0 is x exactly, the sign of a zero included).
            const T c = rotation[0] - T{}, s = rotation[1] - T{};
            for (int u = 0; u < n; ++u) {
                const T x = carry[u];
                T y;
                load(i, u, y);
                carry[u] = x * c + y * s;
                store(i, u, y * c - x * s);
            }
        }
        for (int u = 0; u < n; ++u)
            store(sweep.a, u, carry[u]);
        break;
    }
    case PendingRotations::Kind::Negate:
        for (int u = 0; u < n; ++u) {
            T x;
            load(sweep.a, u, x);
            store(sweep.a, u, -x);
        }
        break;
    }
}

// Every sweep on rows [r0, r1) of z: kVectors vectors of V at a time, then
// fewer, then single rows.
template <typename V>
KORVANE_NUMERIC_INLINE void ApplyToRows(double* z, std::ptrdiff_t ld, int r0, int r1, const Sweeps& sweeps,
                                        const double* cs)
{
    constexpr int lanes = static_cast<int>(sizeof(V) / sizeof(double));
    constexpr int rows = kVectors * lanes;
    int r = r0;
    for (; r + rows <= r1; r += rows)
        for (const auto& sweep : sweeps)
            ApplySweep<V, kVectors>(z + r, ld, kVectors, sweep, cs);
    if (const int nv = (r1 - r) / lanes; nv > 0) {
        for (const auto& sweep : sweeps)
            ApplySweep<V, 0>(z + r, ld, nv, sweep, cs);
        r += nv * lanes;
    }
    for (; r < r1; r += kVectors) {
        const int len = std::min(kVectors, r1 - r);
        for (const auto& sweep : sweeps)
            ApplySweep<double, 0>(z + r, ld, len, sweep, cs);
    }
}

using ApplyFunction = void (*)(double*, std::ptrdiff_t, int, int, const Sweeps&, const double*);

void ApplyBaseline(double* z, std::ptrdiff_t ld, int r0, int r1, const Sweeps& sweeps, const double* cs)
{
    ApplyToRows<Doubles2>(z, ld, r0, r1, sweeps, cs);
}
KORVANE_TARGET_AVX2 void ApplyAvx2(double* z, std::ptrdiff_t ld, int r0, int r1, const Sweeps& sweeps,
                                   const double* cs)
{
    ApplyToRows<Doubles4>(z, ld, r0, r1, sweeps, cs);
}
KORVANE_TARGET_AVX512 void ApplyAvx512(double* z, std::ptrdiff_t ld, int r0, int r1, const Sweeps& sweeps,
                                       const double* cs)
{
    ApplyToRows<Doubles8>(z, ld, r0, r1, sweeps, cs);
}

} // namespace

PendingRotations::PendingRotations(Columns<double> z, int rows) : z_(z), rows_(rows)
{
    cs_.reserve(kMany + 2 * static_cast<std::size_t>(std::max(rows, 0)));
}

void PendingRotations::Begin(Kind kind, int a, int b)
{
    if (!sweeps_.empty())
        sweeps_.back().end = cs_.size();
    sweeps_.push_back({kind, a, b, cs_.size(), cs_.size()});
}

void PendingRotations::BeginSweep(int l, int m) { Begin(Kind::QlDown, l, m); }
void PendingRotations::BeginChain(int l, int k) { Begin(Kind::SvdChain, l, k); }
void PendingRotations::BeginFan(int first, int l) { Begin(Kind::SvdFan, first, l); }
void PendingRotations::Negate(int column) { Begin(Kind::Negate, column, 0); }

void PendingRotations::Apply()
{
    if (sweeps_.empty())
        return;
    sweeps_.back().end = cs_.size();
    const ApplyFunction apply = ChooseVariant<ApplyFunction>(ApplyBaseline, ApplyAvx2, ApplyAvx512);
    const int lanes = apply == ApplyAvx512 ? 8 : apply == ApplyAvx2 ? 4 : 2;
    const int blockRows = kVectors * lanes;
    const int blocks = (rows_ + blockRows - 1) / blockRows;
    RunTasks(
        blocks,
        [&](int b) {
            const int r0 = b * blockRows;
            apply(z_.p, z_.ld, r0, std::min(rows_, r0 + blockRows), sweeps_, cs_.data());
        },
        {}, static_cast<double>(cs_.size()) * rows_);
    sweeps_.clear();
    cs_.clear();
}

} // namespace korvane::numeric_detail
