/*
 * Gives the inline eigen decomposition one ordinary definition that other files can call.
 */
#include "pls/symmetric_eigen.h"

#include "pls/symmetric_eigen_inline.h"

namespace korvane::pls_detail {

bool SymmetricEigen(double* a, int n, int lda, double* d, double* e)
{
    return eigen_detail::SymmetricEigenInline(a, n, lda, d, e);
}

} // namespace korvane::pls_detail
