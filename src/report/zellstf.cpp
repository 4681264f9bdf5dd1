/*
 * Shows a running report in a rich-text editor and connects that editor to menus, toolbars, files,
 * PDF and printer. Report lines enter through add, which appends paragraphs to the editor's
 * document; Initialize puts the header there first, using what Setup stored. File commands ask a
 * dialog hook for a name, then run a Load or Save method inside runFileCommand, which turns
 * exceptions into an error message. The document's modified flag records unsaved work,
 * followedBlock_ records which heading the view holds at its top, and computationRunning_ blocks
 * replacing the report. The constructor must create the editor before the actions, and the actions
 * before the toolbars and menus.
 */
#include "report/zellstf.h"

#include "model/ezel_exception.h"
#include "report/linkfilter.h"
#include "report/pagedoutput.h"
#include "report/reporteditor.h"
#include "report/reportfiles.h"
#include "report/reporticons.h"
#include "report/rtfreader.h"
#include "report/rtfwriter.h"
#include "report/textformatting.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace korvane {

namespace {

// These strings go to the file dialogs as they stand; OpenAnyFile joins two of them with ";;",
// Qt's separator between filters.
constexpr const char* kTxtFilter = "TXT files (*.txt)";
constexpr const char* kRtfFilter = "RT files (*.rtf)";
constexpr const char* kPdfFilter = "PDF files (*.pdf)";
constexpr int kToolPanelHeight = 56;
// Measured in paragraphs of the document, so header lines and paragraphs typed by the user count
// too, and a heading counts as two.
constexpr int kLinesPerBreath = 200;

// The platform's plain error message: the application's title, the critical
// icon, one OK button, no beep.
class MessageBoxErrors : public ErrorSink {
public:
    explicit MessageBoxErrors(QWidget* parent) : parent_(parent) {}
    void ShowError(const std::string& message) override { DefaultError(message); }
    // Both entry points end in the same box, so a caller sees no difference between them while
    // this sink is in use.
    void DefaultError(const std::string& message) override
    {
        QMessageBox::critical(parent_, QGuiApplication::applicationDisplayName(), QString::fromStdString(message),
                              QMessageBox::Ok);
    }

private:
    // Not owned. The window holds this object through defaultErrors_, so the parent outlives it.
    QWidget* parent_;
};

// The busy cursor for the lifetime of the guard.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. That is why
    // copying is deleted: a copy's destructor would pop a second time. The destructor also runs
    // when an exception unwinds, so the normal cursor is back before runFileCommand shows the
    // error.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Gives the two formats add writes with: 10 points normal for lines, 14 points bold for headings.
// The weight is set in both cases, so neither depends on a default.
QTextCharFormat ReportFormat(int points, bool bold)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QStringLiteral("Courier New")});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // No colour of its own: on screen the text takes the window style's,
    // and on paper (PDF, printer) the page's black.
    return f;
}

// Matches the family and size of lineFormat_, so text without formats of its own looks like report
// lines. The TypeWriter hint makes Qt look for another typewriter-like font when the named one is
// not installed.
QFont ReportFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(10);
    f.setBold(false);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

} // namespace

