// The option dialogs as the main window runs them: dimensions, permutations,
// alpha and the variable selection.

#include "gui_test_support.h"

#include "ui/alphaform.h"
#include "ui/getdims.h"
#include "ui/zelvars.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace korvane::test {
namespace {

using Dialogs = MainWindowTest;

// What the count dialog showed when it opened, and whether OK with a value
// out of range kept it open.
struct CountDialogSeen {
    QString caption, label, entry;
    QString range;          // what the dialog says of its range as it opens
    QString afterTyping;    // ... after the bad value was typed
    QString refusal;        // ... after OK with the bad value
    QString typed;          // the entry after typing the bad value
    int maxLength = 0;
    bool keptOpenOnBadValue = false;
};

// Answers the next count dialog: first `bad` (which OK must refuse), then
// `good` with OK, or Cancel when `good` is empty.
void AnswerCountDialog(CountDialogSeen& seen, const QString& bad, const QString& good)
{
    WhenModal<TGetDimsF>([&seen, bad, good](TGetDimsF& d) {
        seen.caption = d.windowTitle();
        seen.label = d.EditLabel()->text();
        seen.entry = d.DimsEdit()->text();
        seen.maxLength = d.DimsEdit()->maxLength();
        seen.range = d.RangeLabel()->text();
        d.DimsEdit()->clear();
        QTest::keyClicks(d.DimsEdit(), bad);
        seen.typed = d.DimsEdit()->text();
        seen.afterTyping = d.RangeLabel()->text();
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
        seen.refusal = d.RangeLabel()->text();
        seen.keptOpenOnBadValue = d.isVisible();
        d.DimsEdit()->clear();
        if (good.isEmpty()) {
            QTest::mouseClick(d.CancelBtn(), Qt::LeftButton);
            return;
        }
        QTest::keyClicks(d.DimsEdit(), good);
        QTest::mouseClick(d.OKBtn(), Qt::LeftButton);
    });
}

TEST_F(Dialogs, DimensionsOfferOneToTheLimitAndStartAtTheCurrentValue)
{
    CountDialogSeen seen;
    AnswerCountDialog(seen, QStringLiteral("0"), QStringLiteral("5"));
    Click(Control::DimensionsMenu);
    EXPECT_EQ(seen.caption, "nDims (1 to 99)");
    EXPECT_EQ(seen.label, "Dimensions");
    EXPECT_EQ(seen.entry, "3"); // not chosen yet
    EXPECT_EQ(seen.maxLength, 3);
    EXPECT_EQ(seen.range, "From 1 to 99.");
    EXPECT_TRUE(seen.keptOpenOnBadValue);
    EXPECT_EQ(seen.refusal, "Enter a whole number from 1 to 99.");
    EXPECT_EQ(session().state().options.dimensions, 5);

    // Reopened: the value chosen, so that OK without typing changes nothing.
    AnswerCountDialog(seen, QStringLiteral("100"), QString());
    Click(Control::DimensionsMenu);
    EXPECT_EQ(seen.entry, "5");
    EXPECT_TRUE(seen.keptOpenOnBadValue);
    EXPECT_EQ(session().state().options.dimensions, 5);

    // Three variables, 70 landmarks, 67 specimens: at most three.
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    AnswerCountDialog(seen, QStringLiteral("4"), QStringLiteral("2"));
    Click(Control::DimensionsMenu);
    EXPECT_EQ(seen.caption, "nDims (1 to 3)");
    EXPECT_TRUE(seen.keptOpenOnBadValue);
    EXPECT_EQ(session().state().options.dimensions, 2);
    ExpectWindowMirrorsSession(*window, "after the dimensions");
}

// The dialog shows its range, and says so when a value is out of it: 0 with
// OK, or a fifth digit typed into the four-digit entry (20000 would
// otherwise become 2000 without a word).
TEST_F(Dialogs, PermutationsSayTheirRangeAndRefuseWhatIsOutsideIt)
{
    CountDialogSeen seen;
    AnswerCountDialog(seen, QStringLiteral("0"), QStringLiteral("1234"));
    Click(Control::PermutationsMenu);
    EXPECT_EQ(seen.caption, "nPerms (1 to 9999)");
    EXPECT_EQ(seen.label, "Permutations");
    EXPECT_EQ(seen.range, "From 1 to 9999.");
    EXPECT_EQ(seen.entry, "99");
    EXPECT_EQ(seen.maxLength, 4);
    EXPECT_TRUE(seen.keptOpenOnBadValue);
    EXPECT_EQ(seen.refusal, "Enter a whole number from 1 to 9999.");
    EXPECT_EQ(session().state().options.permutations, 1234);

    AnswerCountDialog(seen, QStringLiteral("20000"), QString());
    Click(Control::PermutationsMenu);
    EXPECT_EQ(seen.entry, "1234");
    EXPECT_EQ(seen.typed, "2000");
    EXPECT_EQ(seen.afterTyping, "At most 4 digits: enter a whole number from 1 to 9999.");
    EXPECT_EQ(session().state().options.permutations, 1234); // cancelled
}

TEST_F(Dialogs, AlphaDialogSetsAlphaAndTheUniformComponent)
{
    QCursor::setPos(QPoint(40, 50));
    Click(Control::AlphaOtherMenu);
    QPointer<TAlphaF> alpha = window->AlphaF();
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->isVisible());
    EXPECT_EQ(alpha->AlphaEdit()->text(), "0.000");
    EXPECT_EQ(alpha->pos(), QCursor::pos());
    // The check mark stays where the session has it until OK.
    EXPECT_FALSE(window->ControlAction(Control::AlphaOtherMenu)->isChecked());

