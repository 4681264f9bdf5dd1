#include "model/numfmt.h"
#include "ui/alphaform.h"
#include "ui/getdims.h"
#include "ui/zelvars.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace korvane {
namespace {

using test::App;
using test::Settle;
using test::TempIni;

TEST(AlphaF, HasItsCaptionHintsAndStaysOnTop)
{
    App();
    // The dialog frees itself when closed, so QPointer is used: it turns null on destruction where
    // a plain pointer would dangle.
    QPointer<TAlphaF> alpha = new TAlphaF(nullptr);
    EXPECT_EQ(alpha->objectName(), "AlphaF");
    EXPECT_EQ(alpha->windowTitle(), "Alpha");
    EXPECT_TRUE(alpha->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(alpha->isModal());
    EXPECT_EQ(alpha->AlphaEdit()->toolTip(), "Enter value for alpha");
    EXPECT_NE(alpha->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(alpha->findChild<QLabel*>()->text(), "alpha:");
    alpha->close();
    Settle();
}

TEST(AlphaF, EntryTakesMinusDigitsAndTheDecimalCharacterInEffect)
{
    App();
    struct Case {
        char decimal;
        const char* typed;
        const char* kept;
    };
    // The filter judges single characters and not the form of the number. With a period in effect
    // "a2b.c5 e+" keeps 2, the period and 5, giving "2.5". With a comma in effect "1e-3" loses
    // just the e and becomes "1-3", although that is no number.
    const Case cases[] = {
        {'.', "-1.5", "-1.5"},
        {'.', "1,5", "15"},
        {'.', "a2b.c5 e+", "2.5"},
        {',', "-0,75", "-0,75"},
        {',', "0.75", "075"},
        {',', "1e-3", "1-3"},
    };
    for (const Case& c : cases) {
        DecimalCharScope scope(c.decimal);
        QPointer<TAlphaF> alpha = new TAlphaF(nullptr);
        alpha->show();
        QLineEdit* edit = alpha->AlphaEdit();
        // Clearing first makes the result depend on the typed keys alone, whatever text the dialog
        // starts with.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept)) << c.decimal << " " << c.typed;
        alpha->close();
        Settle();
    }
}

TEST(AlphaF, EditingKeysStillWork)
{
    App();
    DecimalCharScope scope(',');
    QPointer<TAlphaF> alpha = new TAlphaF(nullptr);
    alpha->show();
    QLineEdit* edit = alpha->AlphaEdit();
    // The text goes from "12,5" to "12," by Backspace, then to "2," by Home and Delete. End and
    // Left put the caret before the comma, so the 7 gives "27,". A key filter that swallowed
    // control keys would break this chain.
    QTest::keyClicks(edit, "12,5");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "12,");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "2,");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "27,");
    // Select all makes the next key replace "27," as a whole, so the minus lands at the start of
    // an empty entry.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "-3");
    EXPECT_EQ(edit->text(), "-3");
    alpha->close();
    Settle();
}

TEST(AlphaF, AFormerDecimalCharacterInTheEntryDoesNotBlockEditing)
{
    App();
    QPointer<TAlphaF> alpha = new TAlphaF(nullptr);
    {
        // The text is entered while the period is in effect. When this scope ends and the comma
        // takes over, the entry still holds "0.250", with a character that typing would now
        // refuse.
        DecimalCharScope period('.');
        alpha->SetAlphaText("0.250");
    }
    DecimalCharScope comma(',');
    alpha->show();
    QLineEdit* edit = alpha->AlphaEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "0.25");
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->text(), "0.25"); // no second period
    // Home and Right put the caret behind the 0, and Delete removes the old period, leaving "025".
    // The comma then goes in at the caret and gives "0,25".
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, ",");
    EXPECT_EQ(edit->text(), "0,25");
    alpha->close();
    Settle();
}

