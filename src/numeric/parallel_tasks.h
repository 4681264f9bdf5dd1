#pragma once
// Runs independent pieces of work on the numeric routines' threads; not part
// of their public interface (see numeric/parallel.h).

#include <functional>

namespace korvane::numeric_detail {

// Calls task(t) once for every t in [0, count), spread over NumericThreads()
// threads; the calling thread takes part and, after each piece it finished,
// calls afterOwn() (where the interface may process its pending messages --
// only the calling thread ever does). Pieces are handed out in increasing
// order. The first exception any piece raises is raised again here after
// every thread has stopped; pieces not started by then are skipped.
void RunTasks(int count, const std::function<void(int)>& task, const std::function<void()>& afterOwn = {});

} // namespace korvane::numeric_detail
