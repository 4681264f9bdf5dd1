#pragma once
// The main window: the controls of the analysis, its menus, the progress
// bar, and the Qt side of the analysis session.
//
// The window computes nothing itself. Every button and menu item calls one
// session operation, and after every call (and whenever the session says
// its controls changed) the window shows the session's control table on its
// widgets: enabled, visible, ticked, caption and hint. While a computation
// runs (or anything else that shows the busy cursor) every command, option
// item and dialog OK button is disabled and closing waits until it ends;
// the window keeps repainting and the gauge moves.
//
// Creation runs the start-up sequence of the program, closing its shutdown.

#include "app/session.h"
#include "app/session_ui.h"
#include "gui/filedialogs.h"
#include "gui/plotwindows.h"
#include "gui/startup.h"
#include "io/inifile.h"
#include "ui/alphaform.h"
#include "ui/zelvars.h"
#include "ui/qt_sinks.h"
#include "ui/winpos.h"
#include "ui/weblinks.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QRadioButton;
class QPushButton;
class QShortcut;

namespace korvane {

class TzelLstF;
class WindowProgress;

// The answers to "Save the report before closing?".
enum class SaveReportAnswer { Save, Discard, Cancel };

// What the window asks of the desktop, replaceable by tests: the file
// dialogs, the information box, the question before closing, the notice that
// closing waits for a computation, the message boxes and the browser.
struct MainWindowHooks {
    std::function<std::optional<std::string>(QWidget* parent, const FileRequest&)> openFileName;
    std::function<std::optional<std::string>(QWidget* parent, const FileRequest&)> saveFileName;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
    std::function<SaveReportAnswer(QWidget* parent)> askSaveReport;
    // Must not block: it is shown while a computation goes on.
    std::function<void(QWidget* parent, const QString& text)> closeNotice;
    UrlOpener openUrl;
    // The column of the groups file's labels (AskGroupColumn).
    std::function<std::optional<std::string>(QWidget* parent, const GroupColumnChoices&)> groupColumn;
    MessagePresenter* presenter = nullptr; // not owned; null: the real boxes
};

class TkorvaneF : public QMainWindow, private SessionUi {
    Q_OBJECT
public:
    explicit TkorvaneF(const StartupPlaces& places = CurrentStartupPlaces(), MainWindowHooks hooks = {});
    ~TkorvaneF() override;

    Session& session() { return *session_; }
    const Session& session() const { return *session_; }
    TzelLstF* zelLstF() const { return zelLstF_.get(); }
    // The open settings file (always open; one that cannot be read or
    // written was reported at start-up).
    IniFile& iniFile() { return *ini_; }
    const std::string& IniFileName() const { return iniFileName_; }
    const QString& ExamplesFolder() const { return examplesFolder_; }

    // The widget or menu item of a control (exactly one of the two is set).
    QWidget* ControlWidget(Control c) const;
    QAction* ControlAction(Control c) const;
    // The whole caption a control shows (a label too long for its place is
    // shortened on screen and carries the whole text as its tooltip).
    QString ControlCaption(Control c) const;
    QProgressBar* Gauge() const { return gauge_; }
    QPushButton* StopButton() const { return stopBtn_; }

    TzelVarsF* zelVarsF() const { return zelVarsF_; }
    // The plot windows and their settings (null after shutdown).
    PlotWindows* plotWindows() const { return plotWindows_.get(); }
    TAlphaF* AlphaF() const { return alphaF_; }

    // Opens a landmark file as the shape data (dataset 2) of the current
    // mode, as the Data button does with the file chosen in its dialog: the
    // file named on the command line. A file that cannot be read gets the
    // reader's message.
    void OpenDataFile(const QString& file);

    // A computation (or a file being read) is under way.
    bool Busy() const;
    // Closing was asked for while busy and waits for the end.
    bool ClosePending() const { return closePending_; }

