// The report listing window: its make-up, the report-line protocol, its
// file commands and what it allows while a computation runs.

#include "report_window_fixture.h"

#include "report/linkfilter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolBar>

namespace korvane::test {
namespace {

// Feeds lines to the report window, triggers its commands and compares the document, its formats
// and the files written. Dialog answers come from `fake`, which also records the filters, suffixes
// and addresses passed to it, while `errors` collects the messages. A new window already holds
// three header lines, so what a test adds begins at block 3, and a heading takes two blocks, an
// empty one and its text. Tests of loading and closing build a window of their own where the
// fixture's would blur the result.
QByteArray ReadBytes(const QString& path)
{
    // A file that cannot be opened reads as empty, so a missing file shows up as a failed content
    // check in the caller.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failure there leaves this helper but not the
// calling test. The file is flushed and closed when `f` goes out of scope, so callers can load it
// straight away.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Separators are left out, so the expected lists and counts cover real commands alone; `tips`
// picks the hint in place of the caption.
QStringList Texts(const QList<QAction*>& actions, bool tips = false)
{
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator())
            out << (tips ? a->toolTip() : a->text());
    return out;
}

// ---- make-up --------------------------------------------------------------

TEST_F(ReportWindow, NameCaptionAndClientSize)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("zelLstF"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report listing"));
    // The size is read after show(), when the window's layout has been carried out. The central
    // widget excludes the menu bar.
    window->show();
    EXPECT_EQ(window->centralWidget()->size(), QSize(702, 464));
    QWidget* panel = window->findChild<QWidget*>(QStringLiteral("ToolPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->height(), 56);
}

// The tool panel, its toolbars and the text area take the colours of the
// window style in force, a dark one as well as a light one; report lines
// carry no colour of their own, so they stay readable on either.
TEST_F(ReportWindow, PanelToolbarsAndTextFollowTheWindowStyle)
{
    // The palette belongs to the application, not to this window, so it is kept here and put back
    // at the end for the tests that follow.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2d, 0x30));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
    dark.setColor(QPalette::Text, QColor(0xe3, 0xe5, 0xe8));
    QApplication::setPalette(dark);
    window->add("@H..... A heading .....");
    window->add("a line");
    window->show();
    // Lets the pending show, palette and paint events be handled before pixels are compared.
    QCoreApplication::processEvents();
    QWidget* panel = window->findChild<QWidget*>(QStringLiteral("ToolPanel"));
    ASSERT_NE(panel, nullptr);
    const QImage image = panel->grab().toImage();
    // The far right of the panel holds no button: only the panel shows there.
    for (int y : {2, image.height() / 4, image.height() / 2, 3 * image.height() / 4})
        EXPECT_EQ(QColor(image.pixel(image.width() - 3, y)), dark.color(QPalette::Window)) << y;
    // The few short lines do not reach the lower right corner of the text area, so the pixel there
    // shows the bare background.
    const QImage text = window->Editor()->viewport()->grab().toImage();
    EXPECT_EQ(QColor(text.pixel(text.width() - 3, text.height() - 3)), dark.color(QPalette::Base));
    EXPECT_EQ(window->Editor()->palette().color(QPalette::Text), dark.color(QPalette::Text));
    // Walks through the document fragment by fragment. A foreground brush on a line would fix its
    // colour and override the palette's text colour.
    for (QTextBlock b = editor().document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush)) << b.text().toStdString();
    QApplication::setPalette(before);
}

TEST_F(ReportWindow, MenusHoldTheirItems)
{
    const QList<QAction*> menus = window->menuBar()->actions();
    // An assertion, because the three menus are indexed below. The captions are compared with
    // their & marks, which set the access keys.
    ASSERT_EQ(Texts(menus), (QStringList{QStringLiteral("&File"), QStringLiteral("Edit"), QStringLiteral("Help")}));
    EXPECT_EQ(Texts(menus[0]->menu()->actions()),
              (QStringList{QStringLiteral("Open TXT file ..."), QStringLiteral("Open RT file ..."),
                           QStringLiteral("Save TXT file ..."), QStringLiteral("Save RT file ..."),
                           QStringLiteral("Clear"), QStringLiteral("Print..."), QStringLiteral("Export to PDF ..."),
                           QStringLiteral("E&xit")}));
    EXPECT_EQ(Texts(menus[1]->menu()->actions()),
              (QStringList{QStringLiteral("Select all"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                           QStringLiteral("Paste")}));
    EXPECT_EQ(Texts(menus[2]->menu()->actions()),
              (QStringList{QStringLiteral("Contents"), QStringLiteral("&About...")}));
}

TEST_F(ReportWindow, ToolbarsCarryTheirHints)
{
    auto* edit = window->findChild<QToolBar*>(QStringLiteral("EditToolBar"));
    auto* format = window->findChild<QToolBar*>(QStringLiteral("FormatToolBar"));
    ASSERT_TRUE(edit && format);
    EXPECT_EQ(Texts(edit->actions(), true),
              (QStringList{QStringLiteral("Open (Ctrl+O)"), QStringLiteral("Save (Ctrl+S)"),
                           QStringLiteral("Copy (Ctrl+C)"), QStringLiteral("Paste (Ctrl+V)"),
                           QStringLiteral("Cut (Ctrl+X)"), QStringLiteral("Undo (Ctrl+Z)"),
                           QStringLiteral("Redo (Ctrl+Y)")}));
    const QStringList hints = Texts(format->actions(), true);
    // Eighteen commands, not counting the separators; the edit toolbar above is compared hint by
    // hint.
    EXPECT_EQ(hints.size(), 18);
    for (QAction* a : format->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    }
}

// ---- header and report lines ----------------------------------------------

TEST_F(ReportWindow, InitializeWritesTheHeader)
{
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], QStringLiteral("Korvane -- PLS of shape"));
    // The time differs from run to run, so the pattern checks its shape, while the version is
    // compared literally.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Program version: 1\\.25, Date/time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(l[1])
                    .hasMatch())
        << l[1].toStdString();
    EXPECT_EQ(l[2], QString(74, u'-'));
    const QTextCharFormat f = FormatAt(*editor().document(), 0, 0);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(f.fontPointSize(), 10);
    // The header is in the normal weight: DemiBold is the first weight that would count as too
    // heavy here.
    EXPECT_LT(f.fontWeight(), QFont::DemiBold);
    // The header is not an undoable step, so Undo in a new window cannot take it away.
    EXPECT_FALSE(editor().document()->isUndoAvailable());
}

// One input line with the blocks it must produce. A heading index of -1 matches no block, so the
// whole result is then expected in the report font.
struct LineCase {
    std::string line;
    QStringList expected; // lines appended
    int heading;          // index of the heading among them, or -1
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class HeadingRule : public ReportWindow, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HeadingRule, AppendsTheLines)
{
    const LineCase& c = GetParam();
    window->add(c.line);
    const QStringList l = lines();
    // Skips the three header lines. As an assertion it also guards the block numbers used in the
    // loop.
    ASSERT_EQ(l.mid(3), c.expected);
    for (int i = 0; i < c.expected.size(); ++i) {
        const int block = 3 + i;
        // An empty block has no character to ask, so its block-level character format is read.
        // This covers the blank line ahead of a heading, which must be in the report font too.
        const QTextCharFormat f = c.expected[i].isEmpty()
                                      ? editor().document()->findBlockByNumber(block).charFormat()
                                      : FormatAt(*editor().document(), block, 0);
        const bool heading = i == c.heading;
        EXPECT_EQ(f.fontPointSize(), heading ? 14 : 10) << "line " << i;
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, heading) << "line " << i;
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    }
}

