// Extended statistics from the Actions menu: offered with a current PLS
// result, stoppable with the Stop button while it runs, and a stopped run
// leaves the report, the state and the permutation generator as they were.

#include "gui_test_support.h"

#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

struct SeenWhileExtended {
    bool probed = false;
    bool stopShown = false;
    bool stopEnabled = false;
    bool itemEnabled = true;
    bool gaugeVisible = false;
};

class Extended : public MainWindowTest {
protected:
    void RunToPls()
    {
        ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
        ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
        ASSERT_FALSE(ShownEnabled(Control::ExtendedstatisticsMenu));
        for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
            Click(c);
        ASSERT_TRUE(ShownEnabled(Control::ExtendedstatisticsMenu));
    }
    QPushButton* Stop() const { return window->findChild<QPushButton*>(QStringLiteral("StopBtn")); }

    // Looks at the window when the computation first lets the interface
    // run, and presses Stop when asked to.
    void ProbeDuringComputation(SeenWhileExtended& seen, bool pressStop)
    {
        QTimer::singleShot(0, window.get(), [this, &seen, pressStop] {
            seen.probed = true;
            seen.stopShown = Stop()->isVisible();
            seen.stopEnabled = Stop()->isEnabled();
            seen.itemEnabled = ShownEnabled(Control::ExtendedstatisticsMenu);
            seen.gaugeVisible = window->Gauge()->isVisible();
            // For a look at the running window: KORVANE_SCREENSHOTS names a folder.
            if (const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS"); !folder.isEmpty() && !pressStop)
                window->grab().save(folder + QStringLiteral("/stop-beside-gauge.png"));
            if (pressStop)
                Stop()->click();
        });
    }
};

TEST_F(Extended, RunsFromTheMenuWithAStopButtonMeanwhile)
{
    RunToPls();
    Click(Control::PermutationtestsMenu);
    EXPECT_FALSE(Stop()->isVisible()) << "Stop shows only while a computation runs";
    SeenWhileExtended seen;
    ProbeDuringComputation(seen, false);
    window->ControlAction(Control::ExtendedstatisticsMenu)->trigger();
    Settle();

    ASSERT_TRUE(seen.probed);
    EXPECT_TRUE(seen.stopShown);
    EXPECT_TRUE(seen.stopEnabled);
    EXPECT_FALSE(seen.itemEnabled);
    EXPECT_TRUE(seen.gaugeVisible);
    EXPECT_FALSE(Stop()->isVisible());
    EXPECT_TRUE(Reported(QStringLiteral("..... Extended statistics .....")));
    EXPECT_TRUE(Reported(QStringLiteral("--- Bootstrap with 999 resamples of the specimens ---")));
    EXPECT_TRUE(ShownEnabled(Control::ExtendedstatisticsMenu));
    ExpectWindowMirrorsSession(*window, "after Extended statistics");
}

TEST_F(Extended, StoppedRunLeavesEverythingAsItWas)
{
    RunToPls();
    Click(Control::PermutationtestsMenu);
    const QStringList report = ReportLines();
    const std::uint32_t seed = session().generator().seed();

    SeenWhileExtended seen;
    ProbeDuringComputation(seen, true);
    window->ControlAction(Control::ExtendedstatisticsMenu)->trigger();
    Settle();

    ASSERT_TRUE(seen.probed);
    EXPECT_EQ(ReportLines(), report);
    EXPECT_EQ(session().state().extended, nullptr);
    EXPECT_EQ(session().generator().seed(), seed);
    EXPECT_FALSE(Stop()->isVisible());
    EXPECT_FALSE(window->Busy());
    ExpectWindowMirrorsSession(*window, "after a stopped run");

    // Run again to the end: the request to stop is not remembered.
    window->ControlAction(Control::ExtendedstatisticsMenu)->trigger();
    Settle();
    EXPECT_NE(session().state().extended, nullptr);
    EXPECT_TRUE(Reported(QStringLiteral("..... Extended statistics .....")));
}

} // namespace
} // namespace korvane::test
