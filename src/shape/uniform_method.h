#pragma once
// How the uniform (affine) component of shape change enters the weight matrix.

namespace korvane {

enum class TUniformMethod {
    uni_none,        // no uniform columns
    uni_Affine,      // from the affine part of the spline
    uni_Bookstein96, // linearised Procrustes estimate
    uni_complement,  // sweeping the partial warps, then SVD
    uni_regression,  // regression on the consensus coordinates, then SVD
};

} // namespace korvane
