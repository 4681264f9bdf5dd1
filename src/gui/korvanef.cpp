#include "gui/korvanef.h"

#include "gui/filedialogs.h"
#include "gui/groupcolumn.h"
#include "io/settingsfile.h"
#include "model/numfmt.h"
#include "report/zellstf.h"
#include "ui/aboutbox.h"
#include "ui/alphaform.h"
#include "ui/blockpair.h"
#include "ui/getdims.h"
#include "ui/help.h"
#include "ui/logo.h"
#include "ui/styles.h"
#include "ui/stylesdialog.h"
#include "ui/winpos.h"
#include "ui/zelvars.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace korvane {

// The window's gauge and busy cursor; anything that shows the busy cursor
// (a computation, a file being read) makes the window busy.
class WindowProgress : public QtProgress {
public:
    WindowProgress(TkorvaneF& window, QProgressBar* gauge) : QtProgress(gauge), window_(window) {}

    void BeginBusy() override
    {
        QtProgress::BeginBusy();
        if (BusyDepth() == 1)
            window_.BusyChanged();
    }
    void EndBusy() override
    {
        const bool wasBusy = BusyDepth() > 0;
        QtProgress::EndBusy();
        if (wasBusy && BusyDepth() == 0)
            window_.BusyChanged();
    }

    // The Stop button or Escape, while a command that can stop runs.
    bool Canceled() override { return window_.cancelRequested_; }

private:
    TkorvaneF& window_;
};

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void ShowInformationBox(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

SaveReportAnswer AskSaveReportBox(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), QStringLiteral("Save the report before closing?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveReportAnswer::Save;
    case QMessageBox::Discard:
        return SaveReportAnswer::Discard;
    default:
        return SaveReportAnswer::Cancel;
    }
}

// A box that does not wait for its answer: the computation goes on under it.
void ShowCloseNotice(QWidget* parent, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("CloseNotice"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

const char* const kCloseWhenDone = "Korvane will close when the running computation has finished.";

// The design's text height: the form was laid out for a font whose lines
// are 13 pixels high.
constexpr double kDesignTextHeight = 13.0;

} // namespace

// --- start-up ------------------------------------------------------------------------

TkorvaneF::TkorvaneF(const StartupPlaces& places, MainWindowHooks hooks)
    : hooks_(std::move(hooks)), examplesFolder_(places.examplesFolder), errors_(this, hooks_.presenter)
{
    if (!hooks_.openFileName)
        hooks_.openFileName = RunOpenDialog;
    if (!hooks_.saveFileName)
        hooks_.saveFileName = [this](QWidget* parent, const FileRequest& r) {
            return RunSaveDialog(parent, r, LoadedInputs());
        };
    if (!hooks_.information)
        hooks_.information = ShowInformationBox;
    if (!hooks_.askSaveReport)
        hooks_.askSaveReport = AskSaveReportBox;
    if (!hooks_.closeNotice)
        hooks_.closeNotice = ShowCloseNotice;
    if (!hooks_.openUrl)
        hooks_.openUrl = DesktopUrlOpener();
    if (!hooks_.groupColumn)
        hooks_.groupColumn = AskGroupColumn;

    setObjectName(QStringLiteral("korvaneF"));
    BuildControls();
    BuildMenus();
    progress_ = std::make_unique<WindowProgress>(*this, gauge_);

    // 1. The help pages.
    InitUiResources();
    // 2. The settings folder and file.
    OpenSettings(places);
    // 3. The caption: the version, a blank and the word-size text (empty).
    setWindowTitle(Q(kProgName) + QStringLiteral(" ver. ") + Q(kProgVersion) + QLatin1Char(' ') + Q(kBits));
    // 4. The stored window style ("Iceberg Classico" when none or unknown).
    ApplyStoredStyle(*ini_);
    // 5. The program keys.
    if (settingsWritable_) {
        try {
            WriteProgramKeys(*ini_);
        } catch (const std::exception& e) {
            settingsWritable_ = false;
            errors_.DefaultError(std::string(e.what()) + "\nSettings will not be kept in this run.");
        }
    }
    // 6. The decimal character (the session ticks its menu item).
    SetDecimalChar(ReadDecimalCharSetting(*ini_));
    // 7, 8. The analysis state in its initial condition, the commands disabled.
    session_ = std::make_unique<Session>(
        static_cast<SessionUi&>(*this), errors_, *progress_,
        [this](const std::string& line) {
            if (zelLstF_)
                zelLstF_->add(line);
        },
        settingsWritable_ ? ini_.get() : nullptr);
    // 9. The report window with its header; AddLine writes to it from now on.
    CreateReportWindow();
    // 10. The plot settings; a stored plot setting that is no number is
    // reported, and the plot windows stay closed.
    PlotWindows::Hooks plotHooks;
    plotHooks.viewReport = [this] { ViewReport(); };
    plotHooks.save = [this](SaveItem item) { Run([this, item] { AskAndSave(item); }); };
    plotWindows_ = std::make_unique<PlotWindows>(*this, *ini_, std::move(plotHooks));
    if (!plotWindows_->SettingsProblem().empty())
        errors_.DefaultError(plotWindows_->SettingsProblem());

    Bind();
    SetTabOrder();
    // The captions first: the room the design needs depends on them.
    MirrorControls();
    Relayout();

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(kHelpMainWindow); });

    // Centred on the screen unless it remembers its place.
    winPosKeeper_ = new WinPosKeeper(*this, ini_.get(), "korvaneF", WinPosRole::MainWindow);
    if (!winPosKeeper_->Restored()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const QSize size = layout()->totalSizeHint();
            move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    widgets_[static_cast<std::size_t>(Control::ReadVariables1Btn)]->setFocus();
}

