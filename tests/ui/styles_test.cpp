/*
 * Tests the switching of the application's look, from the style functions up to the dialog that
 * previews them. The active style is a single state of the whole process, seen through its name,
 * the application palette and the style sheet, so the tests compare those before and after each
 * step. Preview applies a style at once, Cancel or closing puts the earlier one back, and OK keeps
 * the new one and stores its name. Each test starts from a style it sets itself or sets one before
 * checking, and the fixture resets the style at the end.
 */
#include "ui/styles.h"
#include "ui/stylesdialog.h"
#include "ui_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::App;
using test::TempIni;

QColor WindowColour() { return QApplication::palette().color(QPalette::Window); }

// Every test leaves the default style active.
class Styles : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // The style outlives a test, so without this reset the outcome of a later test could depend on
    // the order in which they run.
    void TearDown() override { ApplyStyle(kDefaultStyleName); }
};

TEST_F(Styles, OffersOurOwnSetSortedWithTheSystemLook)
{
    const QStringList names = AvailableStyleNames();
    EXPECT_EQ(names, (QStringList{"Carbon Dark", "Iceberg Classico", "Sand", "System"}));
}

TEST_F(Styles, ApplyingAStyleChangesTheWholeApplication)
{
    // The window is shown before the style changes, to prove that existing windows take on the new
    // palette and not just those created later.
    QWidget w;
    w.show();
    ASSERT_TRUE(ApplyStyle("Carbon Dark"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ActiveStyleName(), "Carbon Dark");
    const QColor dark = WindowColour();
    // Lightness runs from 0 to 255. The wide limits, below 80 for dark and above 180 for light,
    // let the exact colours be tuned without breaking the test.
    EXPECT_LT(dark.lightness(), 80);
    EXPECT_EQ(w.palette().color(QPalette::Window), dark);

    ASSERT_TRUE(ApplyStyle("iceberg classico")); // any case
    EXPECT_EQ(ActiveStyleName(), "Iceberg Classico");
    const QColor iceberg = WindowColour();
    EXPECT_GT(iceberg.lightness(), 180);
    EXPECT_GT(iceberg.blue(), iceberg.red()); // cool
    EXPECT_FALSE(qApp->styleSheet().isEmpty());

    ASSERT_TRUE(ApplyStyle("Sand"));
    EXPECT_GT(WindowColour().red(), WindowColour().blue()); // warm

    ASSERT_TRUE(ApplyStyle("System"));
    EXPECT_EQ(ActiveStyleName(), "System");
    // Iceberg Classico set a style sheet, so going to System has to clear it as well as the
    // palette. A leftover sheet would keep parts of the former look.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(WindowColour(), QApplication::style()->standardPalette().color(QPalette::Window));
}

TEST_F(Styles, AnUnknownNameChangesNothing)
{
    ASSERT_TRUE(ApplyStyle("Sand"));
    const QColor sand = WindowColour();
    // The return value is the sole sign of failure here: name and palette both stay as Sand left
    // them.
    EXPECT_FALSE(ApplyStyle("Windows Vista"));
    EXPECT_EQ(ActiveStyleName(), "Sand");
    EXPECT_EQ(WindowColour(), sand);
}

TEST_F(Styles, StartUpAppliesTheStoredNameAndFallsBackToIceberg)
{
    struct Case {
        const char* stored; // nullptr: no key
        const char* applied;
    };
    // "Aqua Graphite" is not among the offered names, so it takes the same fallback as a missing
    // key. A null stored pointer means that nothing is written to the file.
    for (const Case& c : {Case{"Carbon Dark", "Carbon Dark"}, Case{"Sand", "Sand"}, Case{"Aqua Graphite", "Iceberg Classico"},
                          Case{"", "Iceberg Classico"}, Case{nullptr, "Iceberg Classico"}}) {
        TempIni t;
        if (c.stored)
            t.ini().WriteString("Style", "Name", c.stored);
        // No case expects System, so a start-up call that did nothing would be caught in every
        // round.
        ApplyStyle("System");
        EXPECT_EQ(ApplyStoredStyle(t.ini()), c.applied) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(ActiveStyleName(), c.applied);
    }
}

TEST_F(Styles, DialogShowsTheActiveStyleInASortedList)
{
    ApplyStyle("Sand");
    QWidget main;
    TAvailableStylesF dialog(&main, nullptr);
    EXPECT_EQ(dialog.objectName(), "AvailableStylesF");
    EXPECT_EQ(dialog.windowTitle(), "Window styles");
    EXPECT_TRUE(dialog.CurrentStyleEdit()->isReadOnly());
    EXPECT_EQ(dialog.CurrentStyleEdit()->text(), "Sand");
    EXPECT_EQ(dialog.AvailableStylesCombo()->currentText(), "Sand");
    QStringList items;
    for (int i = 0; i < dialog.AvailableStylesCombo()->count(); ++i)
        items << dialog.AvailableStylesCombo()->itemText(i);
    EXPECT_EQ(items, AvailableStyleNames());
    EXPECT_EQ(dialog.PreviewBtn()->toolTip(), "Preview style");
    EXPECT_EQ(dialog.CancelBtn()->toolTip(), "Restore original style");
}

TEST_F(Styles, PreviewThenCancelRestoresTheOriginalStyle)
{
    ApplyStyle("Sand");
    const QColor sand = WindowColour();
    TempIni t;
    QWidget main;
    TAvailableStylesF dialog(&main, &t.ini());
    dialog.AvailableStylesCombo()->setCurrentText("Carbon Dark");
    dialog.PreviewBtn()->click();
    EXPECT_EQ(ActiveStyleName(), "Carbon Dark");
    // While a preview is active the main window is locked but the dialog stays usable. If it were
    // disabled too, neither OK nor Cancel could end the preview.
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(dialog.isEnabled());

    dialog.CancelBtn()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(ActiveStyleName(), "Sand");
    EXPECT_EQ(WindowColour(), sand);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(t.ini().ValueExists("Style", "Name")); // the command writes it, see below
    // StoreActiveStyle writes the style in effect at the moment of the call. Cancel has already
    // gone back to Sand, so the previewed Carbon Dark does not reach the file.
    StoreActiveStyle(t.ini());
    EXPECT_EQ(t.ini().ReadString("Style", "Name", ""), "Sand");
}

TEST_F(Styles, PreviewThenOkKeepsAndStoresTheChosenStyle)
{
    ApplyStyle("Iceberg Classico");
    TempIni t;
    QWidget main;
    TAvailableStylesF dialog(&main, &t.ini());
    dialog.AvailableStylesCombo()->setCurrentText("Carbon Dark");
    dialog.PreviewBtn()->click();
    // Unlike Cancel, OK writes the name to the settings by itself, with no call to
    // StoreActiveStyle.
    dialog.OKBtn()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ActiveStyleName(), "Carbon Dark");
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(t.ini().ReadString("Style", "Name", ""), "Carbon Dark");

    // The next start applies it.
    ApplyStyle("System");
    // System was applied in between, so Carbon Dark can come back only from the stored name and
    // not from the style still being active.
    EXPECT_EQ(ApplyStoredStyle(t.ini()), "Carbon Dark");
}

