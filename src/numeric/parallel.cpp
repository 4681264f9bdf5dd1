/*
 * Spreads independent numbered pieces of work over threads in two ways. RunTasks serves a single
 * batch: threads draw indices from an atomic counter, and the first exception is kept and raised
 * again at the end. TaskTeam keeps its threads between batches: Run publishes a round under the
 * mutex, wakes the helpers, joins in through Work and waits until no piece is running. Both
 * consult the thread-local inPiece flag, so work started inside a shared piece stays on its own
 * thread.
 */
#include "numeric/parallel.h"

#include "numeric/parallel_tasks.h"

#include "model/helper_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {

std::atomic<int> requestedThreads{0};

} // namespace

void SetNumericThreads(int threads) { requestedThreads.store(std::max(0, threads)); }

int NumericThreads()
{
    const int requested = requestedThreads.load();
    if (requested > 0)
        return requested;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ForEachPiece(int count, const std::function<void(int)>& piece, double multiplyAdds)
{
    numeric_detail::RunTasks(count, piece, {}, multiplyAdds);
}

namespace numeric_detail {

namespace {

// Set while this thread runs a piece of shared work.
thread_local bool inPiece = false;

// Restores the previous flag rather than clearing it, so the end of a nested piece keeps the outer
// mark, also when the piece throws.
struct PieceScope {
    bool outer;
    PieceScope() : outer(inPiece) { inPiece = true; }
    ~PieceScope() { inPiece = outer; }
    PieceScope(const PieceScope&) = delete;
    PieceScope& operator=(const PieceScope&) = delete;
};

} // namespace

void RunTasks(int count, const std::function<void(int)>& task, const std::function<void()>& afterOwn,
              double multiplyAdds, int mostThreads)
{
    if (count <= 0)
        return;
    const bool worth = multiplyAdds >= threadedWorkFloor.load(std::memory_order_relaxed);
    int threads = inPiece || !worth ? 1 : std::min(NumericThreads(), count);
    if (mostThreads > 0)
        threads = std::min(threads, mostThreads);
    // This path leaves inPiece unchanged, so a routine called from a small outermost batch may
    // still use threads. An exception leaves at once and skips the remaining pieces.
    if (threads <= 1) {
        for (int t = 0; t < count; ++t) {
            task(t);
            if (afterOwn)
                afterOwn();
        }
        return;
    }
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    // Takes pieces until none is left; false when one of them failed.
    auto work = [&](bool own) {
        for (;;) {
            if (failed.load(std::memory_order_relaxed))
                return;
            const int t = next.fetch_add(1);
            if (t >= count)
                return;
            try {
                {
                    PieceScope piece;
                    task(t);
                }
                // Runs after the scope has closed, so inPiece has its earlier value again, but
                // still inside the try: an exception from afterOwn stops the batch like one from a
                // piece.
                if (own && afterOwn)
                    afterOwn();
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                failed.store(true);
                return;
            }
        }
    };
    // The calling thread is helper 0, the only one that calls afterOwn.
    RunOnHelpers(threads, [&](int helper) { work(helper == 0); });
    if (error)
        std::rethrow_exception(error);
}

TaskTeam::TaskTeam()
{
    // A team started from within shared work would only compete with it.
    const int threads = inPiece ? 1 : NumericThreads();
    try {
        for (int h = 1; h < threads; ++h)
            helpers_.emplace_back([this] { Help(); });
    } catch (...) {
        // No more threads to be had: the team works with the ones it has.
    }
}

TaskTeam::~TaskTeam()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (auto& h : helpers_)
        h.join();
}

// Takes pieces of the current round until none is left. Called with the
// mutex not held.
void TaskTeam::Work()
{
    for (;;) {
        int t;
        {
            std::lock_guard lock(mutex_);
            if (next_ >= count_ || error_)
                return;
            t = next_++;
            // Counted in the same locked step that claims the piece, so Run cannot see the round
            // as idle while a claimed piece has yet to start.
            ++busy_;
        }
        std::exception_ptr error;
        try {
            PieceScope piece;
            (*task_)(t);
        } catch (...) {
            error = std::current_exception();
        }
        bool last;
        {
            std::lock_guard lock(mutex_);
            --busy_;
            ++done_;
            if (error && !error_)
                error_ = error;
            // After an error, unclaimed pieces are skipped and done_ may stay below count_: if the
            // third of 10 pieces fails, the round ends once busy_ drops to 0.
            last = busy_ == 0 && (done_ == count_ || error_);
        }
        if (last)
            finished_.notify_all();
    }
}

void TaskTeam::Help()
{
    long long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Comparing round numbers lets a helper that was busy or still starting when Run
            // notified join in late; rounds it missed are not replayed.
            start_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_)
                return;
            seen = round_;
        }
        Work();
    }
}

void TaskTeam::Run(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    if (helpers_.empty() || count == 1 || inPiece) {
        for (int t = 0; t < count; ++t)
            task(t);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        done_ = 0;
        busy_ = 0;
        error_ = nullptr;
        ++round_;
    }
    start_.notify_all();
    Work();
    std::exception_ptr error;
    {
        // The task is held by pointer, so even after an error Run must not return while a helper
        // may still be calling it.
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return busy_ == 0 && (done_ == count_ || error_); });
        error = error_;
        count_ = 0; // a helper waking late finds nothing left
        task_ = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace numeric_detail

} // namespace korvane