// errors_ is initialised from defaultErrors_, so defaultErrors_ must stay declared before it in
// the class: members are initialised in declaration order. progress_ starts at a do-nothing
// object, which lets add call it without a null check.
TzelLstF::TzelLstF(QWidget* parent, ReportHooks hooks)
    : QMainWindow(parent), hooks_(std::move(hooks)), dialogs_(DefaultReportDialogs()),
      defaultErrors_(std::make_unique<MessageBoxErrors>(this)), errors_(defaultErrors_.get()),
      progress_(&NoProgress()), lineFormat_(ReportFormat(10, false)), headingFormat_(ReportFormat(14, true))
{
    setObjectName(QStringLiteral("zelLstF"));
    setWindowTitle(QStringLiteral("Report listing"));

    // Created before buildActions, whose lambdas copy this pointer. As a child of the window it
    // lives as long as the actions do.
    editor_ = new ReportEditor(this);
    editor_->setObjectName(QStringLiteral("Editor"));
    editor_->setFont(ReportFont());
    // Each report line stays on one row however narrow the window is, so columns made with spaces
    // keep their alignment.
    editor_->setLineWrapMode(QTextEdit::NoWrap);
    editor_->setAcceptRichText(true);
    connect(editor_, &ReportEditor::linkClicked, this, &TzelLstF::openLink);
    // The view keeps following the newest section as the window is shown or
    // resized, until the user scrolls the report himself.
    // (After the editor's own handling of the new size, which brings its
    // text cursor into view.)
    connect(editor_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        // One layout pass can change the range several times; the flag folds those signals into
        // one queued call. With the window as context object, Qt drops the call if the window is
        // destroyed first.
        if (followedBlock_ < 0 || followQueued_)
            return;
        followQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                followQueued_ = false;
                followNewSection();
            },
            Qt::QueuedConnection);
    });
    // Qt emits actionTriggered for the user's scroll bar actions but not for setValue, so the
    // scrolling done by followNewSection does not end the following by itself.
    connect(editor_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { followedBlock_ = -1; });

    // The order matters: the toolbars and menus insert the actions made here, refreshIcons walks
    // the list they were entered in, and the layout below needs the panel from buildToolbars.
    buildActions();
    buildToolbars();
    buildMenus();
    refreshIcons();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolPanel_);
    layout->addWidget(editor_, 1);
    setCentralWidget(central);

    // The client area below the menu is 702 x 464.
    resize(702, 464 + menuBar()->sizeHint().height());

    // The signals report later changes; the two direct calls below set the buttons for the state
    // the editor starts in.
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, [this] { updateFormatActions(); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { updateAlignmentActions(); });
    updateFormatActions();
    updateAlignmentActions();

    // Comes after resize, so that a stored placement wins over the default size. The key is the
    // object name set above, the same one closeEvent saves under.
    if (hooks_.restoreWinPos)
        hooks_.restoreWinPos(*this, objectName());
}

TzelLstF::~TzelLstF() = default;

QTextEdit* TzelLstF::Editor() const { return editor_; }

int TzelLstF::lineCount() const { return editor_->document()->blockCount(); }

// The address is kept, not a copy, so the object must outlive its use here; the same holds for
// setErrors.
void TzelLstF::setProgress(Progress& progress) { progress_ = &progress; }
void TzelLstF::setErrors(ErrorSink& errors) { errors_ = &errors; }
void TzelLstF::setDialogs(ReportDialogs dialogs) { dialogs_ = std::move(dialogs); }

// ---- the report-line protocol ------------------------------------------------

void TzelLstF::Setup(const std::string& n, const std::string& v, const std::string& cy, int hc)
{
    // Stores the values and leaves the text alone. The version appears with the next Initialize,
    // so Setup has to come first; the program name is read each time pages are decorated.
    ProgramName = n;
    ProgVersion = v;
    CopyYear = cy;
    helpContext_ = hc;
}

void TzelLstF::Initialize()
{
    // Painting is held back until the header is complete, so the emptied document is not shown in
    // between.
    editor_->setUpdatesEnabled(false);
    QTextDocument* doc = editor_->document();
    doc->clear();
    editor_->setFont(ReportFont());
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setBlockFormat(QTextBlockFormat());
    // Also formats the paragraph itself, so that it has the report font while it is still empty.
    c.setBlockCharFormat(lineFormat_);
    bool first = true;
    for (const std::string& line : ReportHeaderLines(ProgVersion)) {
        // A cleared document already has one paragraph, which the first line takes. Three header
        // lines thus give three paragraphs, numbers 0 to 2, with no empty one in front.
        if (!first)
            c.insertBlock(QTextBlockFormat(), lineFormat_);
        c.insertText(QString::fromStdString(line), lineFormat_);
        first = false;
    }
    c.endEditBlock();
    // The header is where a report starts, not an edit to undo.
    doc->clearUndoRedoStacks();
    doc->setModified(false);
    // An old number would point into the new text, and the header itself is not a section to
    // follow.
    followedBlock_ = -1;
    // Text the user types next gets the report format, whatever format was active before the
    // clear.
    editor_->setCurrentCharFormat(lineFormat_);
    toolPanel_->setFont(ReportFont());
    editor_->setUpdatesEnabled(true);
}

