// Whole analyses of the bundled examples driven through the main window's
// buttons and menu items, with the file dialogs answered by the test.

#include "gui_test_support.h"

#include "common/test_support.h"
#include "gui/plotwindows.h"
#include "plots/varvectf.h"
#include "plots/yxplotopf.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextCursor>

#include <future>

#include <sys/stat.h>

namespace korvane::test {
namespace {

// Names of the option items expected to be enabled before the partial warps are computed. The
// tests compare this with ShownEnabledSet as one string, so both the order of the names and the
// single spaces between them matter, and one extra enabled control is enough to fail a check.
const std::string kOptions = "cosrhoMenu N1Menu OrthogonalMenu StereographicMenu IncludeUniformMenu "
                             "AlphaZeroMenu AlphaOtherMenu";
// The tail of the set once partial warps exist. Compared with kOptions, the cosrho, N1, Orthogonal
// and Stereographic items have dropped out, the weight matrix can be saved, and the uniform and
// alpha items remain.
const std::string kAfterPartialWarps = "SaveWMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu";
// The tail of the set once PLS results exist: kAfterPartialWarps with the five saves that need
// those results placed after SaveWMenu.
const std::string kResultSaves = "SaveWMenu SaveStandarddeviationsofpartialwaprsMenu SaveVariablesVectorsMenu "
                                 "SaveShapeVectorsMenu SaveProjectionsofvariablesMenu SaveProjectionsofshapesMenu "
                                 "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu";

// Returns an empty string when the file cannot be opened, so a caller's check on the contents
// fails instead of the helper. On a named pipe the call lasts until the writing side has closed.
QString FileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps each byte to exactly one character, so no byte sequence can fail to decode.
    return QString::fromLatin1(f.readAll());
}

using Analysis = MainWindowTest;

// Runs one session from the empty window to the permutation tests. Each step builds on the state
// left by the steps before it, so the rows of the table cannot be reordered or run alone.
TEST_F(Analysis, VarShapeThroughTheWindow)
{
    // One user action: `what` only labels failure messages, `run` performs the action, and
    // `enabled` is the complete set of controls that must be enabled afterwards, not just the ones
    // that changed.
    struct Step {
        const char* what;
        std::function<void()> run;
        std::string enabled;
    };
    // The literals that are joined to a constant end in a space, because the constants do not
    // begin with one. Buttons and menu items are mixed on purpose of coverage: consensus and PLS
    // go through the menu, partial warps through its button.
    const Step steps[] = {
        {"start", [] {}, kOptions},
        {"variables", [&] { ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt")); },
         "SelectVarsMenu " + kOptions},
        {"data", [&] { ClickWithFile(Control::ReadData2Menu, Example("papionin.zel")); },
         "ConsensusBtn SelectVarsMenu " + kOptions},
        {"consensus", [&] { Click(Control::ConsensusMenu); },
         "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu " + kOptions},
        {"partial warps", [&] { Click(Control::PartialWarpsBtn); },
         "PLSBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu " + kAfterPartialWarps},
        {"PLS", [&] { Click(Control::PLSMenu); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu " + kResultSaves},
        {"permutation tests", [&] { Click(Control::PermutationTestBtn); },
         "PermutationTestBtn PlotConsensusBtn CorrVectBtn VariablesVectorsBtn OrdinationsBtn SelectVarsMenu "
         "SaveConsensusMenu SaveAligneddataMenu " + kResultSaves},
    };
    for (const Step& step : steps) {
        step.run();
        // The streamed message is evaluated only when the expectation fails, which means the list
        // has an entry, so front() is not called on an empty list.
        EXPECT_TRUE(boxes.boxes.empty()) << step.what << ": " << boxes.boxes.front().text.toStdString();
        EXPECT_EQ(ShownEnabledSet(*window), step.enabled) << "after " << step.what;
        // The exact set above covers what is enabled; this compares the window with the session
        // behind it after every step, so a mismatch is reported at the step that caused it.
        ExpectWindowMirrorsSession(*window, step.what);
    }
    // Never enabled, whatever the state.
    EXPECT_FALSE(window->ControlAction(Control::VarVsVectorsMenu)->isEnabled());
    EXPECT_FALSE(window->ControlAction(Control::PrincipalwarpsMenu)->isEnabled());

    // The open dialogs: titles, filters, and the examples as first folder.
    ASSERT_EQ(requests.size(), 2u);
    // Requests are kept in the order of the clicks, so index 0 belongs to the variables and index
    // 1 to the shape data. The size assertion before this keeps both indexes in range.
    EXPECT_EQ(requests[0].title, "Matrix of variables");
    EXPECT_EQ(requests[0].filter, "QMT files (*.QMT)|*.QMT|ZEL files (*.ZEL)|*.ZEL");
    EXPECT_EQ(QString::fromStdString(requests[0].initialDir), ExamplesDir());
    EXPECT_EQ(requests[1].title, "Shape data file");
    EXPECT_EQ(requests[1].filter, "ZEL files (*.ZEL)|*.ZEL|TPS files (*.TPS)|*.TPS|CSV files (*.CSV *.CVS)|*.CSV;*.CVS|QMT files (*.QMT)|*.QMT");

    // What was read, beside the buttons.
    EXPECT_EQ(window->ControlCaption(Control::Var_lab), "papionin_vars.qmt");
    EXPECT_EQ(window->ControlCaption(Control::Var_lab2), "3 variables for 67 specimens");
    EXPECT_EQ(window->ControlCaption(Control::Data2_lab), "papionin.zel");
    EXPECT_EQ(window->ControlCaption(Control::Data2_lab2), "67 specimens with 70 landmarks");

    // The report: its header, every step's heading in large bold type, the
    // permutation tests.
    const QStringList lines = ReportLines();
    // The header is checked by position, the headings further down by membership only, so lines
    // may be added between the steps without breaking the test. The second line ends in the
    // current date and time, so only its start is compared.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("Korvane")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Program version: 1.25, Date/time: ")));
    for (const char* heading : {"..... Read variables .....", "..... Read second data file .....",
                                "..... Compute consensus .....", "..... Partial warps .....",
                                "..... Compute PLS .....", "..... Permutation tests ....."})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(heading))) << heading;
    EXPECT_TRUE(lines.contains(QStringLiteral("There are 67 specimens and 3 variables.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("--- Permutation tests with 99 random permutations ---")));
    // find() returns a null cursor when the text is absent. Otherwise the match is selected and
    // charFormat() describes its last character, which is enough to tell the heading's font from
    // that of the body text.
    QTextCursor cursor = window->zelLstF()->Editor()->document()->find(QStringLiteral("..... Compute PLS ....."));
    ASSERT_FALSE(cursor.isNull());
    EXPECT_TRUE(cursor.charFormat().font().bold());
    EXPECT_EQ(cursor.charFormat().font().pointSize(), 14);

    // The four displays open their windows; nothing is announced for later.
    for (Control c : {Control::PlotConsensusBtn, Control::CorrVectBtn, Control::VariablesVectorsBtn,
                      Control::OrdinationsMenu})
        Click(c);
    EXPECT_TRUE(information.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(window->plotWindows());
    // Each of the four clicks must have produced its own window; one missing window makes the
    // whole expression false.
    EXPECT_TRUE(window->plotWindows()->consensusF() && window->plotWindows()->LRcorrF() &&
                window->plotWindows()->VarVectF() && window->plotWindows()->PLSOrdF());
    ExpectWindowMirrorsSession(*window, "after the displays");
}

// The case of a user who changes an option after PLS: the old results are
// neither tested nor saved, and the test that comes after the steps run again
// is the test of the new analysis (the same numbers as korvane-cli
// --no-uniform gives).
TEST_F(Analysis, PermutationTestNeverRunsOnStaleResults)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    // Without this the later check that no test was reported could pass simply because PLS had
    // never succeeded.
    ASSERT_TRUE(ShownEnabled(Control::PermutationTestBtn));
    // Clearing the option takes the analysis back to just before partial warps. The consensus does
    // not depend on it, so its plot and saves stay enabled, while SaveWMenu and everything from
    // PLS disappear.
    Click(Control::IncludeUniformMenu);
    EXPECT_EQ(ShownEnabledSet(*window),
              "PartialWarpsBtn PlotConsensusBtn SelectVarsMenu SaveConsensusMenu SaveAligneddataMenu "
              "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu");
    ExpectWindowMirrorsSession(*window, "uniform cleared");
    // Both routes to the command are tried, the button and the menu item, since either could be
    // left connected to the old results.
    Click(Control::PermutationTestBtn);
    Click(Control::PermutationtestsMenu);
    EXPECT_FALSE(Reported(QStringLiteral("--- Permutation tests with 99 random permutations ---")));

    // The rerun starts at partial warps because the consensus is still valid.
    for (Control c : {Control::PartialWarpsBtn, Control::PLSBtn, Control::PermutationTestBtn})
        Click(c);
    const QStringList lines = ReportLines();
    // indexOf finds the first such table in the report. That is the new analysis's table, because
    // the two clicks on the stale results must not have written one.
    const qsizetype table = lines.indexOf(QStringLiteral("Number and percent of squared singular values >= observed"));
    ASSERT_GE(table, 0);
    ASSERT_GT(lines.size(), table + 4);
    EXPECT_TRUE(lines[table + 4].startsWith(QStringLiteral("     1  0.959704"))) << lines[table + 4].toStdString();
    EXPECT_TRUE(boxes.boxes.empty());
}

// Nothing is enabled with nothing behind it: after a failed load of the
// shape data the consensus display and the weight matrix are gone, and a new
// mode starts with every display disabled.
TEST_F(Analysis, NoCommandWithoutItsResult)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    Click(Control::ConsensusBtn);
    Click(Control::PartialWarpsBtn);
    // The weight matrix must be savable here, or finding the item disabled after the failed load
    // would prove nothing.
    ASSERT_TRUE(ShownEnabled(Control::SaveWMenu));
    const QString bad = workDir.filePath(QStringLiteral("bad.zel"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("LM=3\n0 0\n1 0\n0 1\n"); // one specimen
    // Closing flushes the buffered bytes, so the window reads the complete file.
    f.close();
    ClickWithFile(Control::ReadData2Btn, bad.toStdString());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The variables survive the failed load, as SelectVarsMenu shows, but the consensus button is
    // gone because there is no shape dataset to go with them.
    EXPECT_EQ(ShownEnabledSet(*window), "SelectVarsMenu IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu");
    EXPECT_FALSE(ShownEnabled(Control::PlotConsensusMenu));
    // Emptying the list first means that a request found afterwards can only come from the click
    // on the disabled save item.
    requests.clear();
    Click(Control::SaveWMenu);
    EXPECT_TRUE(requests.empty());

    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    // The switch is made with full PLS results present, the case in which a display button could
    // most easily stay enabled by mistake. SelectVarsMenu also leaves the set, unlike after the
    // failed load.
    Click(Control::ShapeShapeRB);
    EXPECT_EQ(ShownEnabledSet(*window), "IncludeUniformMenu AlphaZeroMenu AlphaOtherMenu");
    for (Control c : {Control::PlotConsensusBtn, Control::CorrVectBtn, Control::VariablesVectorsBtn,
                      Control::OrdinationsBtn})
        EXPECT_FALSE(ShownEnabled(c)) << ControlName(c);
    ExpectWindowMirrorsSession(*window, "Shape/Shape after results");
}

// After a rerun the report window shows the new table, not the old one.
TEST_F(Analysis, ReportShowsTheNewestSection)
{
    // The report window is opened before any step runs, so it has to follow the text as each
    // section is added.
    Click(Control::ViewreportMenu);
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    // Changing the standardisation only calls for a new PLS, so the PLS button is clicked again
    // without repeating the partial warps.
    Click(Control::StandardizevariablesMenu);
    Click(Control::PLSBtn);
    QTextEdit* editor = window->zelLstF()->Editor();
    // Searching backwards from the end of the document finds the last PLS heading, the one written
    // by the rerun.
    const QTextBlock heading =
        editor->document()->find(QStringLiteral("..... Compute PLS ....."), editor->document()->characterCount(),
                                 QTextDocument::FindBackward)
            .block();
    ASSERT_TRUE(heading.isValid());
    EXPECT_GT(ReportLines().indexOf(QStringLiteral("..... Compute PLS .....")), 0);
    // The first heading's line index and the last heading's block number are equal when the report
    // has only one PLS section, so a difference shows that the rerun added its own.
    EXPECT_NE(ReportLines().indexOf(QStringLiteral("..... Compute PLS .....")), heading.blockNumber())
        << "the second PLS heading";
    // The layout gives the heading's top in document coordinates as a floating-point number, while
    // the scroll bar holds whole pixels, hence the cast: a top of 1234.6 is compared as 1234.
    // Equality means the heading sits at the upper edge of the view.
    const int top =
        static_cast<int>(editor->document()->documentLayout()->blockBoundingRect(heading).top());
    EXPECT_EQ(editor->verticalScrollBar()->value(), top);
}

// Saves every kind of result through its menu item and checks both the dialog that was asked for
// and the file that appeared. All files go to one folder, so the count at the end also catches
// stray ones.
TEST_F(Analysis, SaveItemsWriteTheirFiles)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    ASSERT_TRUE(window->ControlAction(Control::SaveProjectionsofshapesMenu)->isEnabled());

    // `name` and `written` differ only where the typed name has no extension; `title` and `filter`
    // are what the dialog must have been given.
    struct Case {
        Control item;
        const char* name;     // typed into the dialog
        const char* written;  // the file that appears
        const char* title;
        const char* filter;
    };
    const char* F1 = "Data files|*.ZEL;*.QMT";
    const char* F2 = "Data files|*.ZEL;*.QMT|Matlab files|*.M";
    const char* F3 = "QMT files (*.QMT)|*.QMT|MATLAB files (*.M)|*.M|CSV files (*.CSV)|*.CSV";
    // "sd" is the row without an extension and must appear as "sd.QMT", from the default
    // extension. The others keep the extension as typed, including its case, as in "w.CSV" and
    // "s2.M".
    const Case cases[] = {
        {Control::SaveConsensusMenu, "consensus.zel", "consensus.zel", "Save consensus configuration", F1},
        {Control::SaveAligneddataMenu, "aligned.m", "aligned.m", "Save aligned data", F2},
        {Control::SaveWMenu, "w.CSV", "w.CSV", "Save weight matrix", F3},
        {Control::SaveStandarddeviationsofpartialwaprsMenu, "sd", "sd.QMT", "Save standard deviations of warps", F3},
        {Control::SaveVariablesVectorsMenu, "v1.qmt", "v1.qmt", "Save variables vectors matrix", F3},
        {Control::SaveShapeVectorsMenu, "v2.qmt", "v2.qmt", "Save shape vectors matrix", F3},
        {Control::SaveProjectionsofvariablesMenu, "s1.qmt", "s1.qmt", "Save variables projection matrix", F3},
        {Control::SaveProjectionsofshapesMenu, "s2.M", "s2.M", "Save shape projection matrix", F3},
    };
    for (const Case& c : cases) {
        // Cleared for each row so that requests[0] is this row's dialog.
        requests.clear();
        ClickWithFile(c.item, workDir.filePath(QString::fromLatin1(c.name)).toStdString());
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].title, c.title);
        EXPECT_EQ(requests[0].filter, c.filter);
        // The default extension is QMT for all eight items, whichever of the three filters is
        // used.
        EXPECT_EQ(requests[0].defaultExt, "QMT");
        const QString written = workDir.filePath(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFileInfo(written).isFile() && QFileInfo(written).size() > 0) << c.written;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // The weight matrix as separated values: "," between the values.
    EXPECT_TRUE(FileText(workDir.filePath(QStringLiteral("w.CSV"))).contains(QLatin1Char(',')));

    // A cancelled dialog writes nothing.
    requests.clear();
    // A plain Click supplies no file name. The single request shows that the dialog did open, and
    // the folder still holds eight files, one for each row of the table.
    Click(Control::SaveWMenu);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(QDir(workDir.path()).entryList(QDir::Files).size(), 8);
}

// Follows the second mode from the empty window to the permutation tests and back. The enabled
// sets resemble those of Var/Shape but lack SelectVarsMenu and VariablesVectorsBtn throughout, as
// there are no variables to select or draw.
TEST_F(Analysis, ShapeShapeThroughTheWindow)
{
    Click(Control::ShapeShapeRB);
    ExpectWindowMirrorsSession(*window, "Shape/Shape chosen");
    // Relabelled for two shape datasets.
    EXPECT_EQ(window->ControlCaption(Control::ReadVariables1Btn), "Data1");
    EXPECT_EQ(window->ControlWidget(Control::ReadVariables1Btn)->toolTip(), "Load file containing\nshape dataset 1.");
    EXPECT_EQ(window->ControlCaption(Control::ReadData2Btn), "Data2");
    EXPECT_EQ(window->ControlWidget(Control::ReadData2Btn)->toolTip(), "Load file containing\nshape dataset 2.");
    EXPECT_EQ(window->ControlAction(Control::ReadvarMenu)->text(), "Open shape data1 file...");
    EXPECT_EQ(window->ControlAction(Control::ReadData2Menu)->text(), "Open shape data2 file...");
    EXPECT_TRUE(window->ControlAction(Control::Openlinks1Menu)->isVisible());
    EXPECT_EQ(window->ControlAction(Control::Openlinks1Menu)->text(), "Open links1 file...");
    EXPECT_EQ(window->ControlAction(Control::Openlinks2Menu)->text(), "Open links2 file...");
    EXPECT_EQ(ShownEnabledSet(*window), kOptions);

    ClickWithFile(Control::ReadvarMenu, Example("papionin_outline.zel"));
    EXPECT_EQ(requests.back().title, "Shape dataset 1");
    // One dataset alone does not enable the consensus; the set is the same as before the load.
    // Only the second file adds ConsensusBtn.
    EXPECT_EQ(ShownEnabledSet(*window), kOptions);
    ClickWithFile(Control::ReadData2Btn, Example("papionin_inner.zel"));
    EXPECT_EQ(ShownEnabledSet(*window), "ConsensusBtn " + kOptions);
    // The two datasets may differ in their number of landmarks, here 54 and 16, while both have 67
    // specimens.
    EXPECT_EQ(window->ControlCaption(Control::Var_lab2), "67 specimens with 54 landmarks");
    EXPECT_EQ(window->ControlCaption(Control::Data2_lab2), "67 specimens with 16 landmarks");

    ClickWithFile(Control::Openlinks1Menu, Example("papionin_outline_links.qmt"));
    EXPECT_EQ(requests.back().title, "Link file 1");
    EXPECT_EQ(requests.back().filter, "QMT files (*.QMT)|*.QMT");
    EXPECT_TRUE(Reported(QStringLiteral("  52 links read")));

    Click(Control::ConsensusBtn);
    EXPECT_EQ(ShownEnabledSet(*window),
              "PartialWarpsBtn PlotConsensusBtn SaveConsensusMenu SaveAligneddataMenu " + kOptions);
    Click(Control::PartialwarpsMenu);
    EXPECT_EQ(ShownEnabledSet(*window),
              "PLSBtn PlotConsensusBtn SaveConsensusMenu SaveAligneddataMenu " + kAfterPartialWarps);
    Click(Control::PLSBtn);
    EXPECT_EQ(ShownEnabledSet(*window),
              "PermutationTestBtn PlotConsensusBtn CorrVectBtn OrdinationsBtn SaveConsensusMenu "
              "SaveAligneddataMenu " + kResultSaves);
    ExpectWindowMirrorsSession(*window, "Shape/Shape PLS");
    // The same four save items serve both modes, so their texts must name the two shape datasets
    // here.
    EXPECT_EQ(window->ControlAction(Control::SaveVariablesVectorsMenu)->text(), "Shape1 vectors...");
    EXPECT_EQ(window->ControlAction(Control::SaveShapeVectorsMenu)->text(), "Shape2 vectors...");
    EXPECT_EQ(window->ControlAction(Control::SaveProjectionsofvariablesMenu)->text(), "Projections of shape1...");
    EXPECT_EQ(window->ControlAction(Control::SaveProjectionsofshapesMenu)->text(), "Projections of shape2...");

    Click(Control::PermutationtestsMenu);
    EXPECT_TRUE(Reported(QStringLiteral("--- Permutation tests with 99 random permutations ---")));
    ExpectWindowMirrorsSession(*window, "Shape/Shape permutation tests");
    ClickWithFile(Control::SaveVariablesVectorsMenu, workDir.filePath(QStringLiteral("shape1.qmt")).toStdString());
    EXPECT_TRUE(QFileInfo(workDir.filePath(QStringLiteral("shape1.qmt"))).isFile());
    EXPECT_TRUE(boxes.boxes.empty());

    // Back to Var/Shape: the first captions again, links1 hidden, the
    // datasets gone.
    Click(Control::VarShapeRB);
    ExpectWindowMirrorsSession(*window, "Var/Shape again");
    EXPECT_EQ(window->ControlCaption(Control::ReadVariables1Btn), "Variables");
    // The two spaces before "variables" are part of the expected tool tip, which is compared
    // exactly.
    EXPECT_EQ(window->ControlWidget(Control::ReadVariables1Btn)->toolTip(), "Load file containing\nthe  variables.");
    EXPECT_EQ(window->ControlCaption(Control::ReadData2Btn), "Data");
    EXPECT_FALSE(window->ControlAction(Control::Openlinks1Menu)->isVisible());
    EXPECT_EQ(window->ControlAction(Control::Openlinks2Menu)->text(), "Open links file");
    // The label falls back to its prompt, which shows that the dataset of the other mode was
    // dropped and not merely hidden.
    EXPECT_EQ(window->ControlCaption(Control::Data2_lab), "<--select file");
    EXPECT_FALSE(ShownEnabled(Control::ConsensusBtn));
}


// With identical shapes the partial warps have no variation to analyse. Consensus and partial
// warps still complete, and the run ends in a single error box at the PLS step.
TEST_F(Analysis, IdenticalShapesStopThePLSInTheErrorBox)
{
    ClickWithFile(Control::ReadVariables1Btn, DataPath("app/vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, DataPath("cli/identical.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn})
        Click(c);
    // Stops the test if there is no box, since the next lines read boxes[0].
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Partial warp 1X is invariant!\nAll specimens have the same shape: "
                                                  "their differences are no more than rounding."));
    EXPECT_EQ(boxes.beeps, 1);
    // No result to show or save; the step can be retried.
    EXPECT_TRUE(ShownEnabled(Control::PLSBtn));
    EXPECT_FALSE(ShownEnabled(Control::SaveProjectionsofshapesMenu));
    EXPECT_FALSE(ShownEnabled(Control::OrdinationsBtn));
}

// Covers two save targets that are not regular files: a pipe has to be written through, a folder
// has to be left alone.
TEST_F(Analysis, SavingNeverReplacesAFifoOrAFolder)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn})
        Click(c);
    // A named pipe with a reader on the other side receives the matrix.
    const QString fifo = workDir.filePath(QStringLiteral("pipe.qmt"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    // Opening a pipe for writing blocks until a reader opens it, so the reader needs a thread of
    // its own. std::launch::async matters: a deferred task would not start before get(), after the
    // click, and the save would wait forever.
    auto reader = std::async(std::launch::async, [&] { return FileText(fifo); });
    ClickWithFile(Control::SaveWMenu, fifo.toStdString());
    // get() returns once the saving side has closed the pipe, so `received` is the whole matrix.
    const QString received = reader.get();
    EXPECT_TRUE(received.startsWith(QStringLiteral("\" Weight matrix"))) << received.left(60).toStdString();
    // Had the save put a new file in the pipe's place, isFile() would be true here.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile()); // still the pipe
    EXPECT_TRUE(boxes.boxes.empty());
    // A folder is refused, named in the plain error message, and stays a folder.
    const QString folder = workDir.filePath(QStringLiteral("folder.qmt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ClickWithFile(Control::SaveWMenu, folder.toStdString());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Cannot write file ") + folder + QStringLiteral(": it is a folder, not a file"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // QDir::System is needed for the pipe to be listed and QDir::Hidden for dot files. The two
    // entries are the pipe and the folder; a leftover temporary file would make three.
    EXPECT_EQ(QDir(workDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

// The variables plot marks its axes as standardized exactly when the PLS it
// draws standardized the variables.
TEST_F(Analysis, VariablesPlotFollowsTheStandardisationOfItsPls)
{
    ClickWithFile(Control::ReadVariables1Btn, Example("papionin_vars.qmt"));
    ClickWithFile(Control::ReadData2Btn, Example("papionin.zel"));
    for (Control c : {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn, Control::VariablesVectorsBtn})
        Click(c);
    ASSERT_NE(window->plotWindows()->VarVectF(), nullptr);
    // Standardisation is on without having been chosen, so the first PLS uses it and the click
    // below turns it off.
    EXPECT_TRUE(window->plotWindows()->VarVectF()->Input().standardized);

    Click(Control::StandardizevariablesMenu);
    Click(Control::PLSBtn);
    // The plot is requested again after the new PLS, and its window is fetched anew instead of
    // reusing an earlier pointer, so the check does not depend on the first window still existing.
    Click(Control::VariablesVectorsBtn);
    ASSERT_NE(window->plotWindows()->VarVectF(), nullptr);
    EXPECT_FALSE(window->plotWindows()->VarVectF()->Input().standardized);
}

} // namespace
} // namespace korvane::test
