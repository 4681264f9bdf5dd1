// The Display commands open the plot windows on the current results, the
// windows repaint when their options change, and no plot window outlives
// the results it draws: a reset, an outdating option or a new dataset
// closes it, and shutdown closes them before their settings go.

#include "gui_test_support.h"

#include "drawing/plotsettings.h"
#include "io/inifile.h"
#include "plots/consensusf.h"
#include "plots/consensusopf.h"
#include "plots/lrcorrf.h"
#include "plots/ordvisf.h"
#include "plots/plotwidgets.h"
#include "plots/plsordf.h"
#include "plots/plsordopf.h"
#include "plots/varvectf.h"
#include "plots/yxplotopf.h"
#include "ui/styles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPainter>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace korvane::test {
namespace {

class PlotWindowsTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    bool ShapeShape() const { return GetParam(); }

    // Reads the example of the mode and runs the analysis up to the PLS.
    void Analyse()
    {
        if (ShapeShape()) {
            Click(Control::ShapeShapeRB);
            ClickWithFile(Control::ReadvarMenu, Example("papionin_outline.zel"));
            ClickWithFile(Control::ReadData2Btn, Example("papionin_inner.zel"));
            ClickWithFile(Control::Openlinks1Menu, Example("papionin_outline_links.qmt"));
        } else {
            ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
            ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
            ClickWithFile(Control::Openlinks2Menu, Example("papionin_links.qmt"));
        }
        for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
            Click(c);
        ASSERT_TRUE(ShownEnabled(Control::OrdinationsBtn));
        ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    }
    // Every Display command the mode offers.
    void OpenAll()
    {
        for (Control c : {Control::PlotConsensusBtn, Control::CorrVectBtn, Control::OrdinationsBtn})
            Click(c);
        if (!ShapeShape())
            Click(Control::VariablesVectorsBtn);
    }
    // The whole analysis with every plot window open, the ordination's
    // prediction window included.
    TPLSOrdF* AnalyseAndOpenEverything()
    {
        Analyse();
        OpenAll();
        TPLSOrdF* ord = plots().PLSOrdF();
        if (ord) {
            ord->PointsSB->click();
            Settle();
        }
        return ord;
    }
    PlotWindows& plots() { return *window->plotWindows(); }
    int OpenCount()
    {
        return (plots().consensusF() ? 1 : 0) + (plots().LRcorrF() ? 1 : 0) + (plots().VarVectF() ? 1 : 0) +
               (plots().PLSOrdF() ? 1 : 0);
    }
};

// Calls `onClose` with a watched window as it is asked to close.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(std::function<void(QWidget&)> onClose) : onClose_(std::move(onClose)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            if (auto* w = qobject_cast<QWidget*>(watched))
                onClose_(*w);
        return false;
    }

private:
    std::function<void(QWidget&)> onClose_;
};

std::string ModeName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "ShapeShape" : "VarShape"; }

QImage Picture(QWidget* w)
{
    Settle();
    return w->grab().toImage();
}