TEST_F(Styles, TheCloseBoxActsAsCancel)
{
    ApplyStyle("Iceberg Classico");
    QWidget main;
    TAvailableStylesF dialog(&main, nullptr);
    dialog.show();
    dialog.AvailableStylesCombo()->setCurrentText("Sand");
    dialog.PreviewBtn()->click();
    // No button is pressed here. Closing after a preview still has to restore the style and enable
    // the main window again, or the main window would stay locked.
    dialog.close();
    EXPECT_EQ(ActiveStyleName(), "Iceberg Classico");
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(Styles, TheCommandStoresTheActiveStyleWhateverTheAnswer)
{
    ApplyStyle("Sand");
    TempIni t;
    QWidget main;
    // The modal dialog is answered from inside its own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TAvailableStylesF*>(QApplication::activeModalWidget());
        // Inside a lambda ASSERT leaves the lambda alone, which is enough to avoid using a null
        // pointer below.
        ASSERT_NE(dialog, nullptr);
        dialog->AvailableStylesCombo()->setCurrentText("Carbon Dark");
        dialog->PreviewBtn()->click();
        dialog->CancelBtn()->click();
    });
    EXPECT_EQ(RunStylesDialog(&main, t.ini()), QDialog::Rejected);
    EXPECT_EQ(t.ini().ReadString("Style", "Name", ""), "Sand");
}

} // namespace
} // namespace korvane
