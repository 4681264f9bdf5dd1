// The main window as it starts: its controls, menus, size and focus; the
// report window it creates; help, About and the web site.

#include "gui_test_support.h"

#include "io/inifile.h"
#include "ui/aboutbox.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>

#include <cmath>

namespace korvane::test {
namespace {

using MainWindow = MainWindowTest;

// Checks the window before any file is loaded. ShownEnabledSet gives the enabled entries as one
// string, so a control enabled by mistake fails the comparison just as a missing one does, and the
// names must come in the order written here.
TEST_F(MainWindow, StartsWithEveryComputationDisabled)
{
    EXPECT_EQ(window->objectName(), "korvaneF");
    EXPECT_EQ(window->windowTitle(), "Korvane ver. 1.25 ");
    ExpectWindowMirrorsSession(*window, "at start");
    EXPECT_EQ(ShownEnabledSet(*window), "cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
                                        "AlphaZeroMenu AlphaOtherMenu");
    // Spot checks of the design.
    EXPECT_EQ(window->ControlCaption(Control::ReadVariables1Btn), "Variables");
    EXPECT_EQ(window->ControlWidget(Control::ReadVariables1Btn)->toolTip(), "Load file containing the  variables.");
    EXPECT_EQ(window->ControlWidget(Control::PartialWarpsBtn)->toolTip(), "Compute partial waps and W matrix");
    EXPECT_EQ(window->ControlCaption(Control::Var_lab), "<-- select file");
    EXPECT_EQ(window->ControlCaption(Control::Var_lab2), "..........");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(window->ControlWidget(Control::VarShapeRB))->isChecked());
    EXPECT_FALSE(window->ControlAction(Control::Openlinks1Menu)->isVisible());
    // The text of an action includes its mnemonic marker, so the place of the ampersand is checked
    // too: in "e&Xit" the underlined letter is the X.
    EXPECT_EQ(window->ControlAction(Control::ReadData2Menu)->text(), "&Open data file...");
    EXPECT_EQ(window->ControlAction(Control::eXit1)->text(), "e&Xit");
    // This loop and the next go together: the first lists what must be checked at the start, the
    // second what must not. A changed default therefore moves a name from one list to the other.
    for (Control c : {Control::AlphaZeroMenu, Control::IncludeUniformMenu, Control::StandardizevariablesMenu,
                      Control::AlignreferenceMenu, Control::N1Menu, Control::OrthogonalMenu,
                      Control::DecimalMenuPeriod})
        EXPECT_TRUE(window->ControlAction(c)->isChecked()) << ControlName(c);
    for (Control c : {Control::AlphaOtherMenu, Control::DetailedlistingMenu, Control::StandardizePartialWarpsMenu,
                      Control::Flip180Menu, Control::cosrhoMenu, Control::StereographicMenu,
                      Control::DecimalMenuComma})
        EXPECT_FALSE(window->ControlAction(c)->isChecked()) << ControlName(c);
    EXPECT_FALSE(window->Gauge()->isVisible());
    // A submenu whose items are all disabled is greyed itself.
    EXPECT_FALSE(window->findChild<QMenu*>(QStringLiteral("SaveMenu"))->menuAction()->isEnabled());
    // The opposite case, so that greying all submenus alike would not pass.
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("DecimalcharacterMenu"))->menuAction()->isEnabled());

    // Every control once, under its own name.
    for (int i = 0; i < kControlCount; ++i) {
        // Only data() is passed on, without a length, so the conversion runs to the terminating
        // null: the names in the control table must be null-terminated.
        const QString name = QString::fromUtf8(ControlName(static_cast<Control>(i)).data());
        // findChildren searches the whole tree below the window. Widgets and actions are added up
        // because a control may be either; a sum of 1 rules out a missing control, a doubled one,
        // and a widget and an action sharing a name.
        const int found = static_cast<int>(window->findChildren<QWidget*>(name).size() +
                                           window->findChildren<QAction*>(name).size());
        EXPECT_EQ(found, 1) << name.toStdString();
    }
    // The menus in their order.
    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Options", "Actions", "Display", "&Help"}));

    // The report window exists, hidden, with its header.
    TzelLstF* report = window->zelLstF();
    // Stops the test here on null, since the lines below use the pointer.
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->isVisible());
    EXPECT_EQ(report->ProgramName, "Korvane");
    EXPECT_EQ(report->ProgVersion, "1.25");
    EXPECT_EQ(report->CopyYear, "2021");
    EXPECT_EQ(report->HelpContext(), 29);
    EXPECT_EQ(ReportLines().size(), 3);
}