TkorvaneF::~TkorvaneF()
{
    // Qt closes a window once more as it destroys it; that is no closing by
    // the user, and the settings file goes before the QWidget part does.
    delete winPosKeeper_;
    zelLstF_.reset();
    // The dialogs and the About box belong to this window and note their
    // placement in the settings file as they go: free them while it is open.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow())
            delete child;
    }
}

void TkorvaneF::OpenSettings(const StartupPlaces& places)
{
    const SettingsPlace place = SettingsPlaceOf(places);
    // Said once the window is on the screen, over it.
    if (!place.notice.isEmpty())
        QTimer::singleShot(0, this,
                           [this, notice = place.notice] { hooks_.information(this, ApplicationTitle(), notice); });
    const std::string& folder = place.folder;
    std::string problem;
    try {
        CreateSettingsFolder(folder);
    } catch (const std::exception& e) {
        problem = e.what();
        settingsWritable_ = false;
    }
    iniFileName_ = SettingsFileName(folder);
    try {
        ini_ = std::make_unique<IniFile>(iniFileName_);
    } catch (const std::exception& e) {
        // A file we cannot read must not be replaced by our defaults: work
        // without one.
        problem = e.what();
        settingsWritable_ = false;
        ini_ = std::make_unique<IniFile>(std::string());
    }
    if (!problem.empty())
        errors_.DefaultError(problem + "\nSettings will not be kept in this run.");
}

void TkorvaneF::OpenDataFile(const QString& file)
{
    // The command of the Data button with the file its dialog would have
    // returned; an absolute path, since the folder is remembered.
    const std::string path = QFileInfo(file).absoluteFilePath().toStdString();
    Run([this, &path] {
        if (Busy())
            return;
        session_->BeginLoadData2();
        session_->LoadData2(path);
    });
}

void TkorvaneF::CreateReportWindow()
{
    ReportHooks hooks;
    hooks.saveWinPos = [this](QWidget& window, const QString& key) {
        if (!settingsWritable_)
            return;
        try {
            SaveWinPos(window, *ini_, key.toStdString());
        } catch (const std::exception&) {
            // a placement that cannot be kept does not stop the window
        }
    };
    hooks.restoreWinPos = [this](QWidget& window, const QString& key) {
        RestoreWinPos(window, *ini_, key.toStdString());
    };
    hooks.showAbout = [this] { ShowAbout(); };
    hooks.showHelp = [](int context) { ShowHelp(context); };
    hooks.showHelpContents = [] { ShowHelpContents(); };
    // A window of its own rather than a child of this one, so that it can
    // lie behind the main window.
    zelLstF_ = std::make_unique<TzelLstF>(nullptr, std::move(hooks));
    zelLstF_->setAttribute(Qt::WA_QuitOnClose, false);
    zelLstF_->setProgress(*progress_);
    zelLstF_->setErrors(errors_);
    zelLstF_->Setup(std::string(kProgName), std::string(kProgVersion), std::string(kCopyYear), kHelpReport);
    zelLstF_->Initialize();
}

// --- the form ---------------------------------------------------------------------------

void TkorvaneF::Place(QWidget* w, QRect design) { placed_.push_back({w, design}); }

