/*
 * Runs a plot window whose subclass supplies the drawing, the points and the options dialog. A
 * change goes through Changed, which only requests a repaint; the plot box then calls DrawPlot,
 * which calls the subclass's Plot and keeps the extent and scaling it returns. PointTip relies on
 * that scaling, and the pane works with that extent and the functions from PaneParts. An exception
 * while drawing for the screen ends in ReportFailure, which shows it once until Changed clears the
 * flag.
 */
#include "plots/yxplotf.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotprint.h"
#include "model/ezel_exception.h"
#include "plots/plotwidgets.h"
#include "plots/yxplotopf.h"
#include "ui/qt_sinks.h"
#include "ui/help.h"
#include "ui/winpos.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

QAction* Item(QMenu* menu, const QString& caption, const char* name)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    return a;
}

} // namespace

TYXPlotF::TYXPlotF(PlotHost& host, TOptions_YX& options, const char* name, int helpContext,
                   const QString& copyMetafileCaption, PlotDialogs dialogs, QWidget* parent)
    : QMainWindow(parent), host_(host), options_(options), dialogs_(std::move(dialogs))
{
    SetUpPlotWindow(*this, name, QSize(520, 480));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    topRow_ = new QHBoxLayout;
    layout->addLayout(topRow_);
    PlotYXPB = new PlotBox(central);
    PlotYXPB->setObjectName(QStringLiteral("PlotYXPB"));
    PlotYXPB->setToolTip(QStringLiteral("Right click for options"));
    layout->addWidget(PlotYXPB, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CloseBtn = new QPushButton(QStringLiteral("Close"), central);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);
    setCentralWidget(central);

    PlotYXPB->SetDrawProc([this](QPainter& p, int w, int h) {
        // A paint while the window is hidden must not count as a drawing: DrawPlot would set
        // plotted_ and could replace the extent and scaling.
        if (!isVisible())
            return;
        DrawPlot(p, w, h);
    });
    connect(PlotYXPB, &PlotBox::RightButtonReleased, this, &TYXPlotF::RightClickOptions);
    PlotYXPB->SetPointTip([this](QPoint at) { return PointTip(at); });
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);

    // PaneParts only builds functions that run later. That matters here, because the pure virtual
    // Plot and PrintCaption cannot be called before the subclass is constructed.
    pane_ = std::make_unique<PlotPane>(*this, host_, dialogs_, *PlotYXPB, PaneParts());
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The Edit menu follows the File menu on the bar; its items come here
    // with the File menu's first items.
    QMenu* edit = new QMenu(QStringLiteral("&Edit"), this);
    const PlotExportItems items =
        AddPaneItems(*file, *edit,
                     {{"SaveplotMenu", "PrintplotMenu", "CopybitmapMenu", "CopymetafileMenu",
                       QStringLiteral("Save plot..."), QStringLiteral("Print plot..."), QStringLiteral("Copy bitmap"),
                       copyMetafileCaption}},
                     CopyItemOrder::ByCommand)
            .front();
    SavePlotMenu = items.save;
    PrintPlotMenu = items.print;
    CopyBitmapMenu = items.copyBitmap;
    CopyMetafileMenu = items.copyMetafile;
    file->addSeparator();
    ViewReportMenu = Item(file, QStringLiteral("View report"), "ViewreportMenu");
    file->addSeparator();
    ExitMenu = Item(file, QStringLiteral("e&Xit"), "eXitMenu");
    menuBar()->addMenu(edit);
    QMenu* opts = menuBar()->addMenu(QStringLiteral("&Options"));
    OptionsMenu = Item(opts, QStringLiteral("Options..."), "OptionsMenu");
    DefaultsMenu = Item(opts, QStringLiteral("Defaults"), "DefaultsMenu");
    FixedScaleMenu = Item(opts, QStringLiteral("Fixed scale"), "FixedscaleMenu");
    FixedScaleMenu->setCheckable(true);
    // Checked before the toggled signal is connected below, so this first setting triggers no
    // repaint.
    FixedScaleMenu->setChecked(true);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    ContentsMenu = Item(help, QStringLiteral("Contents"), "ContentsMenu");
    AboutMenu = Item(help, QStringLiteral("About"), "AboutMenu");

    pane_->Connect(items);
    connect(ViewReportMenu, &QAction::triggered, this, [this] { host_.ViewReport(); });
    connect(ExitMenu, &QAction::triggered, this, &QWidget::close);
    connect(OptionsMenu, &QAction::triggered, this, &TYXPlotF::ShowOptions);
    // "Defaults" has no action in these windows.
    connect(FixedScaleMenu, &QAction::toggled, this, &TYXPlotF::Changed);
    connect(ContentsMenu, &QAction::triggered, this, [this] { host_.ShowHelp(kHelpContents); });
    connect(AboutMenu, &QAction::triggered, this, [this] { about_ = host_.ShowAbout(); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this, helpContext] { host_.ShowHelp(helpContext); });

    new WinPosKeeper(*this, &host_.SettingsFile(), name);
}

TYXPlotF::~TYXPlotF() = default;

bool TYXPlotF::FixedScale() const { return FixedScaleMenu->isChecked(); }

// update() queues a paint event and returns, and several calls before that event give one repaint.
// The new extent and scaling are therefore not there yet when this returns.
void TYXPlotF::do_Plot_YX() { PlotYXPB->update(); }