TEST_F(MainWindow, FirstFocusAndTabOrderFollowTheAnalysis)
{
    // focusWidget() on a window names the child that has the focus or would get it on activation,
    // so this holds even if the window is not the active one.
    EXPECT_EQ(window->focusWidget(), window->ControlWidget(Control::ReadVariables1Btn));
    const Control order[] = {Control::ReadVariables1Btn, Control::ReadData2Btn, Control::ConsensusBtn,
                             Control::PartialWarpsBtn, Control::PLSBtn, Control::PermutationTestBtn,
                             Control::PlotConsensusBtn, Control::CorrVectBtn, Control::VariablesVectorsBtn,
                             Control::OrdinationsBtn, Control::CloseBtn};
    QWidget* w = window->ControlWidget(order[0]);
    // Compares the chain step by step with the expected list, so an extra tab stop between two
    // buttons fails as well as a wrong order.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Steps at least once, then passes over widgets that do not take Tab. Only the focus
        // policy is looked at, not whether the widget is enabled: pressing Tab would jump over the
        // buttons still disabled at the start, and their order would go unchecked.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(w, window->ControlWidget(order[i])) << ControlName(order[i]);
    }
    // A command moves the focus to the next step once it is enabled.
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    // The commands run in the order of the analysis, since each click needs what the one before it
    // made available: variables, data, consensus, partial warps.
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    Click(Control::ConsensusBtn);
    EXPECT_EQ(window->focusWidget(), window->ControlWidget(Control::PartialWarpsBtn));
    Click(Control::PartialWarpsBtn);
    EXPECT_EQ(window->focusWidget(), window->ControlWidget(Control::PLSBtn));
}

TEST_F(MainWindow, EveryCaptionFitsInEveryStyle)
{
    // A file name too long for its label: shortened on screen, whole in the tooltip.
    const QString longName = workDir.filePath(
        QStringLiteral("papionin_variables_of_all_sixty_seven_skulls_measured.qmt"));
    // A plain copy of the example, so it loads like the original and only the length of its name
    // matters.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Example("papionin_vars.qmt")), longName));
    ClickWithFile(Control::ReadVariables1Btn, longName.toStdString());
    // The file is loaded once, before the loop, so the label has to fit its long text anew under
    // each style.
    for (const QString& style : AvailableStyleNames()) {
        ApplyStyle(style);
        Settle();
        const std::string name = style.toStdString();
        // Read again for each style, after the style has been applied, because the sizes expected
        // below are derived from it.
        const double scale = window->LayoutScale();
        EXPECT_GE(scale, 1.0);
        const QWidget* client = window->centralWidget();
        // The design's proportions, and a size the user cannot change.
        EXPECT_EQ(client->width(), std::lround(TkorvaneF::kDesignWidth * scale)) << name;
        EXPECT_EQ(client->height(), std::lround(TkorvaneF::kDesignHeight * scale)) << name;
        // Equal minimum and maximum sizes are what makes a Qt window impossible to resize.
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << name;
        for (QWidget* w : client->findChildren<QWidget*>()) {
            // isHidden() is true only for widgets hidden themselves, unlike !isVisible(), which
            // would also skip children of a hidden parent. Separate windows are left out because
            // their geometry is in screen coordinates, not in those of the parent.
            if (w->isHidden() || w->isWindow())
                continue;
            const std::string what = name + " " + w->objectName().toStdString();
            // Inside its parent.
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << what;
            if (qobject_cast<QAbstractButton*>(w)) {
                // The size hint of a button includes the frame and padding of the current style,
                // so this is stricter than measuring its text alone.
                EXPECT_LE(w->sizeHint().width(), w->width()) << what;
                EXPECT_LE(w->sizeHint().height(), w->height()) << what;
            } else if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
                // Measures the text as displayed, after any shortening. Labels that show a picture
                // are excluded by the condition above.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << what;
            } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
                // Leaves 16 pixels beside the title: a title 100 pixels wide needs a box of at
                // least 116.
                EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width()) << what;
            }
        }
        auto* varLab = qobject_cast<QLabel*>(window->ControlWidget(Control::Var_lab));
        // Three views of one name: the label's own text is cut, while the tooltip and
        // ControlCaption still give all of it. Code that needs the file name must therefore not
        // read the label's text.
        EXPECT_NE(varLab->text(), QFileInfo(longName).fileName()) << name;
        EXPECT_EQ(varLab->toolTip(), QFileInfo(longName).fileName()) << name;
        EXPECT_EQ(window->ControlCaption(Control::Var_lab), QFileInfo(longName).fileName()) << name;
    }
}