void TkorvaneF::BuildControls()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);

    auto control = [this](Control c, QWidget* w) {
        w->setObjectName(Q(ControlName(c)));
        widgets_[static_cast<std::size_t>(c)] = w;
        return w;
    };
    auto button = [&](Control c, QWidget* parent, QRect design) {
        auto* b = new QPushButton(parent);
        b->setAutoDefault(false);
        control(c, b);
        Place(b, design);
        return b;
    };
    auto label = [&](Control c, QWidget* parent, QRect design) {
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        control(c, l);
        Place(l, design);
        return l;
    };
    auto group = [&](const char* name, const QString& title, QWidget* parent, QRect design) {
        auto* g = new QGroupBox(title, parent);
        g->setObjectName(QString::fromUtf8(name));
        Place(g, design);
        return g;
    };

    // Data: the mode, the two inputs with what was read, the gauge.
    QGroupBox* dataGroup = group("DataGroup", QStringLiteral("Data"), client_, {4, 2, 200, 188});
    // Two rows: the two-block modes side by side, the blocks of one
    // configuration below them.
    QGroupBox* mode = group("ModeGroup", QStringLiteral("Mode"), dataGroup, {8, 12, 184, 48});
    for (auto [c, design] : {std::pair{Control::VarShapeRB, QRect(8, 14, 80, 16)},
                             std::pair{Control::ShapeShapeRB, QRect(92, 14, 88, 16)},
                             std::pair{Control::BlocksRB, QRect(8, 30, 60, 16)}}) {
        auto* radio = new QRadioButton(mode);
        control(c, radio);
        Place(radio, design);
    }
    button(Control::ReadVariables1Btn, dataGroup, {8, 62, 80, 25});
    label(Control::Var_lab, dataGroup, {94, 67, 100, 15});
    label(Control::Var_lab2, dataGroup, {8, 90, 186, 15});
    button(Control::ReadData2Btn, dataGroup, {8, 112, 80, 25});
    label(Control::Data2_lab, dataGroup, {94, 117, 100, 15});
    label(Control::Data2_lab2, dataGroup, {8, 140, 186, 15});
    gauge_ = new QProgressBar(dataGroup);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    SetUpGauge(*gauge_);
    Place(gauge_, {8, 164, 130, 14});
    BuildStopButton(dataGroup);

    // Computations, in the order of the analysis; Display.
    QGroupBox* computations =
        group("ComputationsGroup", QStringLiteral("Computations"), client_, {208, 2, 106, 124});
    QGroupBox* display = group("DisplayGroup", QStringLiteral("Display"), client_, {208, 128, 106, 124});
    const Control computeButtons[] = {Control::ConsensusBtn, Control::PartialWarpsBtn, Control::PLSBtn,
                                      Control::PermutationTestBtn};
    const Control displayButtons[] = {Control::PlotConsensusBtn, Control::CorrVectBtn,
                                      Control::VariablesVectorsBtn, Control::OrdinationsBtn};
    for (int i = 0; i < 4; ++i) {
        button(computeButtons[i], computations, {8, 18 + 26 * i, 90, 24});
        button(displayButtons[i], display, {8, 18 + 26 * i, 90, 24});
    }

    logo_ = new QLabel(client_);
    logo_->setObjectName(QStringLiteral("LogoImage"));
    logo_->setScaledContents(true);
    Place(logo_, {8, 196, 50, 50});
    button(Control::CloseBtn, client_, {124, 221, 80, 25});
}

void TkorvaneF::BuildMenus()
{
    auto item = [this](QMenu* menu, Control c, bool checkable = false) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(Q(ControlName(c)));
        a->setCheckable(checkable);
        actions_[static_cast<std::size_t>(c)] = a;
        return a;
    };
    auto submenu = [this](QMenu* parent, const char* name, const QString& title) {
        QMenu* m = parent->addMenu(title);
        m->setObjectName(QString::fromUtf8(name));
        submenus_.push_back(m);
        return m;
    };
    auto radioGroup = [this](Control a, Control b) {
        auto* g = new QActionGroup(this);
        g->setExclusive(true);
        g->addAction(actions_[static_cast<std::size_t>(a)]);
        g->addAction(actions_[static_cast<std::size_t>(b)]);
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    for (Control c : {Control::ReadvarMenu, Control::ReadData2Menu, Control::Openlinks1Menu, Control::Openlinks2Menu,
                      Control::ReadGroupsMenu})
        item(file, c);
    file->addSeparator();
    item(file, Control::ViewreportMenu);
    item(file, Control::ClearreportMenu);
    file->addSeparator();
    QMenu* save = submenu(file, "SaveMenu", QStringLiteral("Save"));
    for (Control c : {Control::SaveConsensusMenu, Control::SaveAligneddataMenu, Control::PrincipalwarpsMenu,
                      Control::SaveWMenu, Control::SaveStandarddeviationsofpartialwaprsMenu,
                      Control::SaveVariablesVectorsMenu, Control::SaveShapeVectorsMenu,
                      Control::SaveProjectionsofvariablesMenu, Control::SaveProjectionsofshapesMenu})
        item(save, c);
    item(file, Control::eXit1);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("OptionsMenu"));
    QMenu* decimal = submenu(options, "DecimalcharacterMenu", QStringLiteral("Decimal character"));
    item(decimal, Control::DecimalMenuPeriod, true);
    item(decimal, Control::DecimalMenuComma, true);
    radioGroup(Control::DecimalMenuPeriod, Control::DecimalMenuComma);
    item(options, Control::CurvesAsLandmarksMenu, true);
    item(options, Control::WithinGroupsMenu, true);
    item(options, Control::SizeCorrectMenu, true);
    item(options, Control::SelectVarsMenu);
    item(options, Control::DimensionsMenu);
    item(options, Control::AlphaZeroMenu, true);
    item(options, Control::AlphaOtherMenu, true);
    for (Control c : {Control::DetailedlistingMenu, Control::IncludeUniformMenu, Control::StandardizevariablesMenu,
                      Control::StandardizePartialWarpsMenu, Control::AlignreferenceMenu, Control::Flip180Menu})
        item(options, c, true);
    QMenu* scale = submenu(options, "ScalealignedMenu", QStringLiteral("Scale aligned"));
    item(scale, Control::cosrhoMenu, true);
    item(scale, Control::N1Menu, true);
    radioGroup(Control::cosrhoMenu, Control::N1Menu);
    QMenu* projection = submenu(options, "ProjectionMenu", QStringLiteral("Projection"));
    item(projection, Control::OrthogonalMenu, true);
    item(projection, Control::StereographicMenu, true);
    radioGroup(Control::OrthogonalMenu, Control::StereographicMenu);
    item(options, Control::PermutationsMenu);
    item(options, Control::RefitMenu, true);
    item(options, Control::PairMenu);
    item(options, Control::Windowsstyle1);

    QMenu* actions = menuBar()->addMenu(QStringLiteral("Actions"));
    actions->setObjectName(QStringLiteral("ActionsMenu"));
    for (Control c : {Control::ConsensusMenu, Control::PartialwarpsMenu, Control::PLSMenu,
                      Control::PermutationtestsMenu, Control::ExtendedstatisticsMenu, Control::CompareGroupsMenu})
        item(actions, c);

    QMenu* display = menuBar()->addMenu(QStringLiteral("Display"));
    display->setObjectName(QStringLiteral("DisplayMenu"));
    for (Control c : {Control::PlotConsensusMenu, Control::LRcorrMenu, Control::VarVsVectorsMenu,
                      Control::OrdinationsMenu})
        item(display, c);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    item(help, Control::Contents1);
    item(help, Control::Hollinwwwsite1);
    help->addSeparator();
    item(help, Control::About1);
}