TEST(AlphaF, OkClosesOnlyWhenTheHandlerAcceptsAndSavesThePlacement)
{
    App();
    TempIni t;
    QPointer<TAlphaF> alpha = new TAlphaF(&t.ini());
    std::vector<std::string> offered;
    bool accept = false;
    // The return value decides whether the dialog closes. The lambda holds references to offered
    // and accept, so changing accept between the clicks changes the answer without setting a new
    // handler.
    alpha->SetOkHandler([&](const std::string& text) {
        offered.push_back(text);
        return accept;
    });
    alpha->SetAlphaText("0.000");
    alpha->show();
    Settle();
    alpha->OKBtn()->click();
    Settle();
    // A refused OK must leave the dialog alive. ASSERT is needed here because the following lines
    // dereference the pointer.
    ASSERT_FALSE(alpha.isNull());
    EXPECT_TRUE(alpha->isVisible());
    accept = true;
    alpha->AlphaEdit()->setText("1.5");
    alpha->OKBtn()->click();
    Settle();
    EXPECT_EQ(offered, (std::vector<std::string>{"0.000", "1.5"}));
    EXPECT_TRUE(alpha.isNull()); // closed and freed
    EXPECT_TRUE(t.ini().ValueExists("WinPos", "AlphaF"));

    // Cancel takes the other way out: its handler runs once, has no say in the closing, and the
    // dialog is freed just the same.
    QPointer<TAlphaF> again = new TAlphaF(&t.ini());
    int cancelled = 0;
    again->SetCancelHandler([&] { ++cancelled; });
    again->show();
    again->CancelBtn()->click();
    Settle();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(again.isNull());
}