TEST_F(MainWindow, ReportWindowIsShownClearedAndHidden)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    // The header alone has three lines, so more than three means that reading the variables wrote
    // to the report, although its window is still hidden.
    EXPECT_GT(ReportLines().size(), 3);
    Click(Control::ViewreportMenu);
    TzelLstF* report = window->zelLstF();
    EXPECT_TRUE(report->isVisible());
    Click(Control::ClearreportMenu);
    const QStringList lines = ReportLines();
    // Clearing brings back the three header lines rather than an empty report. The assertion also
    // guards the index 2 below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QString(74, QLatin1Char('-')));

    // Closing only hides it; it keeps its content and notes its place.
    report->close();
    Settle();
    EXPECT_FALSE(report->isVisible());
    // The same pointer as before, so closing did not destroy the window or make the program build
    // another.
    EXPECT_EQ(window->zelLstF(), report);
    // A new IniFile object reads the disk, so this shows that the place was saved and not merely
    // remembered.
    EXPECT_TRUE(IniFile(window->IniFileName()).ValueExists("WinPos", "zelLstF"));
    Click(Control::ViewreportMenu);
    EXPECT_TRUE(report->isVisible());
}

TEST_F(MainWindow, ReportLetsTheWindowBreatheEveryTwoHundredLines)
{
    TzelLstF* report = window->zelLstF();
    bool ran = false;
    // A timer of zero fires only when events are processed. Nothing in this test runs the event
    // loop, so the flag can change only if add() does so.
    QTimer::singleShot(0, window.get(), [&ran] { ran = true; });
    // Runs up to a line count instead of adding a fixed number, because the header lines already
    // in the report count as well.
    while (report->lineCount() < 199)
        report->add("line");
    EXPECT_FALSE(ran);
    report->add("line"); // the editor's 200th line
    ASSERT_EQ(report->lineCount(), 200);
    EXPECT_TRUE(ran);
}

TEST_F(MainWindow, HelpOpensAtTheWindowsContexts)
{
    Click(Control::Contents1);
    THelpF* help = FindHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->CurrentPage(), HelpPageForContext(kHelpContents));
    EXPECT_FALSE(help->Browser()->toPlainText().isEmpty());

    // The help window may have taken the activation, so the main window asks for it back and waits
    // before the key is sent.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    Settle();
    ASSERT_NE(FindHelpWindow(), nullptr);
    EXPECT_EQ(FindHelpWindow()->CurrentPage(), HelpPageForContext(kHelpMainWindow));

    Click(Control::ViewreportMenu);
    // The key goes straight to the report window. The page that opens must follow the window that
    // got the key, not the main window.
    QTest::keyClick(window->zelLstF(), Qt::Key_F1);
    Settle();
    EXPECT_EQ(FindHelpWindow()->CurrentPage(), HelpPageForContext(kHelpReport));
    EXPECT_FALSE(FindHelpWindow()->Browser()->toPlainText().isEmpty());
}

TEST_F(MainWindow, AboutBoxShowsTheProgramKeys)
{
    Click(Control::About1);
    TAboutF* about = window->findChild<TAboutF*>(QStringLiteral("AboutF"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->ProgNameLab()->text(), "Korvane");
    EXPECT_EQ(about->VersionLab()->text(), "Version: 1.25");
    EXPECT_EQ(about->CopyrightLab()->text(), "Copyright (c) 2021");
    // OK hides it; the next About shows the same box again.
    QTest::mouseClick(about->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(about->isVisible());
    Click(Control::About1);
    // Comparing pointers shows that the box is reused, not rebuilt.
    EXPECT_EQ(window->findChild<TAboutF*>(QStringLiteral("AboutF")), about);
    EXPECT_TRUE(about->isVisible());
    // Unlike the report window, the About box leaves no entry for its place in the settings.
    EXPECT_FALSE(IniFile(window->IniFileName()).ValueExists("WinPos", "AboutF"));
}

TEST_F(MainWindow, WebSiteOpensOnlyWebAddresses)
{
    Click(Control::Hollinwwwsite1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(kDefaultWebSite)));
    // Using the default address also stores it. The fallback here is empty, so a missing key would
    // not pass.
    EXPECT_EQ(IniFile(window->IniFileName()).ReadString("Prog", "WebSite", ""), kDefaultWebSite);

    // Written through the window's own settings object, which is the one the next click consults.
    window->iniFile().WriteString("Prog", "WebSite", "file:///etc/passwd");
    Click(Control::Hollinwwwsite1);
    // The count is still that of the first click: the second opened nothing and showed a message
    // box instead.
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("not an http or https address")));
}

TEST_F(MainWindow, ExitAndCloseButtonEndTheProgram)
{
    for (Control c : {Control::eXit1, Control::CloseBtn}) {
        Click(c);
        EXPECT_FALSE(window->isVisible()) << ControlName(c);
        // The window is destroyed and started again in each pass, because the second way of
        // closing needs a window that is still open. Visibility is checked before this, while the
        // pointer is valid.
        window.reset();
        Settle();
        Start();
    }
}

} // namespace
} // namespace korvane::test
