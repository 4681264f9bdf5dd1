// The program's dialog filters in Qt's form, and the save dialog's default
// extension following the chosen file type.

#include "gui/filedialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Filters are a flat list of caption|patterns pairs, with semicolons between the patterns of one
// pair. kData and kF3 already show their pattern inside the caption; kF1 and kF2 do not, so the
// two kinds exercise both ways of building Qt's form.
const char* const kData = "ZEL files (*.ZEL)|*.ZEL|QMT files (*.QMT)|*.QMT";
const char* const kF1 = "Data files|*.ZEL;*.QMT";
const char* const kF2 = "Data files|*.ZEL;*.QMT|Matlab files|*.M";
const char* const kF3 = "QMT files (*.QMT)|*.QMT|MATLAB files (*.M)|*.M|CSV files (*.CSV)|*.CSV";

TEST(FileDialogs, FiltersInQtsForm)
{
    struct Case {
        const char* filter;
        QStringList expected;
    };
    // A caption that already ends in its pattern passes unchanged, while a bare one gets the
    // patterns appended, separated by spaces: "Data files" with *.ZEL;*.QMT becomes "Data files
    // (*.ZEL *.QMT)". An empty filter gives an empty list, not a list with one empty entry.
    const Case cases[] = {
        {kData, {"ZEL files (*.ZEL)", "QMT files (*.QMT)"}},
        {kF1, {"Data files (*.ZEL *.QMT)"}},
        {kF2, {"Data files (*.ZEL *.QMT)", "Matlab files (*.M)"}},
        {kF3, {"QMT files (*.QMT)", "MATLAB files (*.M)", "CSV files (*.CSV)"}},
        {"QMT files (*.QMT)|*.QMT", {"QMT files (*.QMT)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
    // The index counts pairs from 1, so the second pair of kF3 gives 2 and 0 is left to mean no
    // match.
    EXPECT_EQ(QtNameFilterIndex(kF3, QStringLiteral("MATLAB files (*.M)")), 2);
    EXPECT_EQ(QtNameFilterIndex(kF3, QStringLiteral("Text (*.txt)")), 0);
}

TEST(FileDialogs, SaveDialogAsTheCommandDescribesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileRequest request{"Save weight matrix", kF3, "QMT", dir.path().toStdString()};
    auto dialog = MakeSaveDialog(nullptr, request);
    EXPECT_EQ(dialog->windowTitle(), "Save weight matrix");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->nameFilters(), QtNameFilters(kF3));
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    // Until a file type is picked, the extension comes from the request.
    EXPECT_EQ(dialog->defaultSuffix(), "QMT");

    // The user picks another file type: a name without extension gets its own.
    emit dialog->filterSelected(QStringLiteral("MATLAB files (*.M)"));
    EXPECT_EQ(dialog->defaultSuffix(), "M");
    emit dialog->filterSelected(QStringLiteral("CSV files (*.CSV)"));
    EXPECT_EQ(dialog->defaultSuffix(), "CSV");
    // An unknown filter leaves the extension as the last valid choice set it, here CSV, and does
    // not fall back to the request's QMT.
    FollowChosenFilter(*dialog, kF3, QStringLiteral("not one of them"));
    EXPECT_EQ(dialog->defaultSuffix(), "CSV");
}

TEST(FileDialogs, OpenDialogTakesAnExistingFile)
{
    const FileRequest request{"Link file 1", "QMT files (*.QMT)|*.QMT", "QMT", ""};
    auto dialog = MakeOpenDialog(nullptr, request);
    EXPECT_EQ(dialog->windowTitle(), "Link file 1");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"QMT files (*.QMT)"});
    EXPECT_EQ(dialog->defaultSuffix(), "QMT");
}

// Answers the next message box with `button` and keeps its text.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text, int* boxes)
{
    // The timer fires inside the message box's own event loop, so this must be called before the
    // step that opens the box. While no box is modal it arms itself again. The pointers are copied
    // into the lambda, so their targets must outlive the wait.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            AnswerNextBox(button, text, boxes);
            return;
        }
        ++*boxes;
        *text = box->text();
        // The text is taken before this click, which ends the box. The button has to be one the
        // box offers, since button() returns null for others.
        box->button(button)->click();
    });
}

TEST(FileDialogs, SavingOntoALoadedInputAsksWhetherToReplaceTheInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string data = (dir.path() + "/shapes.zel").toStdString();
    // The file must exist for saving onto it to count as an overwrite; empty content is enough.
    QFile(QString::fromStdString(data)).open(QIODevice::WriteOnly);
    const std::string link = (dir.path() + "/link.zel").toStdString();
    std::filesystem::create_symlink(data, link);
    const std::vector<LoadedInput> inputs = {{data, "data file"}};
    EXPECT_FALSE(InputNamed((dir.path() + "/other.zel").toStdString(), inputs));
    ASSERT_TRUE(InputNamed(link, inputs)); // the same file by another name
    EXPECT_EQ(ReplaceInputQuestion(data, inputs[0]), QString::fromStdString(data + " is the data file of this analysis; replace it?"));

    const FileRequest request{"Save consensus", kData, "ZEL", dir.path().toStdString()};
    for (auto [answer, accepted] : {std::pair{QMessageBox::No, false}, {QMessageBox::Yes, true}}) {
        auto dialog = MakeSaveDialog(nullptr, request, inputs);
        dialog->selectFile(QString::fromStdString(data));
        QString text;
        int boxes = 0;
        // Armed first because accept() below does not return until the question is answered.
        AnswerNextBox(answer, &text, &boxes);
        // open() shows the dialog without blocking, which lets the test press Save itself.
        dialog->open();
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still
        // reaches the file dialog's version.
        static_cast<QDialog*>(dialog.get())->accept(); // the Save button
        EXPECT_EQ(boxes, 1) << "one question, in place of the usual one";
        EXPECT_EQ(text, ReplaceInputQuestion(data, inputs[0]));
        // After No the dialog has not been accepted, so the user can choose another name.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, accepted);
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite)) << "other files keep the usual question";
    }
}

} // namespace
} // namespace korvane
