/*
 * Carries calls from a worker thread to the owning thread through a numbered first-in, first-out
 * queue. The worker's sinks wrap each call in an event; Post queues it at once, while PostLine
 * gathers report lines into batches. Deliver runs the events on the owner and counts them, and in
 * lock-step mode that count releases the worker waiting for its number. Finish marks the end, and
 * RunAndWait ties both sides together for one piece of work.
 */
#include "app/long_work.h"

#include <exception>
#include <thread>
#include <utility>

namespace korvane {

namespace {

// The held lines as one event: each runs even when one before it fails, and
// the first failure goes on afterwards, as if each had been an event of its
// own.
WorkEvents::Event Batch(std::vector<WorkEvents::Event> events)
{
    // The batch owns the lines and counts as a single event, so a lock-step worker waits once for
    // all of them.
    return [events = std::move(events)] {
        std::exception_ptr failure;
        for (const WorkEvents::Event& event : events) {
            try {
                event();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    };
}

} // namespace

// Returns the event's position, counted from 1, which AwaitDelivery compares with the count of
// delivered events. Callers hold linesMutex_ meanwhile, so the wake-up callback must not post
// events itself: it would lock that mutex a second time.
std::uint64_t WorkEvents::Enqueue(Event event)
{
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
        number = ++postedCount_;
    }
    posted_.notify_all();
    if (wake_)
        wake_();
    return number;
}

// Works because events are delivered one by one in queue order: event 5 is done once
// deliveredCount_ reaches 5. In lock-step mode the owner must not post from inside an event, since
// it would wait for a count that only it can raise.
void WorkEvents::AwaitDelivery(std::uint64_t number)
{
    if (!lockStep_)
        return;
    std::unique_lock lock(mutex_);
    delivered_.wait(lock, [&] { return deliveredCount_ >= number; });
}

void WorkEvents::Post(Event event)
{
    std::uint64_t number = 0;
    {
        std::lock_guard lines(linesMutex_);
        if (lines_.empty()) {
            number = Enqueue(std::move(event));
        } else {
            // With three lines held, the event becomes the fourth member of one batch, and
            // exchange leaves lines_ empty for the next round.
            lines_.push_back(std::move(event));
            number = Enqueue(Batch(std::exchange(lines_, {})));
        }
    }
    AwaitDelivery(number);
}

void WorkEvents::PostLine(Event event)
{
    std::uint64_t number = 0;
    {
        std::lock_guard lines(linesMutex_);
        const auto now = std::chrono::steady_clock::now();
        if (lines_.empty())
            firstLine_ = now;
        lines_.push_back(std::move(event));
        // The age is tested only when another line arrives; no timer runs. A last lone line
        // therefore waits for the next Post, Flush or Finish.
        if (lines_.size() < kLineBatch && now - firstLine_ < kLineDelay)
            return;
        number = Enqueue(Batch(std::exchange(lines_, {})));
    }
    AwaitDelivery(number);
}

void WorkEvents::Flush()
{
    std::uint64_t number = 0;
    {
        std::lock_guard lines(linesMutex_);
        if (lines_.empty())
            return;
        number = Enqueue(Batch(std::exchange(lines_, {})));
    }
    AwaitDelivery(number);
}

void WorkEvents::Finish()
{
    // The held lines must be queued before finished_ is set, or the owner could see an empty queue
    // and stop without them.
    Flush();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    posted_.notify_all();
    if (wake_)
        wake_();
}

bool WorkEvents::Deliver()
{
    {
        std::lock_guard lock(mutex_);
        if (delivering_)
            return false;
        delivering_ = true;
    }
    for (;;) {
        Event event;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                break;
            // The event is moved out and run without the lock, so that other threads can post
            // while it runs.
            event = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            event();
            // What the event decided (a cancel request) is settled before a
            // lock-step worker goes on.
            if (after_)
                after_();
        } catch (...) {
            // A sink that fails must not stop the delivery of the rest (nor
            // leave a lock-step worker waiting); the event is counted as
            // delivered and the failure goes on to the owner.
            {
                std::lock_guard lock(mutex_);
                ++deliveredCount_;
                delivering_ = false;
            }
            delivered_.notify_all();
            throw;
        }
        {
            std::lock_guard lock(mutex_);
            ++deliveredCount_;
        }
        delivered_.notify_all();
    }
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        delivering_ = false;
        // An event posted after the loop found the queue empty makes this false, so the caller
        // comes round again for it.
        done = finished_ && queue_.empty();
    }
    if (after_)
        after_();
    return done;
}

bool WorkEvents::WaitAndDeliver(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, timeout, [this] { return finished_ || !queue_.empty(); });
    }
    return Deliver();
}

void QueuedProgress::ShowGauge()
{
    events_.Post([t = &target_] { t->ShowGauge(); });
}

void QueuedProgress::SetGauge(int percent)
{
    events_.Post([t = &target_, percent] { t->SetGauge(percent); });
}

void QueuedProgress::HideGauge()
{
    events_.Post([t = &target_] { t->HideGauge(); });
}

void QueuedProgress::BeginBusy()
{
    events_.Post([t = &target_] { t->BeginBusy(); });
}

void QueuedProgress::EndBusy()
{
    events_.Post([t = &target_] { t->EndBusy(); });
}

void QueuedErrors::ShowError(const std::string& message)
{
    // The message is copied into the event because, without lock-step, the caller's string may be
    // gone before delivery.
    events_.Post([t = &target_, message] { t->ShowError(message); });
}

void QueuedErrors::DefaultError(const std::string& message)
{
    events_.Post([t = &target_, message] { t->DefaultError(message); });
}

AddProc QueuedReport(WorkEvents& events, const AddProc& target)
{
    if (!target)
        return {};
    return [&events, target](const std::string& line) { events.PostLine([target, line] { target(line); }); };
}

void RunAndWait(WorkEvents& events, const std::function<void()>& work)
{
    events.SetLockStep(true);
    // The work must not throw: an exception leaving a thread's function ends the program, and
    // Finish would not be reached.
    std::thread worker([&] {
        work();
        events.Finish();
    });
    // The owner keeps delivering whatever a failing sink does: the worker
    // may wait for its event.
    std::exception_ptr failure;
    for (;;) {
        try {
            if (events.WaitAndDeliver(std::chrono::milliseconds(20)))
                break;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Joined before any rethrow, because destroying a joinable std::thread terminates the program.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace korvane
