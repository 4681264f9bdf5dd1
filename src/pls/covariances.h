#pragma once
// The covariances of all columns of the two transformed blocks; not part of
// the PLS routines' public interface.

#include "model/matrix.h"

namespace korvane::pls_detail {

// The lower triangle of R (p + q square, any kind) := the cross products of
// the columns of [Block1 Block2] (n rows, p and q columns) divided by
// divisor: element (a, b), b <= a, is
//     (sum over k = 1..n of Y[k][a] * Y[k][b], added in order of k from 0) / divisor
// with Y = [Block1 Block2] -- the same bits as one dot product per element,
// formed a band of rows at a time by the plain matrix product. The upper
// triangle of a full R is left alone.
void FillCovariances(const Tmatrix& Block1, const Tmatrix& Block2, int n, double divisor, Tmatrix& R);

} // namespace korvane::pls_detail
