#pragma once
// The report listing window: one rich-text editor that every computation of
// the program writes its account into, line by line, through `add`. The
// window lives from start-up to the end of the program; closing it only
// hides it. The user can edit, print, save (text, rich text, PDF) and reload
// the report.

#include "model/error_sink.h"
#include "model/progress.h"
#include "model/report_lines.h"
#include "report/pagedoutput.h"
#include "report/reportdialogs.h"
#include "report/reporticons.h"

#include <QMainWindow>
#include <QTextCharFormat>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QTextEdit;
class QToolBar;

namespace korvane {

class ReportEditor;

// What the main window connects the report window to.
struct ReportHooks {
    // Window placement under "WinPos"/key: saved when the window closes,
    // restored when it is created.
    std::function<void(QWidget& window, const QString& key)> saveWinPos;
    std::function<void(QWidget& window, const QString& key)> restoreWinPos;
    std::function<void()> showAbout;
    std::function<void(int context)> showHelp; // F1: the window's help context
    std::function<void()> showHelpContents;
};

class TzelLstF : public QMainWindow {
    Q_OBJECT
public:
    explicit TzelLstF(QWidget* parent = nullptr, ReportHooks hooks = {});
    ~TzelLstF() override;

    // Program name, version and copyright year for the header, and the
    // window's help context.
    void Setup(const std::string& n, const std::string& v, const std::string& cy, int hc);
    // Clears the report and writes the three header lines.
    void Initialize();
    // Appends one report line; a line longer than two characters that starts
    // with "@H" is a heading (an empty line, then the heading in large bold).
    // The view follows the report: a new heading is scrolled to the top of
    // the window (as far as the text below it allows), until the user
    // scrolls the report himself.
    void add(const std::string& s);
    // The report-line procedure bound to `add`.
    AddProc addProc();

    // Where `add` lets the interface breathe (every 200 editor lines).
    void setProgress(Progress& progress);
    // Where file errors are shown (the platform's plain error message by default).
    void setErrors(ErrorSink& errors);
    void setDialogs(ReportDialogs dialogs);
    ReportHooks& hooks() { return hooks_; }

    int HelpContext() const { return helpContext_; }
    // Lines were added or edits made since the report was last saved (as
    // text or rich text), loaded or cleared.
    bool HasUnsavedChanges() const;
    QTextEdit* Editor() const;
    int lineCount() const;

    // Closing hides the window while this is false.
    bool Reallyexit = false;
    std::string ProgramName;
    std::string ProgVersion;
    std::string CopyYear;

    // The menu commands (each asks for its file through the dialogs).
    void OpenTxtFile();
    void OpenRtFile();
    void OpenAnyFile(); // the toolbar's Open: rich text or plain text by extension
    // True when the report was written (false: cancelled or failed, the
    // failure shown).
    bool SaveTxtFile();
    bool SaveRtFile();
    void ClearReport();
    void PrintReport();
    void ExportToPdf();
    void ExitWindow();

    // The same without dialogs; they throw EInOutError and leave the report
    // unchanged on failure.
    void LoadText(const QString& path);
    void LoadRichText(const QString& path);
    void SaveText(const QString& path) const;
    void SaveRichText(const QString& path) const;
    void SavePdf(const QString& path) const;

    // A clicked link: opened only when it is a web or mail address.
    void openLink(const QString& href);

public slots:
    // Loading a file into the report and "Clear" would pull the report from
    // under a running computation: they are disabled while one runs.
    void setComputationRunning(bool running);

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolbars();
    void updateFormatActions();
    void refreshIcons();
    void updateAlignmentActions();
    bool runFileCommand(const std::function<void()>& command);
    void followNewSection();
    void openWith(const QString& filter, const std::function<void(const QString&)>& load);
    PageDecoration pageDecoration() const;
    QString askSaveName(const QString& filter, const QString& suffix);
    void insertPicture();
    void insertSpecialCharacter();
    void insertHyperlink();
    void chooseTextColor();
    void chooseBackgroundColor();

    ReportHooks hooks_;
    ReportDialogs dialogs_;
    std::unique_ptr<ErrorSink> defaultErrors_;
    ErrorSink* errors_;
    Progress* progress_;
    int helpContext_ = 0;
    bool computationRunning_ = false;
    // The heading the view keeps at its top (-1: none).
    int followedBlock_ = -1;
    bool followQueued_ = false;
    // The toolbar pictures, drawn again when the window style changes.
    std::vector<std::pair<QAction*, ReportIcon>> toolIcons_;

    ReportEditor* editor_ = nullptr;
    QWidget* toolPanel_ = nullptr;
    QToolBar* editBar_ = nullptr;
    QToolBar* formatBar_ = nullptr;
    QTextCharFormat lineFormat_;
    QTextCharFormat headingFormat_;

public:
    // Menu items and toolbar buttons (also reachable by object name).
    QAction *OpenTxtMenu = nullptr, *OpenRtMenu = nullptr, *SaveTxtMenu = nullptr, *SaveRtMenu = nullptr,
            *ClearMenu = nullptr, *PrintMenu = nullptr, *ExportPdfMenu = nullptr, *ExitMenu = nullptr,
            *SelectAllMenu = nullptr, *CutMenu = nullptr, *CopyMenu = nullptr, *PasteMenu = nullptr,
            *ContentsMenu = nullptr, *AboutMenu = nullptr;
    QAction *OpenBtn = nullptr, *SaveBtn = nullptr, *CopyBtn = nullptr, *PasteBtn = nullptr, *CutBtn = nullptr,
            *UndoBtn = nullptr, *RedoBtn = nullptr;
    QAction *BoldBtn = nullptr, *ItalicBtn = nullptr, *UnderlineBtn = nullptr, *StrikeBtn = nullptr,
            *SubscriptBtn = nullptr, *SuperscriptBtn = nullptr, *PictureBtn = nullptr, *SpecialCharBtn = nullptr,
            *BulletsBtn = nullptr, *NumberingBtn = nullptr, *TextColorBtn = nullptr, *BackColorBtn = nullptr,
            *AlignLeftBtn = nullptr, *AlignCenterBtn = nullptr, *AlignRightBtn = nullptr,
            *HyperlinkBtn = nullptr, *IndentBtn = nullptr, *UnindentBtn = nullptr;
};

} // namespace korvane
