#pragma once
// The plane rotations of the QL algorithm and of the singular value
// decomposition, recorded as the values are found and applied to the vector
// matrices later; not part of the numeric routines' public interface.
//
// Sweeps of rotations, every row of the matrix alike:
//  - QL (BeginSweep): the column pairs (i, i+1) for i = m-1 down to l,
//        t := z[k][i+1];  z[k][i+1] := s*z[k][i] + c*t;  z[k][i] := c*z[k][i] - s*t;
//  - SVD chain (BeginChain): the pairs (j, j+1) for j = l .. k-1, and
//    SVD fan (BeginFan): the pairs (f, i) for i = l, l+1, ..., both as
//        x := z[k][first];  y := z[k][second];
//        z[k][first] := x*c + y*s;  z[k][second] := y*c - x*s;
//  - a column negated (Negate).
// The rotations never depend on the matrix, and its rows are independent of
// each other, so the sweeps can wait and then be applied a block of rows at
// a time: the block stays in the cache through many sweeps, the column one
// rotation hands on to the next stays in registers, and the blocks are
// shared out over the numeric threads. Every element still receives the
// same operations, in the same order, with the same arithmetic.

#include "numeric/internal.h"

#include <cstddef>
#include <vector>

namespace korvane::numeric_detail {

class PendingRotations {
public:
    // z: the matrix's storage; its rows 1..rows are rotated.
    PendingRotations(Columns<double> z, int rows);

    // Each Begin starts a sweep whose rotations follow with Add, in order.
    void BeginSweep(int l, int m);   // QL: (i, i+1), i = m-1 down to l
    void BeginChain(int l, int k);   // SVD: (j, j+1), j = l .. k-1
    void BeginFan(int first, int l); // SVD: (first, i), i = l, l+1, ...
    void Negate(int column);
    void Add(double c, double s) { cs_.push_back(c), cs_.push_back(s); }

    // Applies the pending sweeps once they are many.
    void ApplyIfMany()
    {
        if (cs_.size() >= kMany)
            Apply();
    }
    // Applies every pending sweep, in order, and forgets them.
    void Apply();

    enum class Kind { QlDown, SvdChain, SvdFan, Negate };
    struct Sweep {
        Kind kind;
        int a, b;          // QlDown: l, m; SvdChain: l, k; SvdFan: first, l; Negate: column
        std::size_t first; // index of its first c in cs_
        std::size_t end;   // one past its last s (known once the next sweep starts)
    };

private:
    static constexpr std::size_t kMany = std::size_t{1} << 17; // values of c and s

    void Begin(Kind kind, int a, int b);

    Columns<double> z_;
    int rows_;
    std::vector<Sweep> sweeps_;
    std::vector<double> cs_;
};

} // namespace korvane::numeric_detail
