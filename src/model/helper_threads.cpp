#include "model/helper_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace korvane {

namespace {

// More kept threads than any sharing asks for would be of no use.
constexpr int kMostHelpers = 256;

// One call of RunOnHelpers: its bodies waiting to be taken or running.
struct Batch {
    const std::function<void(int)>* body = nullptr;
    int unfinished = 0; // bodies 1 .. count - 1 not yet returned
    std::exception_ptr error; // the first of the helpers' bodies
    std::condition_variable finished;
};

struct Item {
    Batch* batch;
    int index;
};

class HelperPool {
public:
    void Run(int count, const std::function<void(int)>& body)
    {
        Batch batch;
        batch.body = &body;
        batch.unfinished = count - 1;
        {
            std::lock_guard lock(mutex_);
            Grow(count - 1);
            for (int k = 1; k < count; ++k)
                queue_.push_back({&batch, k});
        }
        wake_.notify_all();
        std::exception_ptr own = Call(batch, 0);
        // The bodies no thread has taken yet are this thread's own.
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto left =
                std::find_if(queue_.begin(), queue_.end(), [&](const Item& i) { return i.batch == &batch; });
            if (left == queue_.end())
                break;
            const int index = left->index;
            queue_.erase(left);
            lock.unlock();
            std::exception_ptr error = Call(batch, index);
            lock.lock();
            Finish(batch, error);
        }
        batch.finished.wait(lock, [&] { return batch.unfinished == 0; });
        if (own)
            std::rethrow_exception(own);
        if (batch.error)
            std::rethrow_exception(batch.error);
    }

private:
    static std::exception_ptr Call(const Batch& batch, int index)
    {
        try {
            (*batch.body)(index);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // With the mutex held.
    static void Finish(Batch& batch, const std::exception_ptr& error)
    {
        if (error && !batch.error)
            batch.error = error;
        if (--batch.unfinished == 0)
            batch.finished.notify_all();
    }

    // Starts threads until `wanted` are there (with the mutex held). A thread
    // the system refuses leaves its bodies to the calling thread.
    void Grow(int wanted)
    {
        wanted = std::min(wanted, kMostHelpers);
        if (static_cast<int>(threads_.size()) >= wanted)
            return;
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        try {
            while (static_cast<int>(threads_.size()) < wanted)
                threads_.emplace_back([this] { Serve(); });
        } catch (...) {
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            const Item item = queue_.front();
            queue_.pop_front();
            lock.unlock();
            std::exception_ptr error = Call(*item.batch, item.index);
            lock.lock();
            Finish(*item.batch, error);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::vector<std::thread> threads_;
};

// The pool lives as long as the process (its threads end with it, idle as
// they are then); a child of fork, which has none of its threads, makes a
// pool of its own.
std::atomic<HelperPool*> gPool{nullptr};

void ForgetPoolInChild() { gPool.store(nullptr); }

[[maybe_unused]] const bool forgottenInChildren = [] {
    pthread_atfork(nullptr, nullptr, ForgetPoolInChild);
    return true;
}();

HelperPool& Pool()
{
    HelperPool* pool = gPool.load(std::memory_order_acquire);
    if (pool)
        return *pool;
    auto* fresh = new HelperPool;
    if (gPool.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel))
        return *fresh;
    delete fresh;
    return *pool;
}

} // namespace

void RunOnHelpers(int count, const std::function<void(int)>& body)
{
    if (count <= 0)
        return;
    if (count == 1) {
        body(0);
        return;
    }
    Pool().Run(count, body);
}

} // namespace korvane
