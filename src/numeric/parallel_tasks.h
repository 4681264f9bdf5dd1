#pragma once
// Runs independent pieces of work on the numeric routines' threads; not part
// of their public interface (see numeric/parallel.h).

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::numeric_detail {

// Calls task(t) once for every t in [0, count), spread over NumericThreads()
// threads; the calling thread takes part and, after each piece it finished,
// calls afterOwn() (where the interface may process its pending messages --
// only the calling thread ever does). Pieces are handed out in increasing
// order. The first exception any piece raises is raised again here after
// every thread has stopped; pieces not started by then are skipped.
//
// Work of fewer multiply-adds than the floor (kWorthThreads unless a test
// lowers it, to exercise the threads on small cases), or work started from
// within a piece (a routine that uses threads called by one that does), runs
// on the calling thread alone: starting threads would cost more than it saves.
constexpr double kWorthThreads = 1 << 20;
inline std::atomic<double> threadedWorkFloor{kWorthThreads};
// mostThreads (when above 0) caps the threads.
void RunTasks(int count, const std::function<void(int)>& task, const std::function<void()>& afterOwn = {},
              double multiplyAdds = kWorthThreads, int mostThreads = 0);

// A team of threads kept for a series of short rounds of work (one round per
// step of an algorithm), so that no thread is started per round. Run(count,
// task) does what RunTasks does, with the threads the team was built with.
class TaskTeam {
public:
    TaskTeam();
    ~TaskTeam();
    TaskTeam(const TaskTeam&) = delete;
    TaskTeam& operator=(const TaskTeam&) = delete;

    // Threads of the team, the calling thread included.
    int size() const { return static_cast<int>(helpers_.size()) + 1; }
    void Run(int count, const std::function<void(int)>& task);

private:
    void Help();
    void Work();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable start_, finished_;
    const std::function<void(int)>* task_ = nullptr;
    long long round_ = 0;
    int count_ = 0, next_ = 0, done_ = 0, busy_ = 0;
    bool stop_ = false;
    std::exception_ptr error_;
};

} // namespace korvane::numeric_detail
