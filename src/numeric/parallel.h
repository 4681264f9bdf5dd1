#pragma once
// The threads the long numeric routines (LU decomposition, the inverse from
// the LU factors, the symmetric eigen decomposition) share their work on.
//
// They split it into pieces that are independent of each other -- columns of
// right-hand sides, rows of a matrix under the same rotations -- and every
// element still receives its own operations in their own order, so the
// results are the same bits whatever the number of threads.

#include <functional>

namespace korvane {

// Threads to use, the calling thread included; 0 (the default) uses every
// core. Takes effect for the next routine that starts.
void SetNumericThreads(int threads);
// The number the routines use now (at least 1).
int NumericThreads();

// Calls piece(t) once for every t in [0, count) on those threads, the calling
// thread included; the pieces must be independent of each other, so that the
// results are the same whatever the number of threads. Work of fewer
// multiplyAdds than makes threads worth starting runs on the calling thread.
// The first exception a piece raises is raised again here.
void ForEachPiece(int count, const std::function<void(int)>& piece, double multiplyAdds);

} // namespace korvane
