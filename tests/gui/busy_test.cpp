// While a computation runs the window keeps repainting but offers no
// command, and closing waits for the end.

#include "gui_test_support.h"

#include "io/inifile.h"
#include "ui/alphaform.h"
#include "ui/zelvars.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace korvane::test {
namespace {

// What a look at the window from inside the computation saw.
struct SeenWhileRunning {
    bool probed = false;
    bool busy = false;
    std::vector<std::string> enabledCommands;
    std::vector<std::string> enabledSubmenus; // as the menus show them
    bool gaugeVisible = false;
    bool waitCursor = false;
    bool alphaOk = true;
    bool variablesOk = true;
    bool reportClear = true;
    bool visibleAfterClose = false;
    bool closePending = false;
};

// The controls that may stay usable during a computation: reading the
// report and the help, the About box, and the labels.
bool MayStayEnabled(Control c)
{
    switch (c) {
    case Control::ViewreportMenu:
    case Control::Contents1:
    case Control::Hollinwwwsite1:
    case Control::About1:
    case Control::Var_lab:
    case Control::Var_lab2:
    case Control::Data2_lab:
    case Control::Data2_lab2:
        return true;
    default:
        return false;
    }
}

class Busy : public MainWindowTest {
protected:
    void RunToPls()
    {
        ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
        ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
        for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
            Click(c);
        ASSERT_TRUE(ShownEnabled(Control::PermutationTestBtn));
    }