void TzelLstF::add(const std::string& s)
{
    QTextDocument* doc = editor_->document();
    // A separate cursor puts the line at the end wherever the user's own cursor stands. The edit
    // block makes the paragraph break and the text one undo step.
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    // Lines are separated by paragraph breaks; an empty document holds one
    // empty paragraph, which the first line takes. New lines never inherit
    // the alignment or list of a paragraph the user formatted.
    if (doc->isEmpty()) {
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(lineFormat_);
    } else {
        c.insertBlock(QTextBlockFormat(), lineFormat_);
    }
    // After a three-line header, a heading leaves paragraph 3 empty and takes paragraph 4 itself,
    // so followedBlock_ becomes 4. A plain line would simply take paragraph 3.
    if (IsReportHeading(s)) {
        // The line just begun stays empty; the heading follows it.
        c.insertBlock(QTextBlockFormat(), headingFormat_);
        c.insertText(QString::fromStdString(ReportHeadingText(s)), headingFormat_);
    } else {
        c.insertText(QString::fromStdString(s), lineFormat_);
    }
    c.endEditBlock();
    // Done after endEditBlock, because the layout learns of the change there and followNewSection
    // needs the heading's position.
    if (IsReportHeading(s))
        followedBlock_ = doc->lastBlock().blockNumber();
    // Called for plain lines too: each one lengthens the text below the heading and may let it
    // move further up.
    followNewSection();
    if (doc->blockCount() % kLinesPerBreath == 0)
        progress_->ProcessMessages();
}

void TzelLstF::followNewSection()
{
    if (followedBlock_ < 0)
        return;
    const QTextBlock heading = editor_->document()->findBlockByNumber(followedBlock_);
    if (!heading.isValid()) {
        followedBlock_ = -1;
        return;
    }
    // The scroll bar counts in the same pixels as the layout and limits the value to its range. A
    // heading at 900 with a maximum of 500 is scrolled to 500 for now; once the maximum has passed
    // 900, it reaches the top.
    const int top = static_cast<int>(editor_->document()->documentLayout()->blockBoundingRect(heading).top());
    editor_->verticalScrollBar()->setValue(top);
}

// Qt sets this flag on every change of the content, including lines from add. Loading, clearing
// and the two save commands reset it; printing and PDF export do not.
bool TzelLstF::HasUnsavedChanges() const { return editor_->document()->isModified(); }

AddProc TzelLstF::addProc()
{
    // The procedure holds a plain pointer to this window and must not be called after the window
    // is gone.
    return [this](const std::string& s) { add(s); };
}

// ---- files -------------------------------------------------------------------

void TzelLstF::LoadText(const QString& path)
{
    // Reading and decoding come before the editor is touched, so an exception here leaves the
    // shown report as it was.
    QString text = DecodeReportText(ReadWholeFile(path));
    // Pairs must be replaced before single carriage returns, or each pair would become two breaks.
    // "a\r\nb\r" turns into "a\nb\n" and, after the chop below, into the two paragraphs "a" and
    // "b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Saving adds one line break after the last line; loading drops it again.
    if (text.endsWith(u'\n'))
        text.chop(1);
    editor_->setPlainText(text);
    editor_->setFont(ReportFont());
    editor_->document()->setModified(false);
    // The number belonged to the replaced text.
    followedBlock_ = -1;
}

void TzelLstF::LoadRichText(const QString& path)
{
    const QByteArray bytes = ReadWholeFile(path);
    // The data is read into a document of its own, so when ReadRtf throws, the editor still holds
    // the old report and the unique_ptr deletes the unfinished one.
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(ReportFont());
    ReadRtf(bytes, *doc);
    // The editor deletes the document it made itself when it is given
    // another one; one loaded earlier is ours to delete.
    QTextDocument* old = editor_->document();
    // Must be asked before setDocument, which may delete the old document. On the first load the
    // parent is not the editor, so nothing is left to delete here; on the second, the parent set
    // by the first load marks the document as ours.
    const bool loadedEarlier = old->parent() == editor_;
    // The editor becomes the owner through the parent link, so the unique_ptr gives up its claim
    // in the next statement; otherwise the document would be deleted twice.
    doc->setParent(editor_);
    editor_->setDocument(doc.release());
    editor_->document()->setDefaultFont(ReportFont());
    // Runs at the end of the function, when the editor no longer uses the old document.
    const std::unique_ptr<QTextDocument> drop(loadedEarlier ? old : nullptr);
    editor_->document()->setModified(false);
    followedBlock_ = -1;
    // The buttons may still show the formats at the cursor of the old document.
    updateFormatActions();
    updateAlignmentActions();
}

void TzelLstF::SaveText(const QString& path) const
{
    // The text is complete before the file is touched. The line break added here is the one
    // LoadText removes, so saving and loading keep the number of paragraphs. The modified flag is
    // left to the calling command.
    WriteWholeFile(path, EncodeReportText(editor_->document()->toPlainText()));
}

void TzelLstF::SaveRichText(const QString& path) const { WriteWholeFile(path, WriteRtf(*editor_->document())); }

