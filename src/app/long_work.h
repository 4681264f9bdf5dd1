#pragma once
// Long work off the window's thread.
//
// A long command (Consensus, Partial warps, PLS, the permutation tests)
// computes from the analysis state on a worker thread while the state is
// frozen (every command is refused meanwhile) and writes its results into
// the state afterwards, on the thread that owns the session. What the work
// produces for the user on its way -- report lines, messages, the gauge --
// goes through WorkEvents and reaches the owning thread in the order it was
// produced, so the report is the same as if the work had run there.

#include "model/error_sink.h"
#include "model/progress.h"
#include "model/report_lines.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace korvane {

class WorkEvents {
public:
    using Event = std::function<void()>;

    // --- the worker's side
    // Queues an event; in lock-step mode it returns once the event has been
    // delivered (so that what a delivered event decides, such as a cancel
    // request, is seen by the worker's very next step). Lines held back by
    // PostLine go first, in the same delivery.
    void Post(Event event);
    // Holds an event that the worker does not wait for (a report line)
    // until the next Post, Flush or Finish, or until enough have gathered:
    // a large report then costs a few round trips to the owner instead of
    // one per line, while everything still arrives in the order it was
    // produced and before anything that follows it.
    void PostLine(Event event);
    // Posts what PostLine holds (nothing when it holds nothing). Called
    // before the worker reads the cancel request, so that a request decided
    // while those lines are delivered is seen at once.
    void Flush();
    // The work has ended: nothing more will be posted.
    void Finish();

    // --- the owner's side
    // Lock-step delivery (see Post); set before the work starts.
    void SetLockStep(bool on) { lockStep_ = on; }
    // Called on the worker after each post and at the end: lets an event
    // loop know that there is something to deliver.
    void SetWakeUp(std::function<void()> wake) { wake_ = std::move(wake); }
    // Called on the owner after every delivered event, before a lock-step
    // worker goes on, and after every delivery round (also when nothing was
    // pending).
    void SetAfterDelivery(std::function<void()> after) { after_ = std::move(after); }
    // Delivers every event posted so far, in order. A call from inside a
    // delivered event (a message box that runs its own event loop) does
    // nothing: the outer call goes on in order. True once the work has
    // finished and everything is delivered.
    bool Deliver();
    // Waits at most `timeout` for something to deliver, then delivers.
    bool WaitAndDeliver(std::chrono::milliseconds timeout);

    // A line that brings the held ones to this many, or comes this long
    // after the first of them, posts them all at once.
    static constexpr std::size_t kLineBatch = 4096;
    static constexpr std::chrono::milliseconds kLineDelay{20};

private:
    // Queues `event` after the held lines; returns its number.
    std::uint64_t Enqueue(Event event);
    void AwaitDelivery(std::uint64_t number);

    // The held lines; their lock is taken before mutex_ and kept until they
    // are queued, so that concurrent posters keep their order.
    std::mutex linesMutex_;
    std::vector<Event> lines_;
    std::chrono::steady_clock::time_point firstLine_;

    std::mutex mutex_;
    std::condition_variable posted_;    // the owner waits for events
    std::condition_variable delivered_; // a lock-step worker waits for delivery
    std::deque<Event> queue_;
    std::uint64_t postedCount_ = 0, deliveredCount_ = 0;
    bool finished_ = false;
    bool delivering_ = false;
    bool lockStep_ = false;
    std::function<void()> wake_, after_;
};

// The sinks a computation on the worker writes to: each call becomes an
// event that calls the owner's sink. Canceled() reads the request flag.
class QueuedProgress : public Progress {
public:
    QueuedProgress(WorkEvents& events, Progress& target, const std::atomic<bool>& cancel)
        : events_(events), target_(target), cancel_(cancel)
    {
    }
    void ShowGauge() override;
    void SetGauge(int percent) override;
    void HideGauge() override;
    void BeginBusy() override;
    void EndBusy() override;
    bool Canceled() override
    {
        events_.Flush();
        return cancel_.load();
    }

private:
    WorkEvents& events_;
    Progress& target_;
    const std::atomic<bool>& cancel_;
};

class QueuedErrors : public ErrorSink {
public:
    QueuedErrors(WorkEvents& events, ErrorSink& target) : events_(events), target_(target) {}
    void ShowError(const std::string& message) override;
    void DefaultError(const std::string& message) override;

private:
    WorkEvents& events_;
    ErrorSink& target_;
};

// Report lines through the events to `target`.
AddProc QueuedReport(WorkEvents& events, const AddProc& target);

// Runs `work` on a new thread and delivers its events here in lock-step
// until it has ended.
void RunAndWait(WorkEvents& events, const std::function<void()>& work);

} // namespace korvane