TEST_P(PlotWindowsTest, DisplayCommandsOpenTheWindowsOnTheCurrentResults)
{
    Analyse();
    OpenAll();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_TRUE(information.empty());

    TconsensusF* consensus = plots().consensusF();
    ASSERT_NE(consensus, nullptr);
    EXPECT_TRUE(consensus->isVisible());
    EXPECT_EQ(consensus->Input().shapeShape, ShapeShape());
    EXPECT_EQ(consensus->Input().shape2.consensus, session().state().Shape2.superimposition->consensus.get());
    EXPECT_EQ(consensus->PaneGroup(1)->isVisible(), ShapeShape());
    EXPECT_GT(consensus->ConsensusPB()->PaintCount(), 0);

    ASSERT_NE(plots().LRcorrF(), nullptr);
    EXPECT_TRUE(plots().LRcorrF()->isVisible());
    EXPECT_TRUE(plots().LRcorrF()->Plotted());
    if (ShapeShape()) {
        EXPECT_EQ(plots().VarVectF(), nullptr); // the button is hidden in this mode
    } else {
        ASSERT_NE(plots().VarVectF(), nullptr);
        EXPECT_TRUE(plots().VarVectF()->Plotted());
    }
    TPLSOrdF* ord = plots().PLSOrdF();
    ASSERT_NE(ord, nullptr);
    EXPECT_TRUE(ord->isVisible());
    EXPECT_TRUE(ord->PlotStarted());
    EXPECT_EQ(ord->Ordination().Data().block2.Consensus, session().state().Shape2.superimposition->consensus.get());

    // A second click brings the same window to the front, not a second one.
    Click(Control::PlotConsensusBtn);
    Click(Control::OrdinationsBtn);
    EXPECT_EQ(plots().consensusF(), consensus);
    EXPECT_EQ(plots().PLSOrdF(), ord);

    // A pick shows the prediction; File > Save > projections of the
    // ordination runs the main window's save command.
    ord->PointsSB->click();
    Settle();
    ASSERT_NE(ord->OrdVisF(), nullptr);
    EXPECT_TRUE(ord->OrdVisF()->isVisible());
    const QString projections = workDir.filePath(QStringLiteral("scores2.csv"));
    files.push_back(projections.toStdString());
    ord->SaveProjections(2);
    Settle();
    EXPECT_TRUE(QFileInfo(projections).size() > 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_P(PlotWindowsTest, WindowsRepaintWhenTheirOptionsChange)
{
    Analyse();
    OpenAll();
    TconsensusF* consensus = plots().consensusF();
    ASSERT_NE(consensus, nullptr);
    const QImage before = Picture(consensus->ConsensusPB());
    consensus->MenuItem(QStringLiteral("Vectors"))->trigger();
    const QImage vectors = Picture(consensus->ConsensusPB());
    EXPECT_NE(before, vectors);
    consensus->MenuItem(QStringLiteral("Vectors"))->trigger();
    EXPECT_EQ(Picture(consensus->ConsensusPB()), before);

    // An option of the correlation plot through its settings and a repaint,
    // as the options dialog's Apply does.
    TLRcorrF* lr = plots().LRcorrF();
    ASSERT_NE(lr, nullptr);
    const QImage plain = lr->grab().toImage();
    plots().Settings()->LRcorrOptions().radius += 4;
    lr->do_Plot_YX();
    EXPECT_NE(Picture(lr), plain);
}

TEST_P(PlotWindowsTest, ResetsCloseTheWindowsOfTheResultsTheyDraw)
{
    TPLSOrdF* ord = AnalyseAndOpenEverything();
    ASSERT_NE(ord, nullptr);
    QPointer<TOrdVisF> vis = ord->OrdVisF();
    ASSERT_TRUE(vis);

    // The uniform component changes the partial warps: everything from the
    // PLS goes, the consensus stays.
    Click(Control::IncludeUniformMenu);
    EXPECT_NE(plots().consensusF(), nullptr);
    EXPECT_EQ(plots().LRcorrF(), nullptr);
    EXPECT_EQ(plots().VarVectF(), nullptr);
    EXPECT_EQ(plots().PLSOrdF(), nullptr);
    EXPECT_FALSE(vis);

    // Computed again, the windows open on the new results.
    Click(Control::PartialWarpsBtn);
    Click(Control::PLSBtn);
    OpenAll();
    EXPECT_EQ(OpenCount(), ShapeShape() ? 3 : 4);
    EXPECT_FALSE(plots().PLSOrdF()->Ordination().Data().includeUniform);

    // A new number of dimensions resets to the consensus.
    WhenModal<QDialog>([](QDialog& d) { d.reject(); });
    Click(Control::DimensionsMenu);
    EXPECT_EQ(OpenCount(), 1);

    // A dataset read again outdates the consensus itself.
    Click(Control::PartialWarpsBtn);
    Click(Control::PLSBtn);
    OpenAll();
    ClickWithFile(Control::ReadData2Btn, Example(ShapeShape() ? "papionin_inner.zel" : "papionin.zel"));
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
}

// The windows hold shared ownership of the values they draw: when the state
// drops the PLS result (an option outdates it) they close, and the result
// they drew lives until the last of them is gone -- a repaint in between
// reads it safely (run under AddressSanitizer: see the README). The PLS
// computed again is a new value, and the windows open on it.
TEST_P(PlotWindowsTest, ReplacingThePlsResultClosesItsWindowsWhichKeepItUntilTheyAreGone)
{
    // The ordination and its visualisation only: nothing else holds the
    // result once the state drops it.
    Analyse();
    Click(Control::OrdinationsBtn);
    TPLSOrdF* ord = plots().PLSOrdF();
    ASSERT_NE(ord, nullptr);
    ord->PointsSB->click();
    Settle();
    QPointer<TPLSOrdF> ordination = ord;
    QPointer<TOrdVisF> vis = ord->OrdVisF();
    ASSERT_TRUE(vis);
    const std::weak_ptr<const PlsResult> drawn = session().state().pls;
    ASSERT_FALSE(drawn.expired());

    // The state drops the result first; as each window closes it still
    // holds the result and can draw it once more.
    int closings = 0, drawnWhileClosing = 0;
    CloseWatcher watcher([&](QWidget& w) {
        ++closings;
        if (session().state().pls == nullptr && !drawn.expired()) {
            (void)w.grab();
            ++drawnWhileClosing;
        }
    });
    vis->installEventFilter(&watcher);
    ord->installEventFilter(&watcher);
    Click(Control::StandardizevariablesMenu);
    EXPECT_EQ(session().state().pls, nullptr);
    EXPECT_EQ(plots().PLSOrdF(), nullptr);
    EXPECT_EQ(closings, 2);
    EXPECT_EQ(drawnWhileClosing, 2);
    Settle();
    EXPECT_FALSE(ordination);
    EXPECT_FALSE(vis);
    EXPECT_TRUE(drawn.expired());

    // Computed again: a new value, drawn by new windows.
    Click(Control::PLSBtn);
    ASSERT_NE(session().state().pls, nullptr);
    OpenAll();
    ASSERT_NE(plots().PLSOrdF(), nullptr);
    const std::weak_ptr<const PlsResult> again = session().state().pls;
    Click(Control::StandardizevariablesMenu);
    Click(Control::PLSBtn);
    EXPECT_EQ(plots().PLSOrdF(), nullptr) << "a window of a replaced result stayed open";
    Settle();
    EXPECT_TRUE(again.expired());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
}

TEST_P(PlotWindowsTest, ShutdownClosesTheWindowsBeforeTheirSettingsGo)
{
    Analyse();
    OpenAll();
    const std::string ini = window->IniFileName();
    CloseAndFree();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TconsensusF*>(w) || qobject_cast<TPLSOrdF*>(w) || qobject_cast<TYXPlotF*>(w))
            << w->objectName().toStdString();
    // Each window noted its placement as it closed.
    IniFile settings(ini);
    for (const char* key : {"consensusF", "LRcorrF", "PLSOrdF"})
        EXPECT_FALSE(settings.ReadString("WinPos", key, "").empty()) << key;
}

// Pictures to look at, written only when KORVANE_SCREENSHOTS names a folder:
// the main window with every plot window opened from its command, and the
// visualisation of a pick.
namespace {

// The contrast of a tool button's icon with what lies behind it: the icon
// drawn over the background, and the mean colour of the pixels it covers
// (weighted by how much it covers them) against the background.
double IconContrast(const QToolButton& b)
{
    const QColor background = b.palette().color(b.autoRaise() ? b.backgroundRole() : QPalette::Button);
    const QPixmap pm = b.icon().pixmap(b.iconSize(), 1.0, b.isEnabled() ? QIcon::Normal : QIcon::Disabled,
                                       b.isChecked() ? QIcon::On : QIcon::Off);
    const std::optional<QColor> ink = InkOf(pm.toImage());
    if (!ink)
        return 1.0;
    return Contrast(*ink, background);
}

} // namespace

// The Play and Loop buttons and every other tool button with a picture that
// can be pressed can be seen in every style: the picture's ink stands out from
// the button's background by a contrast of at least 3 (what the
// accessibility guidelines ask of graphics), also after a change of style,
// the menu bar's extension button of a narrow window included.
TEST_P(PlotWindowsTest, EveryToolButtonIconStandsOutInEveryStyle)
{
    Analyse();
    OpenAll();
    TPLSOrdF* ord = plots().PLSOrdF();
    ASSERT_NE(ord, nullptr);
    // Sequence mode shows the Play, Loop and Stop buttons.
    ord->SequenceSB->click();
    Settle();
    ASSERT_NE(ord->OrdVisF(), nullptr);
    ASSERT_TRUE(ord->OrdVisF()->PlaySeqSB->isVisible());
    // A window too narrow for its menus shows the menu bar's extension
    // button.
    QWidget* narrow = plots().consensusF();
    ASSERT_NE(narrow, nullptr);
    narrow->resize(110, narrow->height());
    Settle();
    int checked = 0;
    for (const QString& style : AvailableStyleNames()) {
        ASSERT_TRUE(ApplyStyle(style));
        Settle();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (const QToolButton* b : top->findChildren<QToolButton*>()) {
                if (!b->isEnabled() || !b->isVisibleTo(top) || b->icon().isNull())
                    continue;
                ++checked;
                EXPECT_GE(IconContrast(*b), 3.0) << style.toStdString() << ": " << b->objectName().toStdString()
                                                 << " " << b->toolTip().toStdString() << " in "
                                                 << top->objectName().toStdString();
            }
        }
    }
    EXPECT_GE(checked, 2 * static_cast<int>(AvailableStyleNames().size())) << "Play and Loop at least";
}

