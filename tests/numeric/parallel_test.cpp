// Independent pieces of work on the numeric threads: each runs exactly once,
// whatever the number of threads, and a failing piece's exception reaches
// the caller.
#include "numeric/parallel.h"
#include "numeric/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Lets every amount of work use the threads, restoring the floor after.
struct ThreadsForAnyWork {
    double saved = numeric_detail::threadedWorkFloor.load();
    ThreadsForAnyWork() { numeric_detail::threadedWorkFloor = 0.0; }
    ~ThreadsForAnyWork()
    {
        numeric_detail::threadedWorkFloor = saved;
        SetNumericThreads(0);
    }
};

TEST(ForEachPiece, RunsEveryPieceOnceForAnyThreadCount)
{
    ThreadsForAnyWork any;
    for (const int threads : {1, 2, 3, 8})
        for (const int count : {0, 1, 7, 1000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " pieces");
            SetNumericThreads(threads);
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
            ForEachPiece(
                count, [&](int t) { ++calls[static_cast<std::size_t>(t)]; }, 1e9);
            for (int t = 0; t < count; ++t)
                ASSERT_EQ(calls[static_cast<std::size_t>(t)].load(), 1) << t;
        }
}

TEST(ForEachPiece, AFailingPieceRaisesItsExceptionInTheCaller)
{
    ThreadsForAnyWork any;
    for (const int threads : {1, 4}) {
        SetNumericThreads(threads);
        EXPECT_THROW(ForEachPiece(
                         100,
                         [](int t) {
                             if (t == 37)
                                 throw std::runtime_error("piece 37");
                         },
                         1e9),
                     std::runtime_error)
            << threads << " threads";
    }
}

} // namespace
} // namespace korvane
