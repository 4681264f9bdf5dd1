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

// One sweep on `len` rows starting at z (column j at z + (j - 1) * ld), one
// row at a time: rotation i takes column i from memory and column i + 1 from
// the previous rotation; it stores column i + 1 and hands column i on.
void SweepRows(double* z, std::ptrdiff_t ld, int len, const PendingRotations::Sweep& sweep, const double* cs)
{
    for (int k = 0; k < len; ++k) {
        double* row = z + k;
        double carry = row[static_cast<std::ptrdiff_t>(sweep.m - 1) * ld];
        const double* rotation = cs + sweep.first;
        for (int i = sweep.m - 1; i >= sweep.l; --i, rotation += 2) {
            const double c = rotation[0], s = rotation[1];
            const double x = row[static_cast<std::ptrdiff_t>(i - 1) * ld];
            row[static_cast<std::ptrdiff_t>(i) * ld] = s * x + c * carry;
            carry = c * x - s * carry;
        }
        row[static_cast<std::ptrdiff_t>(sweep.l - 1) * ld] = carry;
    }
}

// The same for `count` vectors of V (rows 0 .. count * lanes - 1); with
// count = kVectors known at compile time the vectors stay in registers.
template <typename V, int Count>
KORVANE_NUMERIC_INLINE void SweepVectors(double* z, std::ptrdiff_t ld, int count,
                                         const PendingRotations::Sweep& sweep, const double* cs)
{
    constexpr int lanes = static_cast<int>(sizeof(V) / sizeof(double));
    const int nv = Count > 0 ? Count : count;
    V carry[kVectors];
    const double* last = z + static_cast<std::ptrdiff_t>(sweep.m - 1) * ld;
    for (int v = 0; v < nv; ++v)
        std::memcpy(&carry[v], last + v * lanes, sizeof(V));
    const double* rotation = cs + sweep.first;
    for (int i = sweep.m - 1; i >= sweep.l; --i, rotation += 2) {
        const V c = rotation[0] - V{};
        const V s = rotation[1] - V{};
        const double* zi = z + static_cast<std::ptrdiff_t>(i - 1) * ld;
        double* zi1 = z + static_cast<std::ptrdiff_t>(i) * ld;
        for (int v = 0; v < nv; ++v) {
            V x;
            std::memcpy(&x, zi + v * lanes, sizeof(V));
            const V t = carry[v];
            const V out = s * x + c * t;
            std::memcpy(zi1 + v * lanes, &out, sizeof(V));
            carry[v] = c * x - s * t;
        }
    }
    double* first = z + static_cast<std::ptrdiff_t>(sweep.l - 1) * ld;
    for (int v = 0; v < nv; ++v)
        std::memcpy(first + v * lanes, &carry[v], sizeof(V));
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
            SweepVectors<V, kVectors>(z + r, ld, kVectors, sweep, cs);
    if (const int nv = (r1 - r) / lanes; nv > 0) {
        for (const auto& sweep : sweeps)
            SweepVectors<V, 0>(z + r, ld, nv, sweep, cs);
        r += nv * lanes;
    }
    if (r < r1)
        for (const auto& sweep : sweeps)
            SweepRows(z + r, ld, r1 - r, sweep, cs);
}

using Apply = void (*)(double*, std::ptrdiff_t, int, int, const Sweeps&, const double*);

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

// The variant for this processor and the rows it takes at a time.
struct Variant {
    Apply apply;
    int rows;
};

Variant SelectVariant()
{
    const Apply apply = ChooseVariant<Apply>(ApplyBaseline, ApplyAvx2, ApplyAvx512);
    const int lanes = apply == ApplyAvx512 ? 8 : apply == ApplyAvx2 ? 4 : 2;
    return {apply, kVectors * lanes};
}

} // namespace

PendingRotations::PendingRotations(Columns<double> z, int rows) : z_(z), rows_(rows)
{
    cs_.reserve(kMany + 2 * static_cast<std::size_t>(std::max(rows, 0)));
}

void PendingRotations::BeginSweep(int l, int m) { sweeps_.push_back({l, m, cs_.size()}); }

void PendingRotations::Apply()
{
    if (sweeps_.empty())
        return;
    const Variant variant = SelectVariant();
    const int blocks = (rows_ + variant.rows - 1) / variant.rows;
    RunTasks(blocks, [&](int b) {
        const int r0 = b * variant.rows;
        variant.apply(z_.p, z_.ld, r0, std::min(rows_, r0 + variant.rows), sweeps_, cs_.data());
    });
    sweeps_.clear();
    cs_.clear();
}

} // namespace korvane::numeric_detail
