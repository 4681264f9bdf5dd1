// What a worker thread produces reaches the owning thread in order, and a
// cancel request decided while its report lines are delivered is seen at the
// worker's next progress point, however the lines are handed over.

#include "app/long_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvane {
namespace {

// Records everything the owner receives, tagged, in arrival order, and
// checks that it arrives on the owner's thread.
struct Owner : Progress, ErrorSink {
    std::vector<std::string> received;
    // Taken when the Owner is constructed, so an Owner must be constructed on the thread that
    // later calls RunAndWait or Deliver.
    std::thread::id thread = std::this_thread::get_id();
    bool onOtherThread = false;
    void Note(const std::string& what)
    {
        if (std::this_thread::get_id() != thread)
            onOtherThread = true;
        // There is no lock: the vector relies on one thread making the calls, and a call from
        // elsewhere is only noted by the flag, not prevented.
        received.push_back(what);
    }
    void ShowGauge() override { Note("show"); }
    void SetGauge(int percent) override { Note("gauge " + std::to_string(percent)); }
    void HideGauge() override { Note("hide"); }
    void ShowError(const std::string& message) override { Note("error " + message); }
    void DefaultError(const std::string& message) override { Note("default " + message); }
};

TEST(LongWork, LinesGaugeAndMessagesArriveOnTheOwnerInTheOrderTheyWereProduced)
{
    // More lines than one hand-over takes, around every other kind of event.
    const int counts[] = {0, 1, 5, static_cast<int>(WorkEvents::kLineBatch) + 3,
                          2 * static_cast<int>(WorkEvents::kLineBatch)};
    for (const int lines : counts) {
        SCOPED_TRACE(lines);
        Owner owner;
        WorkEvents events;
        std::atomic<bool> cancel{false};
        QueuedProgress progress(events, owner, cancel);
        QueuedErrors errors(events, owner);
        const AddProc report = QueuedReport(events, [&owner](const std::string& l) { owner.Note("line " + l); });
        // The work notes each item here right after producing it, and the test reads the list only
        // once RunAndWait has returned, so no lock is needed.
        std::vector<std::string> expected;
        RunAndWait(events, [&] {
            progress.ShowGauge();
            expected.push_back("show");
            for (int i = 0; i < lines; ++i) {
                report(std::to_string(i));
                expected.push_back("line " + std::to_string(i));
                // A gauge event falls after every thousandth line: i = 999 gives gauge 0 and i =
                // 1999 gives gauge 1. The counts 0, 1 and 5 never reach it.
                if (i % 1000 == 999) {
                    progress.SetGauge(i / 1000);
                    expected.push_back("gauge " + std::to_string(i / 1000));
                }
            }
            errors.ShowError("last");
            expected.push_back("error last");
            // No event follows this line, so only the end of the work can bring it to the owner.
            report("after the message");
            expected.push_back("line after the message");
        });
        EXPECT_EQ(owner.received, expected);
        EXPECT_FALSE(owner.onOtherThread);
    }
}

TEST(LongWork, ACancelDecidedWhileALineIsDeliveredIsSeenAtTheNextProgressPoint)
{
    // The line whose delivery decides the request, and how many lines the
    // worker writes between two progress points.
    const struct {
        int cancelAt, step;
    } cases[] = {{0, 1}, {7, 1}, {7, 10}, {static_cast<int>(WorkEvents::kLineBatch) + 1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cancelAt) + " every " + std::to_string(c.step));
        Owner owner;
        WorkEvents events;
        std::atomic<bool> cancel{false};
        QueuedProgress progress(events, owner, cancel);
        const AddProc report = QueuedReport(events, [&](const std::string& l) {
            owner.Note(l);
            // The request is made during delivery, so the worker can learn of it only if this line
            // has been delivered by the time it asks.
            if (l == std::to_string(c.cancelAt))
                cancel = true;
        });
        int seenAfter = -1;
        RunAndWait(events, [&] {
            // The loop runs well past the deciding line, so a request seen too late gives a wrong
            // index and one that is never seen leaves -1.
            for (int i = 0; i < c.cancelAt + 3 * c.step; ++i) {
                report(std::to_string(i));
                if ((i + 1) % c.step == 0 && progress.Canceled()) {
                    seenAfter = i;
                    return;
                }
            }
        });
        const int expected = (c.cancelAt / c.step + 1) * c.step - 1;
        EXPECT_EQ(seenAfter, expected);
        EXPECT_EQ(owner.received.size(), static_cast<std::size_t>(expected + 1));
    }
}

TEST(LongWork, LinesAreHeldUntilTheNextEventFlushOrEnd)
{
    Owner owner;
    WorkEvents events;
    std::atomic<bool> cancel{false};
    QueuedProgress progress(events, owner, cancel);
    const AddProc report = QueuedReport(events, [&owner](const std::string& l) { owner.Note(l); });
    // Producer and owner share one thread in this test, so it decides exactly when Deliver runs.
    report("a");
    report("b");
    events.Deliver();
    EXPECT_TRUE(owner.received.empty());
    // The answer does not matter here: asking is what hands over the two held lines for the next
    // Deliver.
    progress.Canceled();
    events.Deliver();
    EXPECT_EQ(owner.received, (std::vector<std::string>{"a", "b"}));
    report("c");
    // The gauge must not overtake "c", so this event sends the held line ahead of itself.
    progress.SetGauge(3);
    report("d");
    // "d" has no later event to send it on, so Finish does; the Deliver after it returns true
    // because the work has ended.
    events.Finish();
    EXPECT_TRUE(events.Deliver());
    EXPECT_EQ(owner.received, (std::vector<std::string>{"a", "b", "c", "gauge 3", "d"}));
}

TEST(LongWork, ALineSinkThatFailsStopsNeitherTheOtherLinesNorTheWork)
{
    Owner owner;
    WorkEvents events;
    std::atomic<bool> cancel{false};
    QueuedProgress progress(events, owner, cancel);
    const AddProc report = QueuedReport(events, [&owner](const std::string& l) {
        // Thrown before Note, so "bad" is the one line missing from the expected list.
        if (l == "bad")
            throw std::runtime_error("sink failed");
        owner.Note(l);
    });
    // Set as the last step of the work: it shows that the sink's exception leaves RunAndWait
    // without having cut the work short.
    bool ended = false;
    EXPECT_THROW(RunAndWait(events,
                            [&] {
                                report("a");
                                report("bad");
                                report("b");
                                progress.SetGauge(1);
                                report("c");
                                ended = true;
                            }),
                 std::runtime_error);
    EXPECT_TRUE(ended);
    EXPECT_EQ(owner.received, (std::vector<std::string>{"a", "b", "gauge 1", "c"}));
}

} // namespace
} // namespace korvane