// The mark is an upper case @H at the start with at least one character behind it; "@H" alone is
// an ordinary line. Heading text is cut at 99 characters: 99 y pass whole, while 98 z followed by
// "KEPTcut" keep the z and the K.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeadingRule,
    ::testing::Values(LineCase{"@H", {QStringLiteral("@H")}, -1}, LineCase{"@", {QStringLiteral("@")}, -1},
                      LineCase{"", {QString()}, -1},
                      LineCase{"@h..... lower case", {QStringLiteral("@h..... lower case")}, -1},
                      LineCase{"x@Habc", {QStringLiteral("x@Habc")}, -1},
                      LineCase{"@Habc", {QString(), QStringLiteral("abc")}, 1},
                      LineCase{"@H..... Compute PLS .....", {QString(), QStringLiteral("..... Compute PLS .....")}, 1},
                      LineCase{"@H" + std::string(99, 'y'), {QString(), QString(99, u'y')}, 1},
                      LineCase{"@H" + std::string(98, 'z') + "KEPTcut", {QString(), QString(98, u'z') + u'K'}, 1},
                      LineCase{"    1   0.500000   0.250000", {QStringLiteral("    1   0.500000   0.250000")}, -1}));

TEST_F(ReportWindow, LineAfterHeadingIsInTheReportFont)
{
    window->add("@H..... Consensus .....");
    window->addProc()("   1.000000   2.000000");
    // The heading takes blocks 3 and 4, a blank line and its text, so the line sent through
    // addProc is block 5.
    const QTextCharFormat f = FormatAt(*editor().document(), 5, 0);
    EXPECT_EQ(lines().value(5), QStringLiteral("   1.000000   2.000000"));
    // The larger bold font ends with its heading and does not run on into the next line.
    EXPECT_EQ(f.fontPointSize(), 10);
    EXPECT_LT(f.fontWeight(), QFont::DemiBold);
}