QString TYXPlotF::PointTip(QPoint at) const
{
    if (!plotted_)
        return {};
    const ScatterData points = Points();
    std::vector<Ticoords> pixels;
    // Stops at the shorter list, so 5 x values and 4 y values give 4 pixels. Pixel i belongs to
    // specimen i, which lets the index found below pick the specimen's tip.
    for (std::size_t i = 0; i < std::min(points.x.size(), points.y.size()); ++i)
        pixels.push_back(ToScreen(scaling_, points.x[i], points.y[i]));
    const auto i = PointUnder(pixels, at, options_.radius);
    return i ? SpecimenTip(Colouring(), *i) : QString();
}

void TYXPlotF::Changed()
{
    failureShown_ = false;
    do_Plot_YX();
}

PlotCanvas TYXPlotF::Canvas(bool forPrinter) const
{
    // The point numbers are in the plot box's font, on every device.
    return {forPrinter ? ColorFromPacked(options_.BackgroundColor) : palette().color(QPalette::Button),
            PlotYXPB->font()};
}

void TYXPlotF::DrawPlot(QPainter& painter, int width, int height)
{
    // Runs inside a paint event, and Qt does not support exceptions leaving an event handler, so
    // standard exceptions stop here. After one, or after an empty extent, the previous extent and
    // scaling stay in place.
    try {
        const DrawnPlot drawn = Plot(painter, width, height, OnScreen(Canvas(false), *PlotYXPB));
        if (!drawn.extent.isEmpty()) {
            pane_->SetExtent(drawn.extent);
            scaling_ = drawn.scaling;
        }
    } catch (const std::exception& e) {
        ReportFailure(QString::fromUtf8(e.what()));
    }
    plotted_ = true;
}

void TYXPlotF::ReportFailure(const QString& message)
{
    // Shown once per plot, after the paint event: a box opened while
    // painting would paint again under it and report again.
    if (failureShown_)
        return;
    // Set now and not in the timer's function, so that a second paint before the box opens queues
    // no second box. The timer is tied to this window and does nothing once the window is
    // destroyed.
    failureShown_ = true;
    QTimer::singleShot(0, this, [this, message] {
        QtErrorSink(this, dialogs_.presenter).ShowError(message.toStdString());
    });
}

QSize TYXPlotF::Extent() const { return pane_->DrawnExtent(); }

PlotPaneParts TYXPlotF::PaneParts()
{
    PlotPaneParts parts;
    // Calls Plot and not DrawPlot: the scaling kept for the screen stays as it is, and an
    // exception goes to the caller instead of ReportFailure.
    parts.draw = [this](QPainter& p, int w, int h, const PlotCanvas& canvas) { Plot(p, w, h, canvas); };
    parts.canvas = [this](bool forPrinter) { return Canvas(forPrinter); };
    // Not drawn yet: the extent of the plot at the size of its box.
    parts.undrawnExtent = [this] {
        // At least 1 x 1, since a painter cannot draw on an image without pixels: a box of 0 x 300
        // gives 1 x 300. The picture is thrown away; DrawPlot runs for the extent it hands to the
        // pane.
        QImage scratch(PlotYXPB->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        QPainter p(&scratch);
        DrawPlot(p, scratch.width(), scratch.height());
        const QSize drawn = pane_->DrawnExtent();
        return drawn.isEmpty() ? PlotYXPB->size() : drawn;
    };
    parts.caption = [this] { return PrintCaption(); };
    parts.layout = CaptionBelowLayout(CaptionRoom::Twice);
    return parts;
}

void TYXPlotF::ShowOptions()
{
    // opF_ turns null by itself when the closed dialog is deleted. A new dialog shows itself in
    // its constructor, so nothing more is needed, and an existing one keeps edits not yet applied.
    if (!opF_) {
        opF_ = CreateOptionsDialog();
        return;
    }
    opF_->show();
    opF_->raise();
    opF_->activateWindow();
}

void TYXPlotF::RightClickOptions()
{
    // Unlike ShowOptions, a right click on an open dialog replaces edits not yet applied with the
    // current settings.
    if (!opF_)
        opF_ = CreateOptionsDialog();
    else
        opF_->Setup();
}

void TYXPlotF::AddStepper(const QString& label, const char* editName, const char* spinName, QLineEdit*& edit,
                          SpinButton*& spin)
{
    auto* l = new QLabel(label, centralWidget());
    edit = new QLineEdit(centralWidget());
    edit->setObjectName(QString::fromUtf8(editName));
    edit->setReadOnly(true);
    edit->setMinimumWidth(90);
    edit->setMaximumWidth(160);
    l->setBuddy(edit);
    spin = new SpinButton(centralWidget());
    spin->setObjectName(QString::fromUtf8(spinName));
    topRow_->addWidget(l);
    topRow_->addWidget(edit);
    topRow_->addWidget(spin);
    topRow_->addSpacing(12);
}

void TYXPlotF::closeEvent(QCloseEvent* event)
{
    if (opF_)
        opF_->close();
    if (about_ && about_->isVisible())
        about_->close();
    // Tips stay empty from here until the plot is drawn again.
    plotted_ = false;
    QMainWindow::closeEvent(event);
}

} // namespace korvane
