#pragma once
// Helpers shared by the shape routines; not part of their public interface.

#include "model/coords.h"
#include "model/matrix.h"
#include "model/dataset.h"

namespace korvane::shape_detail {

// Raises the matrix's own index error unless it has full storage with at
// least rows x cols elements, so that the loops after it may use col().
inline void RequireFull(const Tmatrix& m, int rows, int cols)
{
    if (m.isPacked())
        (void)m.col(1); // raises
    if (rows > 0 && cols > 0 && (rows > m.nRows() || cols > m.nCols()))
        (void)m.Getij(rows, cols); // raises
}

// The landmarks of a 2-D specimen with at least n of them; otherwise the
// specimen's checked accessor raises its index error.
inline const Tcoords* Points2D(const TSpecimen& s, int n)
{
    if (!s.xy() || n > s.nLM())
        (void)s.GetXY(n < 1 ? 1 : n); // raises
    return s.xy()->data();
}

inline Tcoords* Points2D(TSpecimen& s, int n)
{
    return const_cast<Tcoords*>(Points2D(static_cast<const TSpecimen&>(s), n));
}

// A Txy with at least n points; otherwise its checked accessor raises.
inline void RequirePoints(const Txy& a, int n)
{
    if (n > a.n())
        (void)a.GetXY(n); // raises
}

inline void RequirePoints(const Txyz& a, int n)
{
    if (n > a.n())
        (void)a.GetXYZ(n); // raises
}

} // namespace korvane::shape_detail