void TkorvaneF::SetTabOrder()
{
    const Control order[] = {Control::VarShapeRB,       Control::ShapeShapeRB,     Control::BlocksRB,
                             Control::ReadVariables1Btn,
                             Control::ReadData2Btn,     Control::ConsensusBtn,     Control::PartialWarpsBtn,
                             Control::PLSBtn,           Control::PermutationTestBtn, Control::PlotConsensusBtn,
                             Control::CorrVectBtn,      Control::VariablesVectorsBtn, Control::OrdinationsBtn,
                             Control::CloseBtn};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(ControlWidget(order[i]), ControlWidget(order[i + 1]));
}

double TkorvaneF::NeededScale() const
{
    double scale = std::max(1.0, fontMetrics().height() / kDesignTextHeight);
    for (const Placed& p : placed_) {
        if (!qobject_cast<QPushButton*>(p.widget) && !qobject_cast<QRadioButton*>(p.widget))
            continue;
        const QSize hint = p.widget->sizeHint();
        scale = std::max({scale, hint.width() / static_cast<double>(p.design.width()),
                          hint.height() / static_cast<double>(p.design.height())});
    }
    return scale;
}

void TkorvaneF::Relayout()
{
    // The design is kept in its proportions; where the desktop's fonts need
    // more room than the designed 318 x 254, all of it grows together.
    scale_ = NeededScale();
    auto scaled = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
    for (const Placed& p : placed_)
        p.widget->setGeometry(scaled(p.design.x()), scaled(p.design.y()), scaled(p.design.width()),
                              scaled(p.design.height()));
    client_->setFixedSize(scaled(kDesignWidth), scaled(kDesignHeight));
    logo_->setPixmap(KorvaneLogo(logo_->width(), devicePixelRatioF()));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (Control c : {Control::Var_lab, Control::Var_lab2, Control::Data2_lab, Control::Data2_lab2})
        SetLabelText(qobject_cast<QLabel*>(ControlWidget(c)), captions_[static_cast<std::size_t>(c)]);
}

void TkorvaneF::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A new window style brings other fonts and margins.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) && session_)
        Relayout();
}

// --- controls -----------------------------------------------------------------------------

QWidget* TkorvaneF::ControlWidget(Control c) const { return widgets_[static_cast<std::size_t>(c)]; }
QAction* TkorvaneF::ControlAction(Control c) const { return actions_[static_cast<std::size_t>(c)]; }

QString TkorvaneF::ControlCaption(Control c) const
{
    if (QAction* a = ControlAction(c))
        return a->text();
    return captions_[static_cast<std::size_t>(c)];
}

void TkorvaneF::SetLabelText(QLabel* label, const QString& text)
{
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

bool TkorvaneF::Busy() const { return running_ || (progress_ && progress_->BusyDepth() > 0); }

bool TkorvaneF::AvailableWhileBusy(Control c) const
{
    switch (c) {
    // Reading the report and the help and looking at the About box touch
    // nothing a computation uses.
    case Control::ViewreportMenu:
    case Control::Contents1:
    case Control::Hollinwwwsite1:
    case Control::About1:
    // Labels are no commands.
    case Control::Var_lab:
    case Control::Var_lab2:
    case Control::Data2_lab:
    case Control::Data2_lab2:
        return true;
    default:
        return false;
    }
}

void TkorvaneF::MirrorControls()
{
    if (!session_)
        return;
    // A plot window goes with the results it draws.
    if (plotWindows_)
        plotWindows_->CloseReplaced(session_->state());
    const ControlTable& table = session_->controls();
    const bool busy = Busy();
    for (int i = 0; i < kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const ControlState& s = table[c];
        const bool enabled = s.enabled && (!busy || AvailableWhileBusy(c));
        const QString caption = QString::fromStdString(s.caption);
        if (QAction* a = ControlAction(c)) {
            a->setText(caption);
            a->setEnabled(enabled);
            a->setVisible(s.visible);
            if (a->isCheckable())
                a->setChecked(s.checked);
            continue;
        }
        QWidget* w = ControlWidget(c);
        captions_[static_cast<std::size_t>(i)] = caption;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            SetLabelText(label, caption);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QSignalBlocker quiet(button);
            button->setText(caption);
            button->setToolTip(QString::fromStdString(s.hint));
            if (button->isCheckable())
                button->setChecked(s.checked);
        }
        w->setEnabled(enabled);
        w->setVisible(s.visible);
    }
    // A submenu looks as available as its items: greyed when none can be
    // chosen (while a computation runs, "Decimal character" among them).
    for (QMenu* menu : submenus_) {
        const QList<QAction*> items = menu->actions();
        menu->menuAction()->setEnabled(std::any_of(items.begin(), items.end(), [](const QAction* a) {
            return !a->isSeparator() && a->isVisible() && a->isEnabled();
        }));
    }
    if (zelVarsF_)
        zelVarsF_->OKBtn()->setEnabled(!busy);
    if (alphaF_)
        alphaF_->OKBtn()->setEnabled(!busy);
    if (zelLstF_)
        zelLstF_->setComputationRunning(busy);
    if (!busy && pendingFocus_) {
        if (QWidget* w = ControlWidget(*pendingFocus_); w && w->isEnabled())
            w->setFocus();
        pendingFocus_.reset();
    }
}

