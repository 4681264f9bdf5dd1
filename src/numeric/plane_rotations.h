#pragma once
// The plane rotations of the QL algorithm, recorded as the eigenvalues are
// found and applied to the eigenvector matrix later; not part of the numeric
// routines' public interface.
//
// A sweep rotates the column pairs (i, i+1) for i = m-1 down to l, every row
// of the matrix alike:
//     t := z[k][i+1];  z[k][i+1] := s*z[k][i] + c*t;  z[k][i] := c*z[k][i] - s*t.
// The rotations themselves never depend on the matrix, and its rows are
// independent of each other, so the sweeps can wait and then be applied a
// block of rows at a time -- the block stays in the cache through many sweeps,
// the column a rotation hands on to the next stays in registers, and the
// blocks are shared out over the numeric threads. Every element still
// receives the same rotations, in the same order, with the same arithmetic.

#include "numeric/internal.h"

#include <cstddef>
#include <vector>

namespace korvane::numeric_detail {

class PendingRotations {
public:
    // z: the matrix's storage; its rows 1..rows are rotated.
    PendingRotations(Columns<double> z, int rows);

    // Starts a sweep over the pairs (i, i+1), i = m-1 down to l; its
    // rotations follow with Add, in that order.
    void BeginSweep(int l, int m);
    void Add(double c, double s) { cs_.push_back(c), cs_.push_back(s); }

    // Applies the pending sweeps once they are many.
    void ApplyIfMany()
    {
        if (cs_.size() >= kMany)
            Apply();
    }
    // Applies every pending sweep, in order, and forgets them.
    void Apply();

    struct Sweep {
        int l, m;
        std::size_t first; // index of its first c in cs_
    };

private:
    static constexpr std::size_t kMany = std::size_t{1} << 17; // values of c and s

    Columns<double> z_;
    int rows_;
    std::vector<Sweep> sweeps_;
    std::vector<double> cs_;
};

} // namespace korvane::numeric_detail