TEST_F(ReportWindow, LinesAreAppendedAtTheEndWhereverTheCursorIs)
{
    // The user's cursor may be anywhere; a line inserted at it would land ahead of the header.
    editor().moveCursor(QTextCursor::Start);
    window->add("last");
    EXPECT_EQ(lines().constLast(), QStringLiteral("last"));
    editor().clear();
    window->add("only");
    // A cleared document still has one empty block. The first line must fill it, not leave a blank
    // line above itself.
    EXPECT_EQ(lines(), QStringList{QStringLiteral("only")});
}

// The view follows the report: each new section is scrolled to the top of
// the window, so a rerun never leaves the previous table in view; once the
// user scrolls, the report stays where he put it.
TEST_F(ReportWindow, ViewFollowsEachNewSection)
{
    QScrollBar* bar = editor().verticalScrollBar();
    // Gives a block's upper edge in document coordinates, cut to whole pixels, which is what the
    // scroll bar's value is compared with.
    auto topOf = [&](int block) {
        return static_cast<int>(editor().document()->documentLayout()->blockBoundingRect(
                                    editor().document()->findBlockByNumber(block)).top());
    };
    // Written while the window is hidden, shown afterwards.
    window->add("@H..... First .....");
    // Right after a heading is added its text is the last block, so this is the block expected at
    // the top of the view.
    const int first = editor().document()->blockCount() - 1;
    for (int i = 0; i < 100; ++i)
        window->add("first " + std::to_string(i));
    // At this height a hundred lines do not fit, so there is something to scroll.
    window->resize(702, 300);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), topOf(first));
    window->add("@H..... Second .....");
    const int second = editor().document()->blockCount() - 1;
    // Only a few lines below it: the view goes as far as the text allows.
    for (int i = 0; i < 3; ++i)
        window->add("second " + std::to_string(i));
    // Three lines under the heading do not fill the window, so the view stops at the end of the
    // text.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->value(), 0);
    // The heading may stand below the top edge at this point, but it must not have been scrolled
    // out above it.
    EXPECT_LE(bar->value(), topOf(second));
    // A full section: its heading is the first line in view.
    for (int i = 3; i < 100; ++i)
        window->add("second " + std::to_string(i));
    // Now the text below fills the window: the heading is at the top and the view stays there,
    // short of the end, while lines go on arriving.
    EXPECT_EQ(bar->value(), topOf(second));
    EXPECT_LT(bar->value(), bar->maximum());

    // The user scrolls back; more lines leave the view where he put it.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // The scroll above uses triggerAction, which emits the slider's action signal as a user's
    // scroll does; setValue would not.
    for (int i = 0; i < 50; ++i)
        window->add("more " + std::to_string(i));
    EXPECT_EQ(bar->value(), 0);
    // The next section is followed again.
    window->add("@H..... Third .....");
    // A new heading takes the view along again, even though the user had scrolled to the start.
    const int third = editor().document()->blockCount() - 1;
    for (int i = 0; i < 100; ++i)
        window->add("third " + std::to_string(i));
    EXPECT_EQ(bar->value(), topOf(third));
}