TEST(GetDimsF, EntryTakesDigitsUpToTheLengthTheCallerSets)
{
    App();
    struct Case {
        int maxLength;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {3, "12", "12"}, {3, "1a2.3-", "123"}, {3, "12345", "123"}, {4, "9999", "9999"}, {4, "99999", "9999"},
    };
    for (const Case& c : cases) {
        TGetDimsF dims;
        // The arguments are the window title, the label of the entry, the initial text, the
        // greatest number of characters and the upper bound of the number.
        dims.SetUp("nPerms (1 to 9999)", "Permutations", "", c.maxLength, 9999);
        dims.show();
        QTest::keyClicks(dims.DimsEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(dims.DimsEdit()->text(), QString::fromLatin1(c.kept)) << c.typed;
        // A digit that did not fit is not dropped without a word.
        const bool overflow = std::strlen(c.typed) > std::strlen(c.kept) && std::string(c.typed).find_first_not_of(
                                                                                "0123456789") == std::string::npos;
        EXPECT_EQ(dims.RangeLabel()->text(),
                  overflow ? QStringLiteral("At most %1 digits: enter a whole number from 1 to 9999.").arg(c.maxLength)
                           : QStringLiteral("From 1 to 9999."))
            << c.typed;
    }
    // A pasted text with a character of another kind is refused whole.
    TGetDimsF dims;
    dims.SetUp("nDims (1 to 5)", "Dimensions", "", 3, 5);
    // insert passes the whole string to the entry at once, unlike key clicks, which are filtered
    // one by one. "42" is then taken although the bound is 5: the entry checks characters and
    // length, and the range is left to OK.
    dims.DimsEdit()->insert("4x");
    EXPECT_EQ(dims.DimsEdit()->text(), "");
    dims.DimsEdit()->insert("42");
    EXPECT_EQ(dims.DimsEdit()->text(), "42");
}

TEST(GetDimsF, OkClosesOnlyForANumberFromOneToNmax)
{
    App();
    struct Case {
        const char* text;
        bool closes;
    };
    // "100" fits the three characters allowed but exceeds 5, so it reaches the range check on OK.
    // "1" and "5" are the two ends of the accepted range.
    const Case cases[] = {{"", false}, {"0", false}, {"1", true}, {"5", true}, {"6", false}, {"100", false}};
    for (const Case& c : cases) {
        TGetDimsF dims;
        dims.SetUp("nDims (1 to 5)", "Dimensions", "3", 3, 5);
        EXPECT_EQ(dims.windowTitle(), "nDims (1 to 5)");
        EXPECT_EQ(dims.EditLabel()->text(), "Dimensions");
        EXPECT_EQ(dims.DimsEdit()->toolTip(), "Enter number of dimensions");
        dims.show();
        EXPECT_EQ(dims.RangeLabel()->text(), "From 1 to 5.");
        dims.DimsEdit()->setText(QString::fromLatin1(c.text));
        dims.OKBtn()->click();
        EXPECT_EQ(dims.isVisible(), !c.closes) << c.text;
        EXPECT_EQ(dims.RangeLabel()->text(), c.closes ? "From 1 to 5." : "Enter a whole number from 1 to 5.")
            << c.text;
        // n is compared for accepted input alone, as a refused OK leaves the dialog open with no
        // result to read.
        if (c.closes) {
            EXPECT_EQ(dims.result(), QDialog::Accepted);
            EXPECT_EQ(dims.n, std::stoi(c.text));
        }
    }
}

TEST(GetDimsF, OkWithoutTypingKeepsTheInitialValueAndCancelSetsDone)
{
    App();
    TGetDimsF dims;
    dims.SetUp("nPerms (1 to 9999)", "Permutations", "99", 4, 9999);
    EXPECT_EQ(dims.DimsEdit()->maxLength(), 4);
    dims.show();
    dims.OKBtn()->click();
    EXPECT_EQ(dims.n, 99);
    EXPECT_FALSE(dims.done);

    TGetDimsF other;
    other.SetUp("nDims (1 to 3)", "Dimensions", "2", 3, 3);
    other.show();
    other.CancelBtn()->click();
    // After Cancel, done is true and the result is Rejected. After the OK above, done stays false,
    // so a caller can tell the two apart by either value.
    EXPECT_TRUE(other.done);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_FALSE(other.isVisible());
}

TEST(zelVarsF, ShowsTheVariablesWithTheSelectionAndHandsBackTheChoice)
{
    App();
    TempIni t;
    QPointer<TzelVarsF> vars = new TzelVarsF(&t.ini());
    EXPECT_EQ(vars->objectName(), "zelVarsF");
    EXPECT_TRUE(vars->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(vars->isModal());
    EXPECT_EQ(vars->IndepVarsList()->toolTip(), "Select variables to be used");
    EXPECT_EQ(vars->OKBtn()->toolTip(), "Accept changes and close");
    EXPECT_EQ(vars->CancelBtn()->toolTip(), "Cancel changes");

    // The predicate is asked with variable numbers counted from 1, so 2 and 4 select "width" and
    // "age". SelectedNumbers uses the same counting.
    vars->SetVariables({"length", "width", "mass", "age"}, [](int n) { return n == 2 || n == 4; });
    ASSERT_EQ(vars->IndepVarsList()->count(), 4);
    EXPECT_EQ(vars->SelectedNumbers(), (std::vector<int>{2, 4}));
    vars->show();
    Settle();

    // A click toggles one variable.
    QListWidget* list = vars->IndepVarsList();
    // List rows count from 0, so item(0) is variable 1 and item(3) is variable 4. Starting from
    // {2, 4}, the first click adds 1 and the second removes 4, which leaves {1, 2}. The list has
    // to be shown and settled first, since the clicks aim at the laid-out item rectangles.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    std::vector<int> chosen;
    vars->SetOkHandler([&](const std::vector<int>& n) { chosen = n; });
    vars->OKBtn()->click();
    Settle();
    EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(vars.isNull());
    EXPECT_TRUE(t.ini().ValueExists("WinPos", "zelVarsF"));

    // An empty choice is handed over as well, and the dialog closes.
    QPointer<TzelVarsF> empty = new TzelVarsF(&t.ini());
    empty->SetVariables({"a", "b"}, [](int) { return false; });
    bool called = false;
    // Setting the flag from n.empty() checks two things at once: that the handler ran and that it
    // was given no numbers.
    empty->SetOkHandler([&](const std::vector<int>& n) { called = n.empty(); });
    empty->show();
    empty->OKBtn()->click();
    Settle();
    EXPECT_TRUE(called);
    EXPECT_TRUE(empty.isNull());
}

} // namespace
} // namespace korvane