PageDecoration TzelLstF::pageDecoration() const
{
    PageDecoration deco;
    // Falls back to the built-in name while Setup has not given one.
    deco.headerLeft = QString::fromStdString(ProgramName.empty() ? std::string(kProgramName) : ProgramName);
    deco.headerRight = QStringLiteral("Report listing");
    return deco;
}

void TzelLstF::SavePdf(const QString& path) const
{
    WriteWholeFile(path, WritePdf(*editor_->document(), pageDecoration(), QStringLiteral("Report listing")));
}

// Exceptions derived from std::exception end here as a message in the current error sink. The
// result tells the save commands whether they may reset the modified flag.
bool TzelLstF::runFileCommand(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        ReportException(*errors_, e);
        return false;
    }
}

QString TzelLstF::askSaveName(const QString& filter, const QString& suffix)
{
    // A missing dialog hook counts as a cancelled dialog: callers stop at an empty name.
    if (!dialogs_.saveFileName)
        return {};
    const QString name = dialogs_.saveFileName(this, filter, suffix);
    // The extension of the chosen kind, also when the dialog did not add it.
    return WithDefaultSuffix(name, suffix);
}

void TzelLstF::openWith(const QString& filter, const std::function<void(const QString&)>& load)
{
    // Checked here as well as by disabling the actions, because the Open methods are public and
    // can be called without going through an action.
    if (computationRunning_ || !dialogs_.openFileName)
        return;
    const QString name = dialogs_.openFileName(this, filter);
    if (!name.isEmpty())
        runFileCommand([&] { load(name); });
}

void TzelLstF::OpenTxtFile()
{
    openWith(QString::fromLatin1(kTxtFilter), [this](const QString& name) { LoadText(name); });
}

void TzelLstF::OpenRtFile()
{
    openWith(QString::fromLatin1(kRtfFilter), [this](const QString& name) { LoadRichText(name); });
}