    // Looks at the window at the first moment the computation lets the
    // interface run, optionally asking it to close.
    void ProbeDuringComputation(SeenWhileRunning& seen, bool askToClose)
    {
        QTimer::singleShot(0, window.get(), [this, &seen, askToClose] {
            seen.probed = true;
            seen.busy = window->Busy();
            for (int i = 0; i < kControlCount; ++i) {
                const auto c = static_cast<Control>(i);
                if (ShownEnabled(c) && !MayStayEnabled(c))
                    seen.enabledCommands.emplace_back(ControlName(c));
            }
            for (QMenu* menu : window->findChildren<QMenu*>())
                if (qobject_cast<QMenu*>(menu->parent()) && menu->menuAction()->isEnabled())
                    seen.enabledSubmenus.push_back(menu->objectName().toStdString());
            seen.gaugeVisible = window->Gauge()->isVisible();
            seen.waitCursor = QGuiApplication::overrideCursor() &&
                              QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            seen.alphaOk = window->AlphaF() && window->AlphaF()->OKBtn()->isEnabled();
            seen.variablesOk = window->zelVarsF() && window->zelVarsF()->OKBtn()->isEnabled();
            seen.reportClear = window->zelLstF()->ClearMenu->isEnabled();
            // A command clicked now does nothing.
            window->ControlAction(Control::ConsensusMenu)->trigger();
            window->ControlAction(Control::ReadvarMenu)->trigger();
            if (askToClose) {
                window->close();
                seen.visibleAfterClose = window->isVisible();
                seen.closePending = window->ClosePending();
            }
        });
    }
};

TEST_F(Busy, CommandsWaitForAPermutationTestAndComeBackAfterIt)
{
    RunToPls();
    session().state().options.permutations = 999;
    Click(Control::AlphaOtherMenu);
    Click(Control::SelectVarsMenu);
    ASSERT_TRUE(window->AlphaF() && window->zelVarsF());
    const std::size_t asked = requests.size();

    SeenWhileRunning seen;
    ProbeDuringComputation(seen, false);
    window->ControlAction(Control::PermutationtestsMenu)->trigger();

    ASSERT_TRUE(seen.probed);
    EXPECT_TRUE(seen.busy);
    EXPECT_TRUE(seen.enabledCommands.empty()) << seen.enabledCommands.front();
    // "Decimal character", "Scale aligned", "Projection" and "Save" look
    // as unavailable as their items.
    EXPECT_THAT(seen.enabledSubmenus, ::testing::IsEmpty());
    EXPECT_TRUE(seen.gaugeVisible);
    EXPECT_TRUE(seen.waitCursor);
    EXPECT_FALSE(seen.alphaOk);
    EXPECT_FALSE(seen.variablesOk);
    EXPECT_FALSE(seen.reportClear);
    EXPECT_EQ(requests.size(), asked); // the load clicked meanwhile asked for no file

    // Afterwards every control shows the session's state again.
    Settle();
    EXPECT_FALSE(window->Busy());
    ExpectWindowMirrorsSession(*window, "after the permutation tests");
    EXPECT_TRUE(window->AlphaF()->OKBtn()->isEnabled());
    EXPECT_TRUE(window->zelVarsF()->OKBtn()->isEnabled());
    EXPECT_TRUE(window->zelLstF()->ClearMenu->isEnabled());
    EXPECT_FALSE(window->Gauge()->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(Reported(QStringLiteral("--- Permutation tests with 999 random permutations ---")));
    // The consensus clicked during the run did not run.
    EXPECT_EQ(ReportLines().count(QStringLiteral("..... Compute consensus .....")), 1);
}

TEST_F(Busy, ClosingWaitsUntilTheComputationEnds)
{
    RunToPls();
    session().state().options.permutations = 999;
    SeenWhileRunning seen;
    ProbeDuringComputation(seen, true);
    window->ControlAction(Control::PermutationtestsMenu)->trigger();

    ASSERT_TRUE(seen.probed);
    EXPECT_TRUE(seen.visibleAfterClose);
    EXPECT_TRUE(seen.closePending);
    // The user was told that the program closes when the computation ends.
    ASSERT_EQ(closeNotices.size(), 1u);
    EXPECT_EQ(closeNotices[0], "Korvane will close when the running computation has finished.");
    // The computation finished and wrote its report before the window went.
    EXPECT_TRUE(Reported(QStringLiteral("--- Permutation tests with 999 random permutations ---")));
    Settle();
    // The report holds the new tables: closing asked about them (the test
    // answers Discard) before the program closed.
    EXPECT_EQ(saveReportQuestions, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->ClosePending());
    // The shutdown ran: the datasets are gone and the settings were written.
    EXPECT_EQ(session().state().Shape2.Data, nullptr);
    IniFile ini(window->IniFileName());
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", ""), ".");
}

TEST_F(Busy, CancellingTheQuestionAfterTheComputationKeepsTheProgramOpen)
{
    RunToPls();
    session().state().options.permutations = 999;
    saveReportAnswer = SaveReportAnswer::Cancel;
    SeenWhileRunning seen;
    ProbeDuringComputation(seen, true);
    window->ControlAction(Control::PermutationtestsMenu)->trigger();
    Settle();
    EXPECT_EQ(closeNotices.size(), 1u);
    EXPECT_EQ(saveReportQuestions, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ClosePending());
    EXPECT_NE(session().state().Shape2.Data, nullptr) << "nothing was shut down";
    ExpectWindowMirrorsSession(*window, "after the cancelled close");
}

// Takes every free file descriptor (under a lowered limit) for its lifetime.
class DescriptorsTaken {
public:
    DescriptorsTaken()
    {
        getrlimit(RLIMIT_NOFILE, &old_);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit low = old_;
        low.rlim_cur = std::min<rlim_t>(old_.rlim_cur, static_cast<rlim_t>(highest) + 32);
        setrlimit(RLIMIT_NOFILE, &low);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            held_.push_back(fd);
        }
        exhausted_ = errno == EMFILE;
    }
    ~DescriptorsTaken()
    {
        for (int fd : held_)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &old_);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;
    bool Exhausted() const { return exhausted_; }

private:
    rlimit old_{};
    std::vector<int> held_;
    bool exhausted_ = false;
};

// Without a descriptor for its wake-up the window looks for the work's
// events on a timer: the run still shows its progress, reports and ends.
TEST_F(Busy, WithoutAFreeDescriptorTheWorkStillReportsAndEnds)
{
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checker of these builds probes memory through a
    // pipe before it trusts an object's type; with every descriptor taken the
    // probe fails and it reports Qt's own events as objects of no type.
    GTEST_SKIP() << "the sanitizer's own memory probe needs a free descriptor";
#endif
    RunToPls();
    session().state().options.permutations = 999;
    SeenWhileRunning seen;
    {
        DescriptorsTaken taken;
        ASSERT_TRUE(taken.Exhausted());
        const int probe = ::eventfd(0, EFD_CLOEXEC);
        ASSERT_LT(probe, 0) << "a descriptor was still free";
        ProbeDuringComputation(seen, false);
        window->ControlAction(Control::PermutationtestsMenu)->trigger();
        Settle();
    }
    ASSERT_TRUE(seen.probed);
    EXPECT_TRUE(seen.busy);
    EXPECT_TRUE(seen.gaugeVisible);
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(Reported(QStringLiteral("--- Permutation tests with 999 random permutations ---")));
    ExpectWindowMirrorsSession(*window, "after a run without a free descriptor");
}

} // namespace
} // namespace korvane::test
