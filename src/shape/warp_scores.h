#pragma once
// The partial-warp scores of a whole sample at once; not part of the shape
// routines' public interface.

#include "model/matrix.h"
#include "model/dataset.h"
#include "model/vectors.h"

namespace korvane::shape_detail {

// Row f of W, columns 2j-1 and 2j (j = 1..n-3), := the weighted x and y
// scores of the f-th aligned specimen on warp j: the values
// PartialWarpScores gives specimen by specimen, bit for bit (each sum runs
// over the landmarks in order), formed for eight specimens at a time in
// vector registers. Does nothing when n < 4.
void WeightedWarpScores(const TdataList& aligned, const TSpecimen& consensus, const TVect& energies,
                        const Tmatrix& warps, double alpha, Tmatrix& W);

} // namespace korvane::shape_detail