TEST_P(PlotWindowsTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "KORVANE_SCREENSHOTS is not set";
    QDir().mkpath(folder);
    TPLSOrdF* ord = AnalyseAndOpenEverything();
    ASSERT_NE(ord, nullptr);
    const QString mode = ShapeShape() ? QStringLiteral("shapeshape-") : QStringLiteral("varshape-");
    const std::pair<QWidget*, const char*> shots[] = {
        {window.get(), "main"},          {plots().consensusF(), "consensus"}, {plots().LRcorrF(), "lrcorr"},
        {plots().VarVectF(), "varvect"}, {ord, "ordination"},                  {ord->OrdVisF(), "visualisation"},
    };
    for (const auto& [w, name] : shots) {
        if (!w)
            continue;
        w->raise();
        QTest::qWait(200);
        Settle();
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + mode + QLatin1String(name) + QStringLiteral(".png")));
    }
    // After a reset only the consensus window is left.
    Click(Control::IncludeUniformMenu);
    QTest::qWait(200);
    EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + mode + QStringLiteral("main-after-reset.png")));
    EXPECT_EQ(OpenCount(), 1);
}

namespace {

// Waits until the window manager has framed and placed `w`: it has a frame,
// and the frame has not moved for 100 ms. On a busy machine with two cores
// the window manager can take seconds to frame a window, so the wait for the
// frame is long (it ends as soon as the frame is there).
void WaitForFrame(QWidget* w)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // (A window not yet mapped again reports a frame of 1 x 1.)
    const auto framed = [w] { return w->frameGeometry() != w->geometry() && w->frameGeometry().width() > 1; };
    for (int i = 0; i < 750 && !framed(); ++i)
        QTest::qWait(20);
    QRect last = w->frameGeometry();
    for (int still = 0, i = 0; still < 5 && i < 200; ++i) {
        QTest::qWait(20);
        const QRect now = w->frameGeometry();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    Settle();
}

std::string Text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

} // namespace

