// Closing the program never loses the report: a report with lines or edits
// not saved since it was last saved, opened or cleared makes closing ask
// "Save the report before closing?"; closing during a computation says that
// the program will close when it ends (see also busy_test.cpp).

#include "gui_test_support.h"

#include "report/reportdialogs.h"

#include <QFile>
#include <QTextCursor>

namespace korvane::test {
namespace {

class Closing : public MainWindowTest {
protected:
    // The report window's save dialog answers `saveName` (empty: cancelled).
    void AnswerReportSaveWith(const QString& name)
    {
        saveName = name;
        ReportDialogs dialogs;
        dialogs.saveFileName = [this](QWidget*, const QString& filter, const QString&) {
            saveFilters << filter;
            return saveName;
        };
        window->zelLstF()->setDialogs(dialogs);
    }
    void LoadSomething() { ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt")); }

    QString saveName;
    QStringList saveFilters;
};

TEST_F(Closing, NothingNewInTheReportClosesWithoutAsking)
{
    // The header alone, then a report cleared after work: nothing to lose.
    Click(Control::CloseBtn);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(saveReportQuestions, 0);

    window.reset();
    Settle();
    Start();
    LoadSomething();
    Click(Control::ClearreportMenu);
    Click(Control::eXit1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(saveReportQuestions, 0);
}

TEST_F(Closing, CancelKeepsTheProgramOpenAndDiscardCloses)
{
    LoadSomething();
    saveReportAnswer = SaveReportAnswer::Cancel;
    Click(Control::CloseBtn);
    EXPECT_EQ(saveReportQuestions, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(session().state().Variables, nullptr) << "nothing was shut down";
    EXPECT_TRUE(Reported(QStringLiteral("There are 67 specimens and 3 variables.")));

    saveReportAnswer = SaveReportAnswer::Discard;
    Click(Control::eXit1);
    EXPECT_EQ(saveReportQuestions, 2);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Closing, SaveWritesTheRichTextReportBeforeClosing)
{
    LoadSomething();
    saveReportAnswer = SaveReportAnswer::Save;

    // The save dialog cancelled: nothing written, the program stays.
    AnswerReportSaveWith(QString());
    Click(Control::CloseBtn);
    EXPECT_EQ(saveReportQuestions, 1);
    EXPECT_EQ(saveFilters, QStringList{QStringLiteral("RT files (*.rtf)")});
    EXPECT_TRUE(window->isVisible());

    // A file that cannot be written: the error is shown, the program stays.
    AnswerReportSaveWith(workDir.filePath(QStringLiteral("no/such/folder/report.rtf")));
    Click(Control::CloseBtn);
    EXPECT_EQ(saveReportQuestions, 2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(window->isVisible());

    // Written: the program closes, and the file holds the report.
    const QString path = workDir.filePath(QStringLiteral("report"));
    AnswerReportSaveWith(path);
    Click(Control::CloseBtn);
    EXPECT_EQ(saveReportQuestions, 3);
    EXPECT_FALSE(window->isVisible());
    QFile saved(path + QStringLiteral(".rtf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("There are 67 specimens and 3 variables."));
}

TEST_F(Closing, EditsMadeAfterSavingAreAskedAbout)
{
    LoadSomething();
    const QString path = workDir.filePath(QStringLiteral("saved.rtf"));
    AnswerReportSaveWith(path);
    window->zelLstF()->SaveRtMenu->trigger();
    ASSERT_TRUE(QFile::exists(path));
    Click(Control::CloseBtn);
    EXPECT_EQ(saveReportQuestions, 0) << "saved just now";
    ASSERT_FALSE(window->isVisible());

    // The user's own edit after the save.
    window.reset();
    Settle();
    Start();
    LoadSomething();
    AnswerReportSaveWith(path);
    window->zelLstF()->SaveRtMenu->trigger();
    QTextCursor cursor(window->zelLstF()->Editor()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" my note"));
    saveReportAnswer = SaveReportAnswer::Cancel;
    Click(Control::CloseBtn);
    EXPECT_EQ(saveReportQuestions, 1);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace korvane::test