// --- commands ------------------------------------------------------------------------------

// A result save: the session says what it offers, the user picks the file.
void TkorvaneF::AskAndSave(SaveItem item)
{
    if (auto request = session_->SaveRequest(item))
        if (auto path = AskSaveFileName(*request)) {
            // Asked in the dialog; the report keeps that the input is gone.
            const std::optional<LoadedInput> input = InputNamed(*path, LoadedInputs());
            session_->Save(item, *path);
            if (input && zelLstF_)
                zelLstF_->add(*path + ", the " + input->role + " of this analysis, was replaced by the saved result.");
        }
}

std::vector<LoadedInput> TkorvaneF::LoadedInputs() const
{
    const AnalysisState& s = session_->state();
    std::vector<LoadedInput> inputs;
    auto add = [&](const std::string& path, const char* role) {
        if (!path.empty())
            inputs.push_back({path, role});
    };
    add(s.VarFileName, "variables file");
    add(s.PartitionFileName, "partition file");
    add(s.Shape1.FileName, "data file");
    add(s.Shape2.FileName, "data file");
    add(s.LinksFileName, "links file");
    return inputs;
}

void TkorvaneF::Run(const std::function<void()>& op)
{
    try {
        op();
    } catch (const std::exception& e) {
        errors_.DefaultError(e.what());
    }
    MirrorControls();
}

void TkorvaneF::BindButton(Control c, const std::function<void()>& op)
{
    auto* button = qobject_cast<QAbstractButton*>(ControlWidget(c));
    connect(button, &QAbstractButton::clicked, this, [this, c, op] {
        if (!Busy() || AvailableWhileBusy(c))
            Run(op);
    });
}

void TkorvaneF::BindAction(Control c, const std::function<void()>& op)
{
    connect(ControlAction(c), &QAction::triggered, this, [this, c, op] {
        if (!Busy() || AvailableWhileBusy(c))
            Run(op);
        else
            MirrorControls(); // undo the tick Qt gave the item
    });
}

void TkorvaneF::BindCommand(Command cmd, const std::function<void()>& op)
{
    // One binding for the button and the menu item of a command.
    const auto [button, item] = CommandControls(cmd);
    BindButton(button, op);
    BindAction(item, op);
}

