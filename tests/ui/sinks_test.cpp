/*
 * Checks that error messages and progress feedback reach Qt in the right form and order. A
 * recording presenter takes the place of the beep and the message box, so the error tests compare
 * strings and open no window. The progress tests drive a real QProgressBar and Qt's override
 * cursor stack, largely through scoped guards whose nesting decides when the gauge hides and the
 * cursor comes back. The display title and the cursor stack belong to the whole application, so
 * the tests that change them put them back.
 */
#include "ui/qt_sinks.h"
#include "ui_test_support.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::App;
using test::RecordingPresenter;

TEST(QtErrorSink, ShowErrorBeepsThenShowsTheErrorBox)
{
    App();
    RecordingPresenter presenter;
    QtErrorSink sink(nullptr, &presenter);
    sink.ShowError("Need at least two specimens!");
    // ASSERT stops the test on a mismatch, because boxes[0] below would be out of range if no box
    // was recorded.
    ASSERT_EQ(presenter.events, (std::vector<QString>{"beep", "box"}));
    EXPECT_EQ(presenter.boxes[0].title, "Error");
    EXPECT_EQ(presenter.boxes[0].text, "Need at least two specimens!");
}

TEST(QtErrorSink, DefaultErrorUsesTheApplicationTitleWithoutBeep)
{
    App();
    RecordingPresenter presenter;
    QtErrorSink sink(nullptr, &presenter);
    sink.DefaultError("Number of specimens in data\nand in variables do not match!");
    ASSERT_EQ(presenter.events, (std::vector<QString>{"box"}));
    EXPECT_EQ(presenter.boxes[0].title, "Korvane -- PLS of shape");
    EXPECT_EQ(presenter.boxes[0].text, "Number of specimens in data\nand in variables do not match!");

    // The same sink picks up the new title, so the title is looked up at each call and not kept
    // from construction. Clearing the name afterwards keeps it out of later tests.
    QGuiApplication::setApplicationDisplayName("Another title");
    sink.DefaultError("x");
    QGuiApplication::setApplicationDisplayName(QString());
    EXPECT_EQ(presenter.boxes[1].title, "Another title");
}

TEST(QtProgress, GaugeShowsMovesClampsAndHidesWhenTheOutermostCallerIsDone)
{
    App();
    QProgressBar bar;
    SetUpGauge(bar);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_TRUE(bar.styleSheet().contains("lime"));

    QtProgress progress(&bar);
    {
        GaugeGuard outer(progress);
        EXPECT_FALSE(bar.isHidden());
        progress.SetGauge(40);
        EXPECT_EQ(bar.value(), 40);
        {
            GaugeGuard inner(progress);
            // QProgressBar ignores a value outside its range, so a bare setValue(250) would leave
            // the bar at 40. Reading 100 shows that SetGauge clamps first.
            progress.SetGauge(250);
            EXPECT_EQ(bar.value(), 100);
        }
        EXPECT_FALSE(bar.isHidden());
        progress.SetGauge(-3);
        EXPECT_EQ(bar.value(), 0);
    }
    EXPECT_TRUE(bar.isHidden());
    progress.HideGauge(); // unbalanced: no effect
    EXPECT_TRUE(bar.isHidden());
}

TEST(QtProgress, BusyCursorNestsAndIsRestoredOnEveryPath)
{
    App();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        QtProgress progress;
        {
            BusyGuard outer(progress);
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                BusyGuard inner(progress);
                EXPECT_EQ(progress.BusyDepth(), 2);
            }
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        progress.EndBusy(); // without a BeginBusy: pops nothing
        // This cursor was set by other code. EndBusy at depth zero has to leave it on the stack,
        // or it would undo a change that is not its own.
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        progress.EndBusy();
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        QGuiApplication::restoreOverrideCursor();

        progress.BeginBusy(); // never ended: the destructor pops it
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace korvane