TEST_F(ReportWindow, InterfaceBreathesEveryTwoHundredLines)
{
    RecordingProgress progress;
    window->setProgress(progress);
    // The three header lines count too: 3 + 196 = 199, one short of the first pause.
    for (int i = 0; i < 196; ++i)
        window->add("line");
    EXPECT_EQ(window->lineCount(), 199);
    EXPECT_EQ(progress.processed, 0);
    window->add("line"); // line 200
    EXPECT_EQ(progress.processed, 1);
    // From 200 to 399, so the interval is seen to be the full 200 lines and not merely the first
    // one.
    for (int i = 0; i < 199; ++i)
        window->add("line");
    EXPECT_EQ(progress.processed, 1);
    window->add("line"); // line 400
    EXPECT_EQ(progress.processed, 2);
    for (int i = 0; i < 199; ++i)
        window->add("line");
    window->add("@H heading"); // 599 -> 601: no multiple of 200 is reached
    // A heading counts as two lines. The count steps from 599 to 601, and the pause that 600 would
    // have brought does not happen.
    EXPECT_EQ(window->lineCount(), 601);
    EXPECT_EQ(progress.processed, 2);
}

TEST_F(ReportWindow, ClearLeavesExactlyTheHeader)
{
    for (int i = 0; i < 20; ++i)
        window->add(i % 5 == 0 ? "@H..... section ....." : "a report line");
    window->ClearMenu->trigger();
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], QStringLiteral("Korvane -- PLS of shape"));
    // The header is written afresh, so its time may differ from the first one and only the fixed
    // part is compared.
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("Program version: 1.25, Date/time: ")));
    EXPECT_EQ(l[2], QString(74, u'-'));
}

TEST_F(ReportWindow, LoadingAndClearingWaitForTheComputation)
{
    window->add("result of the running computation");
    window->setComputationRunning(true);
    for (QAction* a : {window->OpenTxtMenu, window->OpenRtMenu, window->OpenBtn, window->ClearMenu})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // Saving, exporting and printing leave the report's text alone, so they remain available
    // during a computation.
    for (QAction* a : {window->SaveTxtMenu, window->SaveRtMenu, window->ExportPdfMenu, window->PrintMenu})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // The commands are also called directly, past the disabled menu items, because they have to
    // refuse by themselves.
    window->ClearReport();
    window->OpenTxtFile();
    window->OpenRtFile();
    window->OpenAnyFile();
    // Three header lines and the one result: nothing was cleared or loaded.
    EXPECT_EQ(lines().size(), 4);
    // No filter was recorded, so the open commands gave up before asking for a file name.
    EXPECT_TRUE(fake.openFilters.isEmpty());

    window->setComputationRunning(false);
    EXPECT_TRUE(window->ClearMenu->isEnabled());
    EXPECT_TRUE(window->OpenTxtMenu->isEnabled());
    window->ClearReport();
    // The same call that was refused during the computation works once it has ended.
    EXPECT_EQ(lines().size(), 3);
}

// ---- files ----------------------------------------------------------------