void TkorvaneF::Bind()
{
    Session& s = *session_;
    connect(qobject_cast<QRadioButton*>(ControlWidget(Control::VarShapeRB)), &QRadioButton::toggled, this,
            [this](bool on) {
                if (on)
                    Run([this] { session_->ChooseVarShape(); });
            });
    connect(qobject_cast<QRadioButton*>(ControlWidget(Control::ShapeShapeRB)), &QRadioButton::toggled, this,
            [this](bool on) {
                if (on)
                    Run([this] { session_->ChooseShapeShape(); });
            });
    connect(qobject_cast<QRadioButton*>(ControlWidget(Control::BlocksRB)), &QRadioButton::toggled, this,
            [this](bool on) {
                if (on)
                    Run([this] { session_->ChooseBlocks(); });
            });

    BindCommand(Command::LoadBlock1, [this, &s] {
        if (auto path = AskOpenFileName(s.Block1Request()))
            s.LoadBlock1(*path);
    });
    BindCommand(Command::LoadData2, [this, &s] {
        if (auto path = AskOpenFileName(s.BeginLoadData2()))
            s.LoadData2(*path);
    });
    BindCommand(Command::Consensus, [&s] { s.Consensus(); });
    BindCommand(Command::PartialWarps, [&s] { s.PartialWarps(); });
    BindCommand(Command::PLS, [&s] { s.PLS(); });
    BindCommand(Command::PermutationTests, [&s] { s.PermutationTests(); });
    BindAction(Control::ExtendedstatisticsMenu, [&s] { s.ExtendedStatistics(); });
    BindAction(Control::CompareGroupsMenu, [&s] { s.CompareGroups(); });
    BindAction(Control::ReadGroupsMenu, [this, &s] {
        if (auto path = AskOpenFileName(s.GroupsRequest()))
            if (auto choices = s.GroupColumnsRequest(*path))
                if (auto column = hooks_.groupColumn(this, *choices))
                    s.ReadGroups(*path, *column);
    });
    BindCommand(Command::PlotConsensus, [&s] { s.PlotConsensus(); });
    BindCommand(Command::CorrVect, [&s] { s.CorrelationsBetweenVectors(); });
    BindCommand(Command::Ordinations, [&s] { s.Ordinations(); });
    // The button has a rule of its own; the menu item is never enabled.
    BindButton(Control::VariablesVectorsBtn, [&s] { s.VariablesVsVectors(); });
    BindAction(Control::VarVsVectorsMenu, [&s] { s.VariablesVsVectors(); });
    BindButton(Control::CloseBtn, [this] { close(); });
    BindAction(Control::eXit1, [this] { close(); });

    for (int dataset : {1, 2}) {
        BindAction(dataset == 1 ? Control::Openlinks1Menu : Control::Openlinks2Menu, [this, &s, dataset] {
            if (auto path = AskOpenFileName(s.LinksRequest(dataset)))
                s.OpenLinks(dataset, *path);
            else
                s.ForgetLinks(dataset);
        });
    }
    BindAction(Control::ViewreportMenu, [this] { ViewReport(); });
    BindAction(Control::ClearreportMenu, [this] { ClearReport(); });
    const std::pair<Control, SaveItem> saves[] = {
        {Control::SaveConsensusMenu, SaveItem::Consensus},
        {Control::SaveAligneddataMenu, SaveItem::AlignedData},
        {Control::PrincipalwarpsMenu, SaveItem::PrincipalWarps},
        {Control::SaveWMenu, SaveItem::WeightMatrix},
        {Control::SaveStandarddeviationsofpartialwaprsMenu, SaveItem::PWStdDev},
        {Control::SaveVariablesVectorsMenu, SaveItem::Vectors1},
        {Control::SaveShapeVectorsMenu, SaveItem::Vectors2},
        {Control::SaveProjectionsofvariablesMenu, SaveItem::Scores1},
        {Control::SaveProjectionsofshapesMenu, SaveItem::Scores2},
    };
    for (const auto& [control, saveItem] : saves) {
        const SaveItem what = saveItem;
        BindAction(control, [this, what] { AskAndSave(what); });
    }

    BindAction(Control::DecimalMenuPeriod, [&s] { s.ChooseDecimalChar('.'); });
    BindAction(Control::DecimalMenuComma, [&s] { s.ChooseDecimalChar(','); });
    BindAction(Control::SelectVarsMenu, [this, &s] {
        if (auto choices = s.VariableSelectionRequest())
            ShowSelectVariables(*choices);
    });
    BindAction(Control::DimensionsMenu, [this, &s] {
        if (!s.Running())
            s.SetDimensions(AskInteger(s.DimensionsRequest()));
    });
    BindAction(Control::AlphaZeroMenu, [&s] { s.AlphaZero(); });
    BindAction(Control::AlphaOtherMenu, [this, &s] {
        if (auto text = s.AlphaRequest())
            ShowAlphaDialog(*text);
    });
    BindAction(Control::DetailedlistingMenu, [&s] { s.ToggleDetailedListing(); });
    BindAction(Control::IncludeUniformMenu, [&s] { s.ToggleIncludeUniform(); });
    BindAction(Control::StandardizevariablesMenu, [&s] { s.ToggleStandardizeVariables(); });
    BindAction(Control::StandardizePartialWarpsMenu, [&s] { s.ToggleStandardizePartialWarps(); });
    BindAction(Control::AlignreferenceMenu, [&s] { s.ToggleAlignReference(); });
    BindAction(Control::Flip180Menu, [&s] { s.ToggleFlip180(); });
    BindAction(Control::CurvesAsLandmarksMenu, [&s] { s.ToggleCurvesAsLandmarks(); });
    BindAction(Control::WithinGroupsMenu, [&s] { s.ToggleWithinGroups(); });
    BindAction(Control::SizeCorrectMenu, [&s] { s.ToggleSizeCorrect(); });
    BindAction(Control::cosrhoMenu, [&s] { s.SetScaleAligned(TScaleAlignedMethod::CosRho); });
    BindAction(Control::N1Menu, [&s] { s.SetScaleAligned(TScaleAlignedMethod::UnitCentroidSize); });
    BindAction(Control::OrthogonalMenu, [&s] { s.SetProjection(TProjectionMethod::Orthogonal); });
    BindAction(Control::StereographicMenu, [&s] { s.SetProjection(TProjectionMethod::Stereographic); });
    BindAction(Control::PermutationsMenu, [this, &s] {
        if (s.Running())
            return;
        if (auto n = AskInteger(s.PermutationsRequest()))
            s.SetPermutations(*n);
    });
    BindAction(Control::RefitMenu, [&s] { s.ToggleRefit(); });
    BindAction(Control::PairMenu, [this, &s] {
        if (auto request = s.PairRequest())
            AskPair(*request);
    });
    BindAction(Control::Windowsstyle1, [this] { WindowStyleOptions(); });

    BindAction(Control::Contents1, [] { ShowHelp(kHelpContents); });
    BindAction(Control::Hollinwwwsite1, [this] { OpenWebSite(); });
    BindAction(Control::About1, [this] { ShowAbout(); });
}