    // The design scale: 1 when the captions fit the designed client area of
    // 318 x 254, larger when the fonts of this desktop need more room.
    double LayoutScale() const { return scale_; }
    static constexpr int kDesignWidth = 318;
    static constexpr int kDesignHeight = 254;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The dialogs of the commands: a file name or a number, nothing when
    // cancelled.
    std::optional<std::string> AskOpenFileName(const FileRequest& request);
    std::optional<std::string> AskSaveFileName(const FileRequest& request);
    std::optional<int> AskInteger(const IntegerRequest& request);
    // The pair-of-blocks dialog, modal; its OK runs the session's SetPair.
    void AskPair(const BlockPairRequest& request);

    // SessionUi
    void Show(Display what) override;
    void CloseViews(Stage from) override;
    void Withdraw(Question question) override;
    void Focus(Control c) override;
    void ControlsChanged() override;
    void ComputationStarted() override;
    void ComputationFinished() override;
    void RunLongWork(WorkEvents& events, const std::function<void()>& work) override;
    void OfferCancel(bool offered) override;

    friend class WindowProgress;
    void BusyChanged();

    // --- start-up
    void BuildControls();
    void BuildMenus();
    void BuildStopButton(QWidget* parent);
    void SetTabOrder();
    void OpenSettings(const StartupPlaces& places);
    void CreateReportWindow();
    void Bind();

    // --- layout
    struct Placed {
        QWidget* widget;
        QRect design; // in the 318 x 254 design, relative to its parent
    };
    void Place(QWidget* w, QRect design);
    void Relayout();
    double NeededScale() const;

    // --- commands
    // Runs one session operation; a failure that escapes it (a settings
    // file that cannot be written) is shown, never lost in the event loop.
    void Run(const std::function<void()>& op);
    void AskAndSave(SaveItem item);
    // The files the analysis has read, for the save dialog's question.
    std::vector<LoadedInput> LoadedInputs() const;
    void BindCommand(Command cmd, const std::function<void()>& op);
    void BindButton(Control c, const std::function<void()>& op);
    void BindAction(Control c, const std::function<void()>& op);
    void MirrorControls();
    bool AvailableWhileBusy(Control c) const;
    void SetLabelText(QLabel* label, const QString& text);
    void ViewReport();
    void ClearReport();
    void WindowStyleOptions();
    void ShowAbout();
    void OpenWebSite();
    void ShowSelectVariables(const VariableChoices& choices);
    void ShowAlphaDialog(const std::string& entry);
    void ShutDown();
    // Stop or Escape: the running command is asked to stop (when it can).
    void RequestCancel();
    // Whether the report may go: nothing unsaved, or the user saved it or
    // chose to discard it.
    bool ReportMayClose();

    MainWindowHooks hooks_;
    QString examplesFolder_;
    std::string iniFileName_;
    std::unique_ptr<IniFile> ini_;
    bool settingsWritable_ = true;
    QtErrorSink errors_;
    std::unique_ptr<WindowProgress> progress_;
    std::unique_ptr<TzelLstF> zelLstF_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<PlotWindows> plotWindows_;

    std::array<QWidget*, kControlCount> widgets_{};
    std::array<QAction*, kControlCount> actions_{};
    std::vector<QMenu*> submenus_;
    std::array<QString, kControlCount> captions_{};
    std::vector<Placed> placed_;
    QWidget* client_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QLabel* logo_ = nullptr;
    QPointer<WinPosKeeper> winPosKeeper_;
    double scale_ = 1.0;

    QPointer<TzelVarsF> zelVarsF_;
    QPointer<TAlphaF> alphaF_;

    QPushButton* stopBtn_ = nullptr;
    QShortcut* stopKey_ = nullptr;
    bool cancelOffered_ = false;
    bool cancelRequested_ = false;
    bool running_ = false;
    bool closePending_ = false;
    bool shutDown_ = false;
    std::optional<Control> pendingFocus_;
};

} // namespace korvane
