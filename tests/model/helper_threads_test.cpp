// The kept threads of the shared work: every body runs once, body 0 on the
// caller, whatever other callers and nested calls do at the same time; the
// first exception comes back; the helpers hold the terminating signals back;
// a child of fork gets threads of its own.
#include "common/test_support.h"
#include "model/helper_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {

// Runs a call of `count` bodies that each count themselves; a body nests a
// call of its own as `nest` says. Returns false when a body ran other than
// once or body 0 left the calling thread.
bool CountedCall(int count, const std::function<int(int)>& nest, std::atomic<int>& total)
{
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    std::atomic<bool> zeroOnCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    bool nestedOk = true;
    std::mutex m;
    RunOnHelpers(count, [&](int k) {
        ++runs[static_cast<std::size_t>(k)];
        ++total;
        if (k == 0)
            zeroOnCaller = std::this_thread::get_id() == caller;
        if (const int inner = nest(k); inner > 0) {
            const bool ok = CountedCall(inner, [](int) { return 0; }, total);
            std::lock_guard lock(m);
            nestedOk = nestedOk && ok;
        }
    });
    bool once = true;
    for (const auto& r : runs)
        once = once && r.load() == 1;
    return once && zeroOnCaller && nestedOk;
}

TEST(HelperThreads, EveryBodyRunsOnceFromConcurrentAndNestedCalls)
{
    const std::uint64_t seed = test::TestSeedOr(20270101u);
    SCOPED_TRACE(test::SeedNoteFor(seed));
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 40; ++round) {
        const int callers = 1 + static_cast<int>(rng() % 4);
        std::vector<int> counts, nests;
        for (int c = 0; c < callers; ++c) {
            counts.push_back(1 + static_cast<int>(rng() % 24));
            nests.push_back(static_cast<int>(rng() % 4));
        }
        std::atomic<int> total{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < callers; ++c)
            threads.emplace_back([&, c] {
                const int nest = nests[static_cast<std::size_t>(c)];
                // Every third body nests a call of `nest` bodies.
                if (!CountedCall(counts[static_cast<std::size_t>(c)], [nest](int k) { return k % 3 == 0 ? nest : 0; },
                                 total))
                    ++failures;
            });
        for (auto& t : threads)
            t.join();
        int expected = 0;
        for (int c = 0; c < callers; ++c) {
            const int n = counts[static_cast<std::size_t>(c)];
            expected += n + ((n + 2) / 3) * nests[static_cast<std::size_t>(c)];
        }
        EXPECT_EQ(failures.load(), 0) << "round " << round;
        EXPECT_EQ(total.load(), expected) << "round " << round;
    }
}

TEST(HelperThreads, TheFirstExceptionComesBackAfterEveryBodyReturned)
{
    std::atomic<int> finished{0};
    EXPECT_THROW(RunOnHelpers(12,
                              [&](int k) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(k % 3));
                                  ++finished;
                                  if (k == 5 || k == 9)
                                      throw std::runtime_error("body failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 12);
    // The caller's own failure as well.
    EXPECT_THROW(RunOnHelpers(3,
                              [](int k) {
                                  if (k == 0)
                                      throw std::logic_error("caller's body");
                              }),
                 std::logic_error);
}

TEST(HelperThreads, HelpersHoldTheTerminatingSignalsBack)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> checked{0}, unblocked{0};
    RunOnHelpers(8, [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // so that the bodies spread
        if (std::this_thread::get_id() == caller)
            return;
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        ++checked;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            if (!sigismember(&mask, sig))
                ++unblocked;
    });
    EXPECT_GT(checked.load(), 0);
    EXPECT_EQ(unblocked.load(), 0);
}

TEST(HelperThreads, AChildOfForkGetsThreadsOfItsOwn)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer cannot start threads in the child of a program with threads";
#endif
    std::atomic<int> warm{0};
    RunOnHelpers(6, [&](int) { ++warm; }); // the parent's threads exist
    ASSERT_EQ(warm.load(), 6);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent's kept threads are not in the child: it starts its own
        // (more than one thread runs the bodies) instead of counting on
        // theirs, or on a lock one of them may have held at the fork.
        std::atomic<int> runs{0};
        std::set<std::thread::id> ids;
        std::mutex m;
        RunOnHelpers(6, [&](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard lock(m);
            ids.insert(std::this_thread::get_id());
            ++runs;
        });
        _exit(runs.load() == 6 && ids.size() > 1 ? 0 : 1);
    }
    int status = 0;
    for (int waited = 0; waited < 1000; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waited == 999) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child did not finish within 10 s";
        }
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