void TzelLstF::OpenAnyFile()
{
    openWith(QString::fromLatin1(kRtfFilter) + QStringLiteral(";;") + QString::fromLatin1(kTxtFilter),
             [this](const QString& name) {
                 // The last extension decides, in any case of letters, and the content is not
                 // examined: "A.RTF" is read as rich text, while "a.rtf.txt" and a name without
                 // extension are read as plain text.
                 if (QFileInfo(name).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
                     LoadRichText(name);
                 else
                     LoadText(name);
             });
}

bool TzelLstF::SaveTxtFile()
{
    const QString name = askSaveName(QString::fromLatin1(kTxtFilter), QStringLiteral("txt"));
    if (name.isEmpty() || !runFileCommand([&] { SaveText(name); }))
        return false;
    // Reached only after a successful write, so a cancelled or failed save still counts as unsaved
    // changes.
    editor_->document()->setModified(false);
    return true;
}

bool TzelLstF::SaveRtFile()
{
    // No path is remembered from an earlier load or save; the toolbar's Save also asks for a name
    // each time.
    const QString name = askSaveName(QString::fromLatin1(kRtfFilter), QStringLiteral("rtf"));
    if (name.isEmpty() || !runFileCommand([&] { SaveRichText(name); }))
        return false;
    editor_->document()->setModified(false);
    return true;
}

void TzelLstF::ExportToPdf()
{
    const QString name = askSaveName(QString::fromLatin1(kPdfFilter), QStringLiteral("pdf"));
    if (name.isEmpty())
        return;
    runFileCommand([&] {
        {
            // The inner braces end the busy cursor before the finished file is opened. When
            // SavePdf throws, the opening is skipped.
            BusyCursor busy;
            SavePdf(name);
        }
        if (dialogs_.openUrl)
            dialogs_.openUrl(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
    });
}

void TzelLstF::PrintReport()
{
    if (!dialogs_.print)
        return;
    // Passed to the dialog, which can change it before any painting starts; a false result means
    // nothing is printed.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Report listing"));
    if (!dialogs_.print(this, printer))
        return;
    runFileCommand([&] {
        BusyCursor busy;
        // Our page layout measures from the paper's corner.
        printer.setFullPage(true);
        // Qt gives 0 for both page numbers when no range was chosen.
        PaintPages(*editor_->document(), printer, pageDecoration(), printer.fromPage(), printer.toPage());
    });
}

void TzelLstF::ClearReport()
{
    if (!computationRunning_)
        Initialize();
}

// Hides directly, without passing through closeEvent, so Reallyexit and the placement hook play no
// part here.
void TzelLstF::ExitWindow() { hide(); }

void TzelLstF::openLink(const QString& href)
{
    // Spaces around the address are cut off because strict parsing does not tolerate them.
    if (IsOpenableLink(href) && dialogs_.openUrl)
        dialogs_.openUrl(QUrl(href.trimmed(), QUrl::StrictMode));
}

void TzelLstF::setComputationRunning(bool running)
{
    computationRunning_ = running;
    // A disabled action is greyed in menu and toolbar alike and its shortcut stops too, so Ctrl+O
    // is covered. Saving, printing and PDF export stay available during a computation.
    for (QAction* a : {OpenTxtMenu, OpenRtMenu, OpenBtn, ClearMenu})
        a->setEnabled(!running);
}

void TzelLstF::refreshIcons()
{
    // The pictures are drawn in the style's text colour.
    const QColor ink = palette().color(QPalette::WindowText);
    // The colour is fixed into each picture when it is drawn, so a new palette needs new pictures.
    // The list is filled by the tool helper in buildActions.
    for (const auto& [action, icon] : toolIcons_)
        action->setIcon(MakeReportIcon(icon, ink));
}

void TzelLstF::changeEvent(QEvent* e)
{
    // The base class handles the event first. An event that arrives before the actions exist finds
    // an empty list and does nothing.
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        refreshIcons();
}

void TzelLstF::closeEvent(QCloseEvent* e)
{
    // The placement is saved on both paths, before the window disappears.
    if (hooks_.saveWinPos)
        hooks_.saveWinPos(*this, objectName());
    if (Reallyexit) {
        e->accept();
        return;
    }
    // Refusing the event and hiding instead keeps the window and its report, so computations can
    // go on adding lines.
    e->ignore();
    hide();
}

// ---- formatting commands -----------------------------------------------------

void TzelLstF::insertPicture()
{
    if (!dialogs_.openFileName)
        return;
    const QString name =
        dialogs_.openFileName(this, QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
    if (name.isEmpty())
        return;
    // A reader object is used because it can say why loading failed, which a bare null image
    // cannot.
    QImageReader reader(name);
    const QImage image = reader.read();
    if (image.isNull()) {
        errors_->DefaultError("Cannot load picture \"" + name.toStdString() + "\". " +
                              reader.errorString().toStdString());
        return;
    }
    // The default limit of 640 pixels applies: a picture 1280 wide is shown 640 wide, one of 300
    // keeps its width.
    InsertPicture(*editor_, image);
}

void TzelLstF::insertSpecialCharacter()
{
    if (!dialogs_.specialCharacter)
        return;
    const QString s = dialogs_.specialCharacter(this);
    // Takes the place of the selection, if there is one.
    if (!s.isEmpty())
        editor_->textCursor().insertText(s);
}

void TzelLstF::insertHyperlink()
{
    if (!dialogs_.hyperlink)
        return;
    // The dialog starts with the selected text and the address of the link at the cursor, and
    // changes both variables in place.
    QString text = editor_->textCursor().selectedText();
    QString url = editor_->currentCharFormat().anchorHref();
    if (!dialogs_.hyperlink(this, text, url))
        return;
    // An unchanged text with a selection is passed as an empty string, which makes the selection
    // itself the link. If "page two" is selected and the user changes it to "page three", the new
    // text is inserted instead. Without a selection the text goes through as entered.
    InsertHyperlink(*editor_, text == editor_->textCursor().selectedText() && editor_->textCursor().hasSelection()
                                  ? QString()
                                  : text,
                    url);
}

void TzelLstF::chooseTextColor()
{
    if (!dialogs_.color)
        return;
    const QColor c = dialogs_.color(this, editor_->textColor(), QStringLiteral("Text colour"));
    SetTextColor(*editor_, c);
}

void TzelLstF::chooseBackgroundColor()
{
    if (!dialogs_.color)
        return;
    // Starts from yellow rather than from the background at the cursor, unlike the text colour
    // above.
    const QColor c = dialogs_.color(this, Qt::yellow, QStringLiteral("Background colour"));
    SetBackgroundColor(*editor_, c);
}

void TzelLstF::updateFormatActions()
{
    // One button stands for the whole group, since buildActions makes them together.
    if (!BoldBtn)
        return;
    const QTextCharFormat f = editor_->currentCharFormat();
    // The commands are connected to triggered, which setChecked does not emit, so showing a state
    // here never applies a format. DemiBold and anything heavier counts as bold.
    BoldBtn->setChecked(f.fontWeight() >= QFont::DemiBold);
    ItalicBtn->setChecked(f.fontItalic());
    UnderlineBtn->setChecked(f.fontUnderline());
    StrikeBtn->setChecked(f.fontStrikeOut());
    SubscriptBtn->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSubScript);
    SuperscriptBtn->setChecked(f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
}

void TzelLstF::updateAlignmentActions()
{
    if (!AlignLeftBtn)
        return;
    // The mask removes the vertical bits, which would upset the comparisons below.
    const Qt::Alignment a = editor_->alignment() & Qt::AlignHorizontal_Mask;
    AlignCenterBtn->setChecked(a == Qt::AlignHCenter);
    AlignRightBtn->setChecked(a == Qt::AlignRight);
    // Left is the remaining case, so justified text shows the left button pressed as well.
    AlignLeftBtn->setChecked(a != Qt::AlignHCenter && a != Qt::AlignRight);
    // Null outside a list; then both buttons are released. A list of another style also shows
    // neither.
    const QTextList* list = editor_->textCursor().currentList();
    BulletsBtn->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
    NumberingBtn->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
}

// ---- actions, menus, toolbars ------------------------------------------------

void TzelLstF::buildActions()
{
    // Each action belongs to the window and can be found by its object name. The slot hears
    // triggered, which fires on the user's click or shortcut but not on setChecked.
    auto make = [this](const char* name, const QString& text, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Adds the entry in toolIcons_ that gives the button its picture; the picture itself is drawn
    // later by refreshIcons.
    auto tool = [&](const char* name, ReportIcon icon, const QString& hint, auto slot, bool checkable = false) {
        QAction* a = make(name, hint, slot);
        toolIcons_.emplace_back(a, icon);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setCheckable(checkable);
        return a;
    };
    QTextEdit* ed = editor_;

    OpenTxtMenu = make("OpenTxtMenu", QStringLiteral("Open TXT file ..."), [this] { OpenTxtFile(); });
    OpenRtMenu = make("OpenRtMenu", QStringLiteral("Open RT file ..."), [this] { OpenRtFile(); });
    SaveTxtMenu = make("SaveTxtMenu", QStringLiteral("Save TXT file ..."), [this] { SaveTxtFile(); });
    SaveRtMenu = make("SaveRtMenu", QStringLiteral("Save RT file ..."), [this] { SaveRtFile(); });
    ClearMenu = make("ClearMenu", QStringLiteral("Clear"), [this] { ClearReport(); });
    PrintMenu = make("PrintMenu", QStringLiteral("Print..."), [this] { PrintReport(); });
    ExportPdfMenu = make("ExportPdfMenu", QStringLiteral("Export to PDF ..."), [this] { ExportToPdf(); });
    ExitMenu = make("ExitMenu", QStringLiteral("E&xit"), [this] { ExitWindow(); });
    SelectAllMenu = make("SelectAllMenu", QStringLiteral("Select all"), [ed] { ed->selectAll(); });
    CutMenu = make("CutMenu", QStringLiteral("Cut"), [ed] { ed->cut(); });
    CopyMenu = make("CopyMenu", QStringLiteral("Copy"), [ed] { ed->copy(); });
    PasteMenu = make("PasteMenu", QStringLiteral("Paste"), [ed] { ed->paste(); });
    ContentsMenu = make("ContentsMenu", QStringLiteral("Contents"), [this] {
        if (hooks_.showHelpContents)
            hooks_.showHelpContents();
    });
    AboutMenu = make("AboutMenu", QStringLiteral("&About..."), [this] {
        if (hooks_.showAbout)
            hooks_.showAbout();
    });

    OpenBtn = tool("OpenBtn", ReportIcon::Open, QStringLiteral("Open (Ctrl+O)"), [this] { OpenAnyFile(); });
    OpenBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveBtn = tool("SaveBtn", ReportIcon::Save, QStringLiteral("Save (Ctrl+S)"), [this] { SaveRtFile(); });
    SaveBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The editor itself answers Ctrl+X, C, V, Z and Y; the buttons only name them.
    CutBtn = tool("CutBtn", ReportIcon::Cut, QStringLiteral("Cut (Ctrl+X)"), [ed] { ed->cut(); });
    CopyBtn = tool("CopyBtn", ReportIcon::Copy, QStringLiteral("Copy (Ctrl+C)"), [ed] { ed->copy(); });
    PasteBtn = tool("PasteBtn", ReportIcon::Paste, QStringLiteral("Paste (Ctrl+V)"), [ed] { ed->paste(); });
    UndoBtn = tool("UndoBtn", ReportIcon::Undo, QStringLiteral("Undo (Ctrl+Z)"), [ed] { ed->undo(); });
    RedoBtn = tool("RedoBtn", ReportIcon::Redo, QStringLiteral("Redo (Ctrl+Y)"), [ed] { ed->redo(); });
    // The signals below report changes, so the starting state, with no selection and nothing to
    // undo, has to be set by hand.
    CutBtn->setEnabled(false);
    CopyBtn->setEnabled(false);
    UndoBtn->setEnabled(false);
    RedoBtn->setEnabled(false);
    // These are signals of the editor, not of its document, so they keep working after
    // LoadRichText has exchanged the document.
    connect(ed, &QTextEdit::copyAvailable, CutBtn, &QAction::setEnabled);
    connect(ed, &QTextEdit::copyAvailable, CopyBtn, &QAction::setEnabled);
    connect(ed, &QTextEdit::undoAvailable, UndoBtn, &QAction::setEnabled);
    connect(ed, &QTextEdit::redoAvailable, RedoBtn, &QAction::setEnabled);
    // Ctrl+Y is not the desktop's redo key everywhere.
    auto* redoKey = new QAction(this);
    redoKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Limits the key to this window and its children. The action is in no menu or toolbar, so
    // addAction is what makes its shortcut work.
    redoKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(redoKey, &QAction::triggered, ed, &QTextEdit::redo);
    addAction(redoKey);
    // F1: help at the window's context.
    auto* helpKey = new QAction(this);
    helpKey->setShortcut(QKeySequence::HelpContents);
    helpKey->setShortcutContext(Qt::WindowShortcut);
    connect(helpKey, &QAction::triggered, this, [this] {
        // The context is read when the key is pressed, so a later Setup takes effect; until then
        // it is 0.
        if (hooks_.showHelp)
            hooks_.showHelp(helpContext_);
    });
    addAction(helpKey);

    BoldBtn = tool("BoldBtn", ReportIcon::Bold, QStringLiteral("Bold"), [ed] { ToggleBold(*ed); }, true);
    ItalicBtn = tool("ItalicBtn", ReportIcon::Italic, QStringLiteral("Italic"), [ed] { ToggleItalic(*ed); }, true);
    UnderlineBtn =
        tool("UnderlineBtn", ReportIcon::Underline, QStringLiteral("Underline"), [ed] { ToggleUnderline(*ed); }, true);
    StrikeBtn =
        tool("StrikeBtn", ReportIcon::Strike, QStringLiteral("Strikethrough"), [ed] { ToggleStrikeOut(*ed); }, true);
    SubscriptBtn =
        tool("SubscriptBtn", ReportIcon::Subscript, QStringLiteral("Subscript"), [ed] { ToggleSubscript(*ed); }, true);
    SuperscriptBtn = tool("SuperscriptBtn", ReportIcon::Superscript, QStringLiteral("Superscript"),
                          [ed] { ToggleSuperscript(*ed); }, true);
    PictureBtn = tool("PictureBtn", ReportIcon::Picture, QStringLiteral("Insert picture"), [this] { insertPicture(); });
    SpecialCharBtn = tool("SpecialCharBtn", ReportIcon::SpecialChar, QStringLiteral("Insert special character"),
                          [this] { insertSpecialCharacter(); });
    BulletsBtn = tool("BulletsBtn", ReportIcon::Bullets, QStringLiteral("Bullets"), [this, ed] {
        ToggleList(*ed, QTextListFormat::ListDisc);
        // Changing the list does not move the cursor, so cursorPositionChanged cannot be relied on
        // to refresh the buttons.
        updateAlignmentActions();
    }, true);
    NumberingBtn = tool("NumberingBtn", ReportIcon::Numbering, QStringLiteral("Numbering"), [this, ed] {
        ToggleList(*ed, QTextListFormat::ListDecimal);
        updateAlignmentActions();
    }, true);
    TextColorBtn =
        tool("TextColorBtn", ReportIcon::TextColor, QStringLiteral("Text colour"), [this] { chooseTextColor(); });
    BackColorBtn = tool("BackColorBtn", ReportIcon::BackColor, QStringLiteral("Background colour"),
                        [this] { chooseBackgroundColor(); });
    // Builds one slot per alignment. A click flips the clicked button by itself, so clicking
    // "Align left" on left-aligned text would release it; the update afterwards sets all three
    // from the real alignment.
    auto align = [this, ed](Qt::Alignment a) {
        return [this, ed, a] {
            ed->setAlignment(a);
            updateAlignmentActions();
        };
    };
    AlignLeftBtn = tool("AlignLeftBtn", ReportIcon::AlignLeft, QStringLiteral("Align left"), align(Qt::AlignLeft), true);
    AlignCenterBtn =
        tool("AlignCenterBtn", ReportIcon::AlignCenter, QStringLiteral("Centre"), align(Qt::AlignHCenter), true);
    AlignRightBtn =
        tool("AlignRightBtn", ReportIcon::AlignRight, QStringLiteral("Align right"), align(Qt::AlignRight), true);
    HyperlinkBtn =
        tool("HyperlinkBtn", ReportIcon::Hyperlink, QStringLiteral("Insert hyperlink"), [this] { insertHyperlink(); });
    IndentBtn = tool("IndentBtn", ReportIcon::Indent, QStringLiteral("Increase indent"), [ed] { ChangeIndent(*ed, 1); });
    UnindentBtn =
        tool("UnindentBtn", ReportIcon::Unindent, QStringLiteral("Decrease indent"), [ed] { ChangeIndent(*ed, -1); });
}

// Inserts the existing actions, so disabling one in setComputationRunning also greys its menu
// entry. The constructor fills the menu bar before it adds the bar's height to the window size.
void TzelLstF::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(OpenTxtMenu);
    file->addAction(OpenRtMenu);
    file->addAction(SaveTxtMenu);
    file->addAction(SaveRtMenu);
    file->addAction(ClearMenu);
    file->addAction(PrintMenu);
    file->addAction(ExportPdfMenu);
    file->addAction(ExitMenu);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addAction(SelectAllMenu);
    edit->addAction(CutMenu);
    edit->addAction(CopyMenu);
    edit->addAction(PasteMenu);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(ContentsMenu);
    help->addAction(AboutMenu);
}

void TzelLstF::buildToolbars()
{
    toolPanel_ = new QWidget(this);
    toolPanel_->setObjectName(QStringLiteral("ToolPanel"));
    // Two toolbars share the 56 pixels: less the margins of 1 above and below, 54 remain, about 27
    // for each row of 16-pixel icons.
    toolPanel_->setFixedHeight(kToolPanelHeight);
    // The panel and its toolbars take the window style's colours.
    toolPanel_->setAutoFillBackground(true);
    auto* rows = new QVBoxLayout(toolPanel_);
    rows->setContentsMargins(2, 1, 2, 1);
    rows->setSpacing(0);

    // The bars are plain widgets in the panel's layout, outside the main window's own toolbar
    // areas. They stack in the order of the calls, so the edit bar lies above the format bar.
    auto bar = [this, rows](const char* name) {
        auto* b = new QToolBar(toolPanel_);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(16, 16));
        b->setMovable(false);
        b->setFloatable(false);
        b->layout()->setSpacing(1);
        rows->addWidget(b);
        return b;
    };
    editBar_ = bar("EditToolBar");
    for (QAction* a : {OpenBtn, SaveBtn})
        editBar_->addAction(a);
    editBar_->addSeparator();
    for (QAction* a : {CopyBtn, PasteBtn, CutBtn})
        editBar_->addAction(a);
    editBar_->addSeparator();
    for (QAction* a : {UndoBtn, RedoBtn})
        editBar_->addAction(a);

    formatBar_ = bar("FormatToolBar");
    // In this and the following loops, the order in the braces is the order on screen.
    for (QAction* a : {BoldBtn, ItalicBtn, UnderlineBtn, StrikeBtn, SubscriptBtn, SuperscriptBtn})
        formatBar_->addAction(a);
    formatBar_->addSeparator();
    for (QAction* a : {PictureBtn, SpecialCharBtn})
        formatBar_->addAction(a);
    formatBar_->addSeparator();
    for (QAction* a : {BulletsBtn, NumberingBtn})
        formatBar_->addAction(a);
    formatBar_->addSeparator();
    for (QAction* a : {TextColorBtn, BackColorBtn})
        formatBar_->addAction(a);
    formatBar_->addSeparator();
    for (QAction* a : {AlignLeftBtn, AlignCenterBtn, AlignRightBtn})
        formatBar_->addAction(a);
    formatBar_->addSeparator();
    for (QAction* a : {HyperlinkBtn, IndentBtn, UnindentBtn})
        formatBar_->addAction(a);
}

} // namespace korvane