void TkorvaneF::ViewReport()
{
    zelLstF_->show();
    zelLstF_->raise();
    zelLstF_->activateWindow();
}

void TkorvaneF::ClearReport() { zelLstF_->Initialize(); }

void TkorvaneF::WindowStyleOptions()
{
    if (settingsWritable_) {
        // Stores the active style whatever the answer (a failure reaches Run).
        RunStylesDialog(this, *ini_);
        return;
    }
    TAvailableStylesF dialog(this, nullptr);
    dialog.exec();
}

void TkorvaneF::ShowAbout() { ShowAboutBox(*ini_, this); }

void TkorvaneF::OpenWebSite() { korvane::OpenWebSite(*ini_, errors_, hooks_.openUrl); }

void TkorvaneF::ShowSelectVariables(const VariableChoices& choices)
{
    if (!zelVarsF_) {
        zelVarsF_ = new TzelVarsF(settingsWritable_ ? ini_.get() : nullptr, this);
        zelVarsF_->SetVariables(choices.labels, [&choices](int number) {
            const auto i = static_cast<std::size_t>(number - 1);
            return i < choices.selected.size() && choices.selected[i];
        });
        zelVarsF_->SetOkHandler([this](const std::vector<int>& chosen) {
            Run([this, chosen] { session_->SelectVariables(chosen); });
        });
    }
    zelVarsF_->OKBtn()->setEnabled(!Busy());
    zelVarsF_->show();
    zelVarsF_->raise();
    zelVarsF_->activateWindow();
}