// A window comes back where it was, as large as it was, however often it is
// closed and opened again, and so does the main window at every start. Only
// a window manager frames the windows (offscreen has no frames), so the test
// runs under Xvfb and openbox (gui.placement_under_a_window_manager).
TEST_P(PlotWindowsTest, WindowsKeepTheirPlaceAndSizeAcrossReopeningsAndRestarts)
{
    if (qEnvironmentVariableIsEmpty("KORVANE_WINDOW_MANAGER"))
        GTEST_SKIP() << "skipped: needs a window manager (gui.placement_under_a_window_manager runs it under Xvfb "
                        "and openbox)";
    Analyse();
    struct Display {
        const char* name;
        Control command;
        std::function<QWidget*()> window;
    };
    std::vector<Display> displays = {
        {"consensus", Control::PlotConsensusBtn, [&] { return static_cast<QWidget*>(plots().consensusF()); }},
        {"correlation", Control::CorrVectBtn, [&] { return static_cast<QWidget*>(plots().LRcorrF()); }},
        {"ordination", Control::OrdinationsBtn, [&] { return static_cast<QWidget*>(plots().PLSOrdF()); }},
    };
    if (!ShapeShape())
        displays.push_back(
            {"variables", Control::VariablesVectorsBtn, [&] { return static_cast<QWidget*>(plots().VarVectF()); }});
    for (const Display& d : displays) {
        QRect first;
        for (int opening = 0; opening <= 5; ++opening) {
            Click(d.command);
            QWidget* w = d.window();
            ASSERT_NE(w, nullptr) << d.name;
            WaitForFrame(w);
            const QRect now = w->frameGeometry();
            if (opening == 0)
                first = now;
            else
                EXPECT_EQ(Text(now), Text(first)) << d.name << " opened again " << opening << " times";
            w->close();
            Settle();
        }
    }
    // The main window, restarted with the settings it stored.
    WaitForFrame(window.get());
    const QRect main = window->frameGeometry();
    for (int start = 1; start <= 3; ++start) {
        CloseAndFree();
        Start();
        WaitForFrame(window.get());
        EXPECT_EQ(Text(window->frameGeometry()), Text(main)) << "main window after " << start << " restarts";
    }
}

INSTANTIATE_TEST_SUITE_P(BothExamples, PlotWindowsTest, ::testing::Bool(), ModeName);

TEST_F(MainWindowTest, APlotSettingThatIsNoNumberIsReportedAndKeepsThePlotsClosed)
{
    const std::string ini = window->IniFileName();
    CloseAndFree();
    {
        IniFile settings(ini);
        settings.WriteString("PlotConsensusOp", "MaxArrowProp", "lots");
    }
    boxes.boxes.clear();
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("lots"))) << boxes.boxes[0].text.toStdString();
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    Click(Control::ConsensusBtn);
    Click(Control::PlotConsensusBtn);
    EXPECT_EQ(window->plotWindows()->consensusF(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, boxes.boxes[0].text);
}

} // namespace
} // namespace korvane::test