TEST_F(ReportWindow, TextSaveAndLoadRoundTrip)
{
    window->add("@H..... Compute PLS .....");
    window->add("  \xC2\xB5 \xC2\xB1 \xC3\xA9   1.234567"); // UTF-8
    window->add("");
    window->add("last line");
    const QString original = editor().toPlainText();

    fake.saveName = path("listing"); // typed without an extension
    window->SaveTxtMenu->trigger();
    EXPECT_EQ(fake.saveFilters, QStringList{QStringLiteral("TXT files (*.txt)")});
    EXPECT_EQ(fake.saveSuffixes, QStringList{QStringLiteral("txt")});
    const QByteArray bytes = ReadBytes(path("listing.txt"));
    // The file ends its last line with a newline, which the editor's plain text does not have.
    EXPECT_EQ(bytes, (original + u'\n').toUtf8());
    EXPECT_TRUE(bytes.endsWith("last line\n"));

    // Empties the report first, so the text compared below can have come from the file alone.
    window->ClearReport();
    fake.openName = path("listing.txt");
    window->OpenTxtMenu->trigger();
    EXPECT_EQ(fake.openFilters, QStringList{QStringLiteral("TXT files (*.txt)")});
    // The file's final newline must not come back as an extra blank line, or each save and load
    // would add one.
    EXPECT_EQ(editor().toPlainText(), original);
    EXPECT_TRUE(errors.defaults.empty());
}

TEST_F(ReportWindow, OlderTextFilesInWindowsCodePageLoad)
{
    // These bytes are not valid UTF-8, so the file has to be read in the Windows code page. 0x80
    // is the telling one: it is the euro sign there but a control character in Latin-1. The CR LF
    // pairs must leave neither stray characters nor a blank last line.
    WriteBytes(path("old.txt"), "caf\xe9 \x80 \xb5\r\nline 2\r\n");
    window->LoadText(path("old.txt"));
    EXPECT_EQ(lines(), (QStringList{QString::fromUtf8("café € µ"), QStringLiteral("line 2")}));
}

TEST_F(ReportWindow, RichTextSaveAndLoadKeepsHeadings)
{
    window->add("@H..... Consensus .....");
    window->add("   1   0.10000000");
    const QStringList before = lines();

    fake.saveName = path("listing");
    window->SaveRtMenu->trigger();
    EXPECT_EQ(fake.saveSuffixes, QStringList{QStringLiteral("rtf")});
    ASSERT_TRUE(ReadBytes(path("listing.rtf")).startsWith("{\\rtf1"));

    // A second window, so that text and formats can have come from the file alone. It needs the
    // fake dialogs and the error sink set for itself.
    TzelLstF other;
    other.setDialogs(fake.dialogs());
    other.setErrors(errors);
    fake.openName = path("listing.rtf");
    other.OpenRtMenu->trigger();
    EXPECT_EQ(fake.openFilters.constLast(), QStringLiteral("RT files (*.rtf)"));
    EXPECT_EQ(BlockTexts(*other.Editor()->document()), before);
    // Block 4: three header lines, the blank line, then the heading.
    const QTextCharFormat heading = FormatAt(*other.Editor()->document(), 4, 0);
    EXPECT_EQ(heading.fontPointSize(), 14);
    EXPECT_GE(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));

    // Loading is no undoable step, so Undo cannot bring back what the document held before.
    EXPECT_FALSE(other.Editor()->document()->isUndoAvailable());
    // The loaded report goes on growing.
    other.add("after loading");
    EXPECT_EQ(BlockTexts(*other.Editor()->document()).constLast(), QStringLiteral("after loading"));
    EXPECT_TRUE(errors.defaults.empty());
}

TEST_F(ReportWindow, ToolbarOpenLoadsByExtension)
{
    // The content starts like rich text, but the extension decides: the braces and the control
    // word must appear as plain characters.
    WriteBytes(path("plain.txt"), "{\\rtf1 looks rich but is text}\n");
    fake.openName = path("plain.txt");
    window->OpenBtn->trigger();
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("{\\rtf1 looks rich but is text}"));
    WriteBytes(path("rich.rtf"), "{\\rtf1 {\\b bold}}");
    fake.openName = path("rich.rtf");
    window->OpenBtn->trigger();
    // With the .rtf extension the same command interprets the markup and leaves just the word.
    EXPECT_EQ(editor().toPlainText(), QStringLiteral("bold"));
}