void TkorvaneF::ShowAlphaDialog(const std::string& entry)
{
    if (!alphaF_) {
        alphaF_ = new TAlphaF(settingsWritable_ ? ini_.get() : nullptr, this);
        alphaF_->SetAlphaText(QString::fromStdString(entry));
        alphaF_->SetOkHandler([this](const std::string& text) {
            bool mayClose = false;
            Run([this, &text, &mayClose] { mayClose = session_->AcceptAlpha(text); });
            return mayClose;
        });
    }
    // Its top left corner at the mouse pointer, but wholly on that screen.
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint topLeft = pointer;
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = alphaF_->frameSize().expandedTo(alphaF_->sizeHint());
        topLeft.setX(std::clamp(pointer.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(pointer.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    alphaF_->move(topLeft);
    alphaF_->OKBtn()->setEnabled(!Busy());
    alphaF_->show();
    alphaF_->raise();
    alphaF_->activateWindow();
}

// --- the dialogs of the commands ---------------------------------------------------------------

std::optional<std::string> TkorvaneF::AskOpenFileName(const FileRequest& request)
{
    FileRequest r = request;
    // Until the user has chosen a folder of their own, the examples.
    if (r.initialDir.empty())
        r.initialDir = examplesFolder_.toStdString();
    return hooks_.openFileName(this, r);
}

std::optional<std::string> TkorvaneF::AskSaveFileName(const FileRequest& request)
{
    FileRequest r = request;
    if (r.initialDir.empty())
        r.initialDir = examplesFolder_.toStdString();
    return hooks_.saveFileName(this, r);
}

std::optional<int> TkorvaneF::AskInteger(const IntegerRequest& request)
{
    TGetDimsF dialog(this);
    dialog.SetUp(QString::fromStdString(request.caption), QString::fromStdString(request.label),
                 QString::number(request.initial), request.maxDigits, request.nmax);
    if (dialog.exec() != QDialog::Accepted || dialog.done)
        return std::nullopt;
    return dialog.n;
}

void TkorvaneF::AskPair(const BlockPairRequest& request)
{
    TBlockPairF dialog(this);
    dialog.SetUp(QString::fromStdString(request.caption), request.nBlocks, request.pair1, request.pair2,
                 [this](int i, int j) {
                     bool taken = false;
                     Run([&] { taken = session_->SetPair(i, j); });
                     return taken;
                 });
    dialog.exec();
}

// --- SessionUi --------------------------------------------------------------------------------

void TkorvaneF::Show(Display what)
{
    if (plotWindows_)
        plotWindows_->Show(what, *session_);
}

void TkorvaneF::CloseViews(Stage from)
{
    if (plotWindows_)
        plotWindows_->CloseViewsOf(from);
}

void TkorvaneF::Withdraw(Question question)
{
    switch (question) {
    case Question::VariableSelection:
        if (zelVarsF_)
            zelVarsF_->close();
        break;
    case Question::Alpha:
        if (alphaF_)
            alphaF_->close();
        break;
    }
}

void TkorvaneF::Focus(Control c)
{
    // Applied once the controls show the session's states again (the
    // control may be enabled by the same command, and nothing takes the
    // focus while a computation runs).
    pendingFocus_ = c;
}

void TkorvaneF::ControlsChanged() { MirrorControls(); }

void TkorvaneF::ComputationStarted()
{
    running_ = true;
    MirrorControls();
}

void TkorvaneF::BuildStopButton(QWidget* parent)
{
    // Beside the gauge, shown only while a command that can stop runs (every
    // computation); Escape asks the same.
    stopBtn_ = new QPushButton(QStringLiteral("Stop"), parent);
    stopBtn_->setObjectName(QStringLiteral("StopBtn"));
    stopBtn_->setAutoDefault(false);
    stopBtn_->setToolTip(QStringLiteral("Stop the running computation (Esc); nothing of it is kept."));
    stopBtn_->hide();
    Place(stopBtn_, {142, 160, 50, 22});
    connect(stopBtn_, &QPushButton::clicked, this, [this] { RequestCancel(); });
    // Only while the button shows, so that Escape keeps its other uses.
    stopKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey_->setEnabled(false);
    connect(stopKey_, &QShortcut::activated, this, [this] { RequestCancel(); });
}

void TkorvaneF::RequestCancel()
{
    if (!cancelOffered_)
        return;
    cancelRequested_ = true;
    // The work sees it at its next progress point.
    session_->RequestCancel();
    stopBtn_->setEnabled(false);
}

void TkorvaneF::OfferCancel(bool offered)
{
    cancelOffered_ = offered;
    cancelRequested_ = false;
    stopBtn_->setEnabled(offered);
    stopBtn_->setVisible(offered);
    stopKey_->setEnabled(offered);
}

void TkorvaneF::ComputationFinished()
{
    running_ = false;
    BusyChanged();
}

void TkorvaneF::RunLongWork(WorkEvents& events, const std::function<void()>& work)
{
    // The window's event loop goes on while the work runs: what the work
    // posts is delivered from it, in order, and the loop ends with the work.
    QEventLoop loop;
    const auto deliver = [&loop, &events] {
        if (events.Deliver())
            loop.quit();
    };
    // The worker touches no Qt object: it only bumps an eventfd counter that
    // a socket notifier on this thread watches. Handing a functor to this
    // thread through Qt's own queue would work too, but its locking is
    // invisible to the thread checker, which then sees races everywhere.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::optional<QSocketNotifier> notifier;
    QTimer poll;
    if (wakeFd >= 0) {
        notifier.emplace(wakeFd, QSocketNotifier::Read);
        connect(&*notifier, &QSocketNotifier::activated, &loop, [wakeFd, &deliver] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd, &count, sizeof count);
            deliver();
        });
        events.SetWakeUp([wakeFd] {
            const std::uint64_t one = 1;
            // Only fails when the counter is near 2^64: a wake-up is pending then.
            [[maybe_unused]] const auto put = ::write(wakeFd, &one, sizeof one);
        });
    } else {
        // Out of descriptors: look for events often enough that the gauge and
        // the report still move.
        events.SetWakeUp({});
        connect(&poll, &QTimer::timeout, &loop, deliver);
        poll.start(10);
    }
    std::thread worker([&] {
        work();
        events.Finish();
    });
    loop.exec(QEventLoop::AllEvents);
    worker.join();
    events.SetWakeUp({});
    notifier.reset();
    if (wakeFd >= 0)
        ::close(wakeFd);
    // The loop also ends when the application quits: deliver the rest here.
    while (!events.Deliver()) {
    }
}

void TkorvaneF::BusyChanged()
{
    MirrorControls();
    if (!Busy() && closePending_) {
        // Close from the event loop, once the command that ran has returned;
        // the notice has said what now happens.
        closePending_ = false;
        if (QWidget* notice = findChild<QWidget*>(QStringLiteral("CloseNotice")))
            notice->close();
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// --- shutdown ---------------------------------------------------------------------------------

void TkorvaneF::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        // Nothing may be freed under a running computation: close when it
        // ends, and say so (once).
        event->ignore();
        if (!closePending_) {
            closePending_ = true;
            hooks_.closeNotice(this, QString::fromLatin1(kCloseWhenDone));
        }
        return;
    }
    if (!shutDown_ && !ReportMayClose()) {
        event->ignore();
        return;
    }
    if (!shutDown_)
        ShutDown();
    QMainWindow::closeEvent(event);
}

bool TkorvaneF::ReportMayClose()
{
    if (!zelLstF_ || !zelLstF_->HasUnsavedChanges())
        return true;
    switch (hooks_.askSaveReport(this)) {
    case SaveReportAnswer::Save:
        // The report window's own rich-text save; closing goes on only when
        // the file was written.
        return zelLstF_->SaveRtFile();
    case SaveReportAnswer::Discard:
        return true;
    case SaveReportAnswer::Cancel:
        break;
    }
    return false;
}

void TkorvaneF::ShutDown()
{
    shutDown_ = true;
    Run([this] { session_->Shutdown(); });
    // The About box, the selection and alpha dialogs, the report window
    // (each notes its placement as it closes), then the help.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().compare(QStringLiteral("AboutF"), Qt::CaseInsensitive) == 0)
            w->close();
    }
    if (zelVarsF_)
        zelVarsF_->close();
    if (alphaF_)
        alphaF_->close();
    // The plot windows, then the plot settings they hold references into.
    if (plotWindows_)
        plotWindows_->ReleaseSettings();
    zelLstF_->close();
    CloseHelp();
    if (settingsWritable_) {
        try {
            WriteDecimalCharSetting(*ini_, DecimalChar());
        } catch (const std::exception&) {
            // the program ends either way
        }
    }
}

} // namespace korvane