    // Not a number: the plain error message, no beep, the dialog stays.
    alpha->AlphaEdit()->clear();
    QTest::keyClicks(alpha->AlphaEdit(), QStringLiteral("-"));
    QTest::mouseClick(alpha->OKBtn(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, ApplicationTitle());
    EXPECT_EQ(boxes.boxes[0].text, "Invalid value for alpha");
    EXPECT_EQ(boxes.beeps, 0);
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->isVisible());
    EXPECT_EQ(session().state().options.alpha, 0.0);

    // Backspace works; 1 clears and disables "Include uniform".
    QTest::keyClick(alpha->AlphaEdit(), Qt::Key_Backspace);
    QTest::keyClicks(alpha->AlphaEdit(), QStringLiteral("1"));
    EXPECT_EQ(alpha->AlphaEdit()->text(), "1");
    QTest::mouseClick(alpha->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(alpha); // closed and freed
    EXPECT_EQ(session().state().options.alpha, 1.0);
    EXPECT_TRUE(Reported(QStringLiteral("--- Alpha set to =  1.00000 ---")));
    EXPECT_TRUE(Reported(QStringLiteral("Uniform component cannot be included when alpha<>0.")));
    EXPECT_TRUE(window->ControlAction(Control::AlphaOtherMenu)->isChecked());
    EXPECT_FALSE(window->ControlAction(Control::AlphaZeroMenu)->isChecked());
    EXPECT_FALSE(window->ControlAction(Control::IncludeUniformMenu)->isChecked());
    EXPECT_FALSE(window->ControlAction(Control::IncludeUniformMenu)->isEnabled());
    ExpectWindowMirrorsSession(*window, "alpha 1");

    // Alpha=0 brings "Include uniform" back (not ticked).
    Click(Control::AlphaZeroMenu);
    EXPECT_EQ(session().state().options.alpha, 0.0);
    EXPECT_TRUE(window->ControlAction(Control::AlphaZeroMenu)->isChecked());
    EXPECT_TRUE(window->ControlAction(Control::IncludeUniformMenu)->isEnabled());
    ExpectWindowMirrorsSession(*window, "alpha 0");
}

TEST_F(Dialogs, AlphaOutsideItsRangeKeepsTheDialogOpen)
{
    Click(Control::AlphaOtherMenu);
    QPointer<TAlphaF> alpha = window->AlphaF();
    ASSERT_TRUE(alpha);
    for (const char* text : {"11", "-10.5", "99999"}) {
        boxes.boxes.clear();
        alpha->AlphaEdit()->clear();
        QTest::keyClicks(alpha->AlphaEdit(), QString::fromLatin1(text));
        QTest::mouseClick(alpha->OKBtn(), Qt::LeftButton);
        Settle();
        ASSERT_EQ(boxes.boxes.size(), 1u) << text;
        EXPECT_EQ(boxes.boxes[0].text, "Alpha must lie between -10 and 10.");
        ASSERT_TRUE(alpha) << text;
        EXPECT_TRUE(alpha->isVisible());
        EXPECT_EQ(session().state().options.alpha, 0.0);
    }
    alpha->AlphaEdit()->clear();
    QTest::keyClicks(alpha->AlphaEdit(), QStringLiteral("-10"));
    QTest::mouseClick(alpha->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(alpha);
    EXPECT_EQ(session().state().options.alpha, -10.0);
}

TEST_F(Dialogs, AlphaEntryFollowsTheDecimalCharacter)
{
    Click(Control::DecimalMenuComma);
    Click(Control::AlphaOtherMenu);
    QPointer<TAlphaF> alpha = window->AlphaF();
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->AlphaEdit()->text(), "0,000");
    alpha->AlphaEdit()->clear();
    QTest::keyClicks(alpha->AlphaEdit(), QStringLiteral("-0,25"));
    EXPECT_EQ(alpha->AlphaEdit()->text(), "-0,25");
    QTest::mouseClick(alpha->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(session().state().options.alpha, -0.25);

    // A magnitude below 1e-6 is zero and leaves the uniform component free.
    Click(Control::AlphaOtherMenu);
    alpha = window->AlphaF();
    ASSERT_TRUE(alpha);
    alpha->AlphaEdit()->clear();
    QTest::keyClicks(alpha->AlphaEdit(), QStringLiteral("0,0000001"));
    QTest::mouseClick(alpha->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(session().state().options.alpha, 0.0);
    EXPECT_TRUE(Reported(QStringLiteral("--- Alpha set to =  0,00000 ---")));
    EXPECT_TRUE(window->ControlAction(Control::IncludeUniformMenu)->isEnabled());
}

TEST_F(Dialogs, SelectionDialogChoosesTheVariables)
{
    EXPECT_FALSE(window->ControlAction(Control::SelectVarsMenu)->isEnabled());
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    Click(Control::SelectVarsMenu);
    QPointer<TzelVarsF> vars = window->zelVarsF();
    ASSERT_TRUE(vars);
    EXPECT_TRUE(vars->isVisible());
    QListWidget* list = vars->IndepVarsList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "lnCS");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(list->item(i)->isSelected()) << i;

    list->item(1)->setSelected(false);
    QTest::mouseClick(vars->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(vars);
    EXPECT_TRUE(Reported(QStringLiteral("Selected indep. vars.:")));
    EXPECT_TRUE(Reported(QStringLiteral("lnCS,Papio")));
    EXPECT_EQ(session().state().Variables->nCols(), 2);

    // Reopened, it shows the selection in force; an empty one is refused.
    Click(Control::SelectVarsMenu);
    vars = window->zelVarsF();
    ASSERT_TRUE(vars);
    list = vars->IndepVarsList();
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_TRUE(list->item(2)->isSelected());
    list->clearSelection();
    QTest::mouseClick(vars->OKBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(vars);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Must select at least one\nvariable.");
    EXPECT_TRUE(Reported(QStringLiteral("No indep. vars. landmarks selected!")));
    EXPECT_EQ(session().state().Variables->nCols(), 2);
    ExpectWindowMirrorsSession(*window, "after the selection");
}

TEST_F(Dialogs, CancelClosesTheSmallDialogsWithoutChanges)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    Click(Control::SelectVarsMenu);
    QPointer<TzelVarsF> vars = window->zelVarsF();
    ASSERT_TRUE(vars);
    vars->IndepVarsList()->item(0)->setSelected(false);
    QTest::mouseClick(vars->CancelBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(vars);
    EXPECT_EQ(session().state().Variables->nCols(), 3);

    Click(Control::AlphaOtherMenu);
    QPointer<TAlphaF> alpha = window->AlphaF();
    ASSERT_TRUE(alpha);
    QTest::keyClicks(alpha->AlphaEdit(), QStringLiteral("7"));
    QTest::mouseClick(alpha->CancelBtn(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(alpha);
    EXPECT_EQ(session().state().options.alpha, 0.0);
}

} // namespace
} // namespace korvane::test