struct FailingFile {
    const char* what;
    // Runs the failing command itself; `dir` is the test's temporary folder, so the paths built
    // from it lead nowhere real.
    std::function<void(TzelLstF&, FakeDialogs&, const QString& dir)> act;
    // Compared with startsWith, so that details such as a file name may follow.
    const char* message; // start of the error message
};

void PrintTo(const FailingFile& f, std::ostream* os) { *os << f.what; }

class FileErrors : public ReportWindow, public ::testing::WithParamInterface<FailingFile> {};

TEST_P(FileErrors, AreShownAndTheReportKept)
{
    window->add("precious result");
    // HTML holds the formats as well as the text, so a failed command that altered a font would be
    // noticed too.
    const QString before = editor().toHtml();
    GetParam().act(*window, fake, dir.path());
    // Exactly one message: a failure reported twice is as wrong as one not reported. It must
    // arrive in `defaults`, and `shown` must stay empty.
    ASSERT_EQ(errors.defaults.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(errors.defaults[0]).startsWith(QString::fromLatin1(GetParam().message)))
        << errors.defaults[0];
    EXPECT_TRUE(errors.shown.empty());
    EXPECT_EQ(editor().toHtml(), before);
    // Matters for the PDF case, where a successful export opens its file.
    EXPECT_TRUE(fake.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FileErrors,
    ::testing::Values(
        FailingFile{"save text into a missing folder",
                    [](TzelLstF& w, FakeDialogs& f, const QString& d) {
                        // The folder does not exist, so the file cannot be created, whatever
                        // rights the test runs with.
                        f.saveName = d + QStringLiteral("/no/such/folder/r.txt");
                        w.SaveTxtFile();
                    },
                    "Cannot create file"},
        FailingFile{"save rich text into a missing folder",
                    [](TzelLstF& w, FakeDialogs& f, const QString& d) {
                        f.saveName = d + QStringLiteral("/no/such/folder/r.rtf");
                        w.SaveRtFile();
                    },
                    "Cannot create file"},
        FailingFile{"export PDF into a missing folder",
                    [](TzelLstF& w, FakeDialogs& f, const QString& d) {
                        f.saveName = d + QStringLiteral("/no/such/folder/r.pdf");
                        w.ExportToPdf();
                    },
                    "Cannot create file"},
        FailingFile{"open a missing text file",
                    [](TzelLstF& w, FakeDialogs& f, const QString& d) {
                        f.openName = d + QStringLiteral("/missing.txt");
                        w.OpenTxtFile();
                    },
                    "Cannot open file"},
        FailingFile{"open a text file as rich text",
                    [](TzelLstF& w, FakeDialogs& f, const QString& d) {
                        QFile file(d + QStringLiteral("/plain.rtf"));
                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                        // The name ends in .rtf but the content lacks the opening {\rtf, so the
                        // refusal comes from the content. The file is closed before the window
                        // reads it.
                        file.write("just text");
                        file.close();
                        f.openName = file.fileName();
                        w.OpenRtFile();
                    },
                    "The file is not in Rich Text Format"}));

TEST_F(ReportWindow, CancelledDialogsDoNothing)
{
    window->add("kept");
    const QString before = editor().toPlainText();
    // No answer was put into `fake`, which stands for dialogs that were cancelled.
    window->SaveTxtFile();
    window->SaveRtFile();
    window->ExportToPdf();
    window->OpenTxtFile();
    window->OpenRtFile();
    window->PrintReport();
    EXPECT_EQ(editor().toPlainText(), before);
    EXPECT_TRUE(errors.defaults.empty());
    EXPECT_TRUE(fake.opened.empty());
    // A cancelled save must not leave even an empty file behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ReportWindow, PdfExportKeepsItsExtensionAndOpensTheFile)
{
    window->add("@H..... Permutation tests .....");
    fake.saveName = path("listing");
    window->ExportPdfMenu->trigger();
    EXPECT_EQ(fake.saveFilters, QStringList{QStringLiteral("PDF files (*.pdf)")});
    // The name was given without an extension, so finding the file under listing.pdf shows that it
    // was added. %PDF- is the signature a PDF file starts with.
    EXPECT_TRUE(ReadBytes(path("listing.pdf")).startsWith("%PDF-"));
    ASSERT_EQ(fake.opened.size(), 1u);
    // Opened as a file URL made from the full local path, and once. This does not go through the
    // link filter's rule, which refuses file addresses.
    EXPECT_EQ(fake.opened[0], QUrl::fromLocalFile(path("listing.pdf")));
    // A busy cursor set during the export must be taken off again, since it applies to the whole
    // application.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ReportWindow, NamesWithAnExtensionAreKept)
{
    fake.saveName = path("listing.lst");
    window->SaveTxtFile();
    EXPECT_FALSE(ReadBytes(path("listing.lst")).isEmpty());
    // The suffix is for names without an extension; here it would have made listing.lst.txt.
    EXPECT_FALSE(QFile::exists(path("listing.lst.txt")));
}

TEST_F(ReportWindow, PrintingPaintsThePages)
{
    for (int i = 0; i < 120; ++i)
        window->add("printed line");
    fake.printOk = true;
    // Sends the print job to a file, so the painted result can be looked at without a printer.
    fake.printTo = path("printed.pdf");
    window->PrintMenu->trigger();
    EXPECT_TRUE(errors.defaults.empty());
    EXPECT_TRUE(ReadBytes(path("printed.pdf")).startsWith("%PDF-"));
}

// ---- window life ------------------------------------------------------------

TEST_F(ReportWindow, ClosingHidesAndSavesThePlacement)
{
    // Declared before the window, as the hooks hold references to these lists and the window may
    // call them for as long as it lives.
    QStringList saved, restored;
    ReportHooks hooks;
    hooks.saveWinPos = [&](QWidget&, const QString& key) { saved << key; };
    hooks.restoreWinPos = [&](QWidget&, const QString& key) { restored << key; };
    TzelLstF w(nullptr, hooks);
    // The placement is restored during construction, under the window's object name.
    EXPECT_EQ(restored, QStringList{QStringLiteral("zelLstF")});
    w.show();
    w.add("content");
    // close() returns false because the close is refused, yet the window is hidden and its
    // placement saved. The report therefore survives and can be shown again.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(saved, QStringList{QStringLiteral("zelLstF")});
    EXPECT_EQ(BlockTexts(*w.Editor()->document()).constLast(), QStringLiteral("content"));

    w.show();
    w.ExitMenu->trigger();
    // The Exit command hides this window in the same way and does not end the program.
    EXPECT_FALSE(w.isVisible());

    w.show();
    // This flag turns the next close into a real one, which is then accepted.
    w.Reallyexit = true;
    EXPECT_TRUE(w.close());
    // Two placements in total, after two calls of close() and one Exit command.
    EXPECT_EQ(saved.size(), 2);
}

TEST_F(ReportWindow, HelpAndAboutGoThroughTheHooks)
{
    int about = 0, contents = 0;
    std::vector<int> contexts;
    // Set after the window was built: hooks() gives access to the window's own set, so the
    // commands must look them up when they are triggered.
    window->hooks().showAbout = [&] { ++about; };
    window->hooks().showHelpContents = [&] { ++contents; };
    window->hooks().showHelp = [&](int c) { contexts.push_back(c); };
    window->AboutMenu->trigger();
    window->ContentsMenu->trigger();
    // The help key's action is looked for by its shortcut among the window's own actions.
    for (QAction* a : window->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::HelpContents))
            a->trigger();
    EXPECT_EQ(about, 1);
    EXPECT_EQ(contents, 1);
    // One call with the window's help context, so the key leads to this window's topic, while the
    // Contents item uses its own hook.
    EXPECT_EQ(contexts, std::vector<int>{29});
    EXPECT_EQ(window->HelpContext(), 29);
}

} // namespace
} // namespace korvane::test
