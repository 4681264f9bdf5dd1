/*
 * Connects two plots of PLS scores with the interaction object that holds the current dimensions,
 * mode and positions. Spins, mode buttons, mouse and typed positions are passed to that object,
 * and the OrdinationUpdate it returns goes through Apply, which moves the stored pick pixels, sets
 * the controls, hands over predictions and asks for repaints. Drawing closes the loop: a live
 * DrawPlot keeps the pixel geometry by which the next mouse position is turned into scores. The
 * spins react once StartPlot or a first live paint has set plotStarted_, and closing sets
 * ordClosing_, which stops layout, drawing and delivery while the windows go down.
 */
#include "plots/picturecommands.h"
#include "plots/plsordf.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotprint.h"
#include "drawing/plotsettings.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "plots/plotwidgets.h"
#include "plots/plsordopf.h"
#include "ui/help.h"
#include "ui/winpos.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace korvane {

namespace {

// Adds an item without a caption; the text is set later, since several captions depend on the kind
// of analysis. The check state is set here, before BuildMenus connects toggled, so the initial
// state triggers no slot.
QAction* Item(QMenu* menu, const char* name, bool checkable = false, bool checked = false)
{
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromUtf8(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    return a;
}

// A press this close to the picked pixel (in |dx| + |dy|) takes hold of it.

} // namespace

TPLSOrdF::TPLSOrdF(PlotHost& host, TOptions_YX& options1, TOptions_YX& options2, TOptionsGrid& visOptions,
                   const OrdinationData& input, QWidget* parent, PlotDialogs dialogs, VisDialogs visDialogs)
    : QMainWindow(parent), host_(host), options1_(options1), options2_(options2), visOptions_(visOptions),
      dialogs_(std::move(dialogs)), visDialogs_(std::move(visDialogs))
{
    // Checked before any control exists, because the interaction and the spin ranges are built
    // from this data.
    if (!input.Complete())
        throw EzelException("The ordination needs the results of a PLS.");
    ia_ = std::make_shared<OrdinationInteraction>(input);

    SetUpPlotWindow(*this, "PLSOrdF", QSize(560, 760));
    setWindowTitle(QStringLiteral("Partial least-squares ordination plot"));

    // The order matters: BuildControls creates the panes and labels, BuildMenus connects the panes
    // to their items, and ApplyModeCaptions writes texts on both. BuildControls in turn needs ia_
    // for the spin ranges and values.
    BuildControls();
    BuildMenus();
    ApplyModeCaptions();
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { host_.ShowHelp(kHelpPLSOrd); });
    new WinPosKeeper(*this, &host_.SettingsFile(), "PLSOrdF");
}

TPLSOrdF::~TPLSOrdF()
{
    // The visualisation is a window of its own that reads this window's
    // ordination: it must not outlive it, even when this window is deleted
    // without being closed (its owner destroyed).
    ordClosing_ = true;
    delete visF_.data();
}

TPLSOrdOpF* TPLSOrdF::OptionsDialog() const { return opF_; }

// --- building ---------------------------------------------------------------------------

void TPLSOrdF::BuildControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);

    ToolPanel = new QWidget(central);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    auto* tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(0, 0, 0, 0);
    auto spin = [&](const char* name, const char* label, const char* hint) {
        // The range runs from 1 to the number of dimensions, with 1 as the least upper bound:
        // nDims 4 gives 1 to 4, nDims 0 gives 1 to 1.
        auto* s = NamedSpin(ToolPanel, name, 1, std::max(1, ia_->Data().nDims), hint);
        auto* l = new QLabel(QString::fromUtf8(label), ToolPanel);
        l->setBuddy(s);
        tools->addWidget(l);
        tools->addWidget(s);
        return s;
    };
    Xspin = spin("Xspin", "X:", "Vector to plot along the abscissa");
    Yspin = spin("Yspin", "Y:", "Vector to plot along the ordinate");
    // Both values are set before valueChanged is connected below, so showing the starting
    // dimensions does not count as a change by the user.
    Xspin->setValue(ia_->XVect());
    Yspin->setValue(ia_->YVect());
    tools->addSpacing(16);
    auto speed = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(ToolPanel);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setCheckable(true);
        // Like the speed buttons they stand for, they never take the focus
        // from a position being typed.
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        return b;
    };
    PointsSB = speed("PointsSB", "Point", "Visualize a point in shape space");
    SequenceSB = speed("SequenceSB", "Sequence", "Visualize a sequence of points in shape space");
    tools->addStretch(1);
    layout->addWidget(ToolPanel);

    // Block 1 is built first and so gets the upper box. Each pass stores its widgets in the
    // members of its block, which the pane and BlockOf rely on afterwards.
    for (int block : {1, 2}) {
        auto* box = new QGroupBox(central);
        box->setObjectName(block == 1 ? QStringLiteral("VariablesGB") : QStringLiteral("ShapesGB"));
        auto* pb = new PlotBox(box);
        pb->setObjectName(block == 1 ? QStringLiteral("VarOrdinationPB") : QStringLiteral("OrdinationPB"));
        pb->setToolTip(QStringLiteral("Right click for options"));
        pb->setMouseTracking(false);
        // The mouse events of the plot and, below, the keys and focus changes of the edit all
        // arrive in eventFilter, which tells the blocks apart by the watched object.
        pb->installEventFilter(this);
        pb->SetPointTip([this, block](QPoint at) { return PointTip(block, at); });
        auto* label = new QLabel(box);
        label->setObjectName(block == 1 ? QStringLiteral("VariableLab") : QStringLiteral("ShapeLab"));
        auto* edit = new QLineEdit(box);
        edit->setObjectName(block == 1 ? QStringLiteral("VarVisPointEdit") : QStringLiteral("ShapeVisPointEdit"));
        edit->setToolTip(QStringLiteral("Coordinates of current point"));
        edit->setMaximumWidth(220);
        edit->installEventFilter(this);
        label->setBuddy(edit);
        label->hide();
        edit->hide();
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(edit);
        row->addStretch(1);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(2, 2, 2, 2);
        inner->addWidget(pb, 1);
        inner->addLayout(row);
        layout->addWidget(box, 1);
        (block == 1 ? VariablesGB : ShapesGB) = box;
        (block == 1 ? VarOrdinationPB : OrdinationPB) = pb;
        (block == 1 ? VariableLab : ShapeLab) = label;
        (block == 1 ? VarVisPointEdit : ShapeVisPointEdit) = edit;
        // The screen painting passes live as true, so every paint renews the pixel geometry that
        // the mouse handling reads.
        pb->SetDrawProc([this, block](QPainter& p, int w, int h) {
            if (block == 1)
                plot_VarOrd(p, w, h, true);
            else
                plot_ShapeOrd(p, w, h, true);
        });
        connect(pb, &PlotBox::RightButtonReleased, this, &TPLSOrdF::ShowOptions);
        pane_[Index(block)] = std::make_unique<PlotPane>(*this, host_, dialogs_, *pb, PaneParts(block));
    }
    setCentralWidget(central);

    connect(Xspin, &QSpinBox::valueChanged, this, [this](int v) { DimensionChanged(true, v); });
    connect(Yspin, &QSpinBox::valueChanged, this, [this](int v) { DimensionChanged(false, v); });
    // The buttons are connected by clicked, which Qt emits for the user's action but not for
    // setChecked. Apply and EndModes can therefore set the buttons without starting a mode again.
    connect(PointsSB, &QToolButton::clicked, this, &TPLSOrdF::PointsClicked);
    connect(SequenceSB, &QToolButton::clicked, this, &TPLSOrdF::SequenceClicked);
}

void TPLSOrdF::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The Edit menu follows the File menu on the bar; its items come here
    // with the File menu's first items.
    QMenu* edit = new QMenu(QStringLiteral("&Edit"), this);
    AddPaneItems(*file, *edit, "variable");
    QMenu* save = file->addMenu(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("SaveMenu"));
    SaveVarProjMenu = Item(save, "VariableprojectionsMenu");
    SaveShapeProjMenu = Item(save, "ShapeprojectionsMenu");
    file->addSeparator();
    ViewReportMenu = Item(file, "ViewreportMenu");
    ViewReportMenu->setText(QStringLiteral("View report"));
    ExitMenu = Item(file, "eXitMenu");
    ExitMenu->setText(QStringLiteral("e&Xit"));

    menuBar()->addMenu(edit);

    QMenu* opts = menuBar()->addMenu(QStringLiteral("&Options"));
    OptionMenu = Item(opts, "OptionMenu");
    OptionMenu->setText(QStringLiteral("Option"));
    DefaultsMenu = Item(opts, "DefaultsMenu");
    DefaultsMenu->setText(QStringLiteral("Defaults"));
    opts->addSeparator();
    ShowVariablesMenu = Item(opts, "ShowvariablesMenu", true, true);
    ShowShapeMenu = Item(opts, "ShowshapeMenu", true, true);
    BiplotMenu = Item(opts, "BiplotMenu", true, false);
    BiplotMenu->setText(QStringLiteral("Biplot"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    ContentsMenu = Item(help, "ContentsMenu");
    ContentsMenu->setText(QStringLiteral("Contents"));
    AboutMenu = Item(help, "AboutMenu");
    AboutMenu->setText(QStringLiteral("About"));

    // The panes can be connected only now: AddPaneItems has filled in the items that PaneItems
    // returns.
    for (int block : {1, 2})
        pane_[Index(block)]->Connect(PaneItems(block));
    connect(SaveVarProjMenu, &QAction::triggered, this, [this] { SaveProjections(1); });
    connect(SaveShapeProjMenu, &QAction::triggered, this, [this] { SaveProjections(2); });
    connect(ViewReportMenu, &QAction::triggered, this, [this] { host_.ViewReport(); });
    connect(ExitMenu, &QAction::triggered, this, &QWidget::close);
    connect(OptionMenu, &QAction::triggered, this, &TPLSOrdF::ShowOptions);
    connect(DefaultsMenu, &QAction::triggered, this, &TPLSOrdF::Defaults);
    // A hidden plot gets no prediction: the interaction follows the items
    // before the layout does.
    connect(ShowVariablesMenu, &QAction::toggled, this, [this](bool on) { ia_->SetShown(1, on); });
    connect(ShowShapeMenu, &QAction::toggled, this, [this](bool on) { ia_->SetShown(2, on); });
    // Connected after the two SetShown slots because Qt calls slots in the order of their
    // connection. Relayout ends by delivering predictions, and these must already reflect which
    // plots are shown.
    for (QAction* a : {ShowVariablesMenu, ShowShapeMenu, BiplotMenu})
        connect(a, &QAction::toggled, this, &TPLSOrdF::Relayout);
    connect(ContentsMenu, &QAction::triggered, this, [this] { host_.ShowHelp(kHelpContents); });
    connect(AboutMenu, &QAction::triggered, this, [this] { about_ = host_.ShowAbout(); });
}

// Chooses between three sets of captions: blocks of one configuration, shape against shape, and
// variables against shape. The box titles set here last only until UpdateViews replaces them with
// the captions of the current dimensions.
void TPLSOrdF::ApplyModeCaptions()
{
    const OrdinationData& od = ia_->Ordination().Data();
    if (od.within) {
        // Blocks of one configuration: each plot is named by its block's
        // number in the partition.
        for (int block : {1, 2}) {
            // With block number 3 the item texts become "Show block 3" and "Save block 3 plot...",
            // and the edit's label "Block 3 pos.".
            const QString name = QStringLiteral("Block %1").arg(od.Block(block).blockNumber);
            const QString lower = name.toLower();
            EditLabel(block)->setText(name + QStringLiteral(" pos."));
            (block == 1 ? VariablesGB : ShapesGB)->setTitle(name);
            (block == 1 ? ShowVariablesMenu : ShowShapeMenu)->setText(QStringLiteral("Show ") + lower);
            (block == 1 ? SaveVarPlotMenu : SaveShapePlotMenu)->setText(QStringLiteral("Save %1 plot...").arg(lower));
            (block == 1 ? PrintVarPlotMenu : PrintShapePlotMenu)->setText(QStringLiteral("Print %1 plot...").arg(lower));
            (block == 1 ? CopyVarBitmapMenu : CopyShapeBitmapMenu)
                ->setText(QStringLiteral("Copy %1 plot bitmap").arg(lower));
            (block == 1 ? CopyVarMetafileMenu : CopyShapeMetafileMenu)
                ->setText(QStringLiteral("Copy %1 plot metafile").arg(lower));
            (block == 1 ? SaveVarProjMenu : SaveShapeProjMenu)->setText(name + QStringLiteral(" projections..."));
        }
        return;
    }
    const bool ss = ia_->Ordination().ShapeShape();
    auto set = [ss](QAction* a, const char* varShape, const char* shapeShape) {
        a->setText(QString::fromUtf8(ss ? shapeShape : varShape));
    };
    ShapeLab->setText(ss ? QStringLiteral("Shape2 pos.") : QStringLiteral("Shape pos."));
    VariableLab->setText(ss ? QStringLiteral("Shape1 pos.") : QStringLiteral("Variable pos."));
    VariablesGB->setTitle(ss ? QStringLiteral("Shape1") : QStringLiteral("Variables"));
    ShapesGB->setTitle(ss ? QStringLiteral("Shape2") : QStringLiteral("Shape"));
    set(ShowVariablesMenu, "Show variables", "Show shape1");
    set(ShowShapeMenu, "Show shape", "Show shape2");
    NamePaneItems(ss);
    set(SaveVarProjMenu, "Variable projections...", "Shape1 projections...");
    set(SaveShapeProjMenu, "Shape projections...", "Shape2 projections...");
}

// --- layout ------------------------------------------------------------------------------

bool TPLSOrdF::ShowsBlock(int block) const
{
    // The check mark of the menu item is the window's only record of whether a plot is shown;
    // there is no separate flag to keep in step.
    return (block == 1 ? ShowVariablesMenu : ShowShapeMenu)->isChecked();
}

bool TPLSOrdF::Biplot() const { return BiplotMenu->isChecked(); }

void TPLSOrdF::StartPlot()
{
    // Must be set before Relayout, which returns at once while the plot has not started.
    plotStarted_ = true;
    Relayout();
}

// Brings visibility in line with the menu items and the mode, then refreshes everything through
// UpdateViews. It does nothing before the start or during closing, so toggling an item early only
// changes its check mark until StartPlot.
void TPLSOrdF::Relayout()
{
    if (ordClosing_ || !plotStarted_)
        return;
    const bool inMode = ia_->InMode();
    for (int block : {1, 2}) {
        QGroupBox* box = block == 1 ? VariablesGB : ShapesGB;
        box->setVisible(ShowsBlock(block));
        EditLabel(block)->setVisible(inMode);
        Edit(block)->setVisible(inMode);
    }
    if (visF_)
        visF_->Relayout();
    UpdateViews();
}

// The full refresh, needed when the captions change too. It delivers the predictions itself, so a
// caller must not call DeliverEstimates or RepaintPlots again after it.
void TPLSOrdF::UpdateViews()
{
    const char decimal = host_.DecimalCharacter();
    VariablesGB->setTitle(OrdinationCaption(ia_->Ordination(), 1, decimal));
    ShapesGB->setTitle(OrdinationCaption(ia_->Ordination(), 2, decimal));
    DeliverEstimates();
    RepaintPlots();
}

// update() only schedules a paint, and Qt merges several requests into one. Until that paint has
// run, pixels_ still describes the previous drawing.
void TPLSOrdF::RepaintPlots()
{
    for (int block : {1, 2})
        if (ShowsBlock(block))
            Box(block)->update();
}

// --- drawing -----------------------------------------------------------------------------

PlotCanvas TPLSOrdF::Canvas(int block, bool forPrinter)
{
    // Paper takes the background colour from the block's options, while the screen uses the
    // palette's button colour whatever the options say.
    return {forPrinter ? ColorFromPacked(Options(block).BackgroundColor) : palette().color(QPalette::Button), font()};
}

// Draws one block and, when live, records the result for the mouse. With live false neither the
// overlay nor pixels_, pick_ or the pane's extent is touched, so drawing at another size cannot
// upset the conversion of mouse positions on the screen.
void TPLSOrdF::DrawPlot(int block, QPainter& painter, int width, int height, bool live)
{
    if (ordClosing_)
        return;
    OrdinationOverlay overlay;
    if (live) {
        // A first paint counts as the start even without StartPlot. The ordClosing_ test above
        // keeps a late paint from switching the flag on again after closeEvent has cleared it.
        plotStarted_ = true;
        if (ia_->Mode() == OrdinationMode::Point)
            overlay.pick = ia_->Pos(block);
        overlay.focus = ia_->Dragging(block);
        if (ia_->Mode() == OrdinationMode::Sequence)
            overlay.sequence = ia_->Ordination().Sequence();
    }
    // Failures come in two ways, as text in the result or as an exception. Both are reported here,
    // since this runs inside a paint event and Qt does not support exceptions leaving an event
    // handler.
    try {
        const OrdinationPlotResult r =
            DrawOrdination(painter, width, height, OnScreen(Canvas(block, false), *Box(block)), ia_->Ordination(),
                           block, Options(block), Biplot(), overlay, colouring_);
        if (live) {
            pixels_[Index(block)] = r.pixels;
            pane_[Index(block)]->SetExtent(r.pixels.extent);
            if (r.pick)
                pick_[Index(block)] = *r.pick;
        }
        if (!r.failure.isEmpty())
            reportFailure_(r.failure);
    } catch (const std::exception& e) {
        reportFailure_(QString::fromUtf8(e.what()));
    }
}

void TPLSOrdF::SetColouring(PlotColouring colouring)
{
    // Stored before the repaint and the hand-over, which both read colouring_. A visualisation
    // opened later gets the same blocks in DeliverEstimates.
    colouring_ = std::move(colouring);
    RepaintPlots();
    if (visF_)
        visF_->SetLandmarkBlocks(colouring_.blocks);
}

QString TPLSOrdF::PointTip(int block, QPoint at) const
{
    if (!plotStarted_)
        return {};
    // Compares the pointer with the specimens' pixels as last drawn, so the radius must be that of
    // the same block's options. No specimen under the pointer gives an empty string, hence no tip.
    const auto i = PointUnder(SpecimenPixels(ia_->Ordination(), block, Pixels(block)), at,
                              (block == 1 ? options1_ : options2_).radius);
    return i ? SpecimenTip(colouring_, *i) : QString();
}

void TPLSOrdF::plot_VarOrd(QPainter& painter, int width, int height, bool live)
{
    DrawPlot(1, painter, width, height, live);
}

void TPLSOrdF::plot_ShapeOrd(QPainter& painter, int width, int height, bool live)
{
    DrawPlot(2, painter, width, height, live);
}

// Bundles what a pane needs to print, save and copy one plot. The functions capture this and run
// later, so they read the dimensions, options and colouring of that moment; the window must still
// exist when they are called.
PlotPaneParts TPLSOrdF::PaneParts(int block)
{
    PlotPaneParts parts;
    parts.draw = [this, block](QPainter& p, int w, int h, const PlotCanvas& canvas) {
        DrawOrdination(p, w, h, canvas, ia_->Ordination(), block, Options(block), Biplot(), {}, colouring_);
    };
    parts.canvas = [this, block](bool forPrinter) { return Canvas(block, forPrinter); };
    // Not drawn yet (hidden): the extent it gets at the size of its box.
    parts.undrawnExtent = [this, block] {
        const QSize size = pane_[Index(block)]->MeasuringSize(QSize(400, 400));
        // Draws into a throwaway image just to learn the extent. The result is not stored in
        // pixels_, so the mouse geometry stays that of a real screen drawing.
        QImage scratch(size, QImage::Format_RGB32);
        QPainter p(&scratch);
        try {
            return DrawOrdination(p, size.width(), size.height(), Canvas(block, false), ia_->Ordination(), block,
                                  Options(block), Biplot(), {}, colouring_)
                .pixels.extent;
        } catch (const std::exception&) {
            // Without a drawing there is no extent to return, so the full measuring size stands in
            // for it.
            return size;
        }
    };
    parts.caption = [this, block] {
        const OrdinationData& od = ia_->Ordination().Data();
        const QString name = od.within ? QStringLiteral("Block %1 ordination: ").arg(od.Block(block).blockNumber)
                             : block == 1 ? QStringLiteral("Variables ordination: ")
                                          : QStringLiteral("Shape ordination: ");
        // Block 2 on dimensions 1 and 2 of an ordination that is not within one configuration
        // gives "Shape ordination: 1, 2".
        return QStringLiteral("%1%2, %3")
            .arg(name)
            .arg(ia_->XVect())
            .arg(ia_->YVect());
    };
    parts.layout = [](QSize page, double t) {
        // The fraction of t is dropped before use. A page of 2000 by 3000 with t = 150.7 gives m =
        // 150, a size of 1850 by 2850 and the point (5, 2850).
        const int m = static_cast<int>(t);
        return PrintLayout{QSize(page.width() - m, page.height() - m), QPoint(5, page.height() - m)};
    };
    // The bitmap is what the screen shows, pick and sequence included.
    parts.bitmap = [this, block]() -> DrawProc {
        // The overlay is copied when the bitmap is requested, so a later move of the pick does not
        // alter it. The focus mark is left out, unlike in a live drawing.
        OrdinationOverlay overlay;
        if (ia_->Mode() == OrdinationMode::Point)
            overlay.pick = ia_->Pos(block);
        if (ia_->Mode() == OrdinationMode::Sequence)
            overlay.sequence = ia_->Ordination().Sequence();
        return [this, block, overlay](QPainter& p, int w, int h) {
            DrawOrdination(p, w, h, Canvas(block, false), ia_->Ordination(), block, Options(block), Biplot(), overlay,
                           colouring_);
        };
    };
    return parts;
}

// --- commands ----------------------------------------------------------------------------

void TPLSOrdF::SaveProjections(int block) { host_.SaveProjections(block); }

void TPLSOrdF::ShowOptions()
{
    // opF_ is a QPointer and turns null when the dialog is deleted, so a new dialog is made after
    // that; while one exists it is set up again instead of being doubled.
    if (!opF_) {
        opF_ = new TPLSOrdOpF(
            options1_, options2_, &host_.SettingsFile(), [this](int context) { host_.ShowHelp(context); },
            [this] {
                // Changed options can make a plot fail or succeed differently, so the failure
                // report is reset before the repaint.
                reportFailure_.Reset();
                RepaintPlots();
            },
            dialogs_, this);
        return;
    }
    opF_->OrdOpSetup();
}

void TPLSOrdF::Defaults()
{
    RunShowingErrors(this, dialogs_.presenter, [this] {
        RestoreDefaults(options1_);
        // options2_ is a reference, so this writes the defaults into the caller's settings object
        // for block 2. The restore must come first, or block 2 would get the old settings of block
        // 1.
        options2_ = options1_;
        reportFailure_.Reset();
        // An open dialog is set up again so that its fields do not go on showing the settings just
        // replaced.
        if (opF_ && opF_->isVisible())
            opF_->OrdOpSetup();
        RepaintPlots();
    });
}

// --- dimensions and modes ---------------------------------------------------------------------

void TPLSOrdF::DimensionChanged(bool xAxis, int value)
{
    if (!plotStarted_)
        return;
    const OrdinationUpdate u = ia_->SetDimension(xAxis, value, host_.DecimalCharacter());
    if (!u.changed)
        return;
    // Other scores: a failure to draw them is news.
    reportFailure_.Reset();
    Apply(u);
}

void TPLSOrdF::PointsClicked(bool down) { Apply(ia_->PointsButton(down, host_.DecimalCharacter())); }

void TPLSOrdF::SequenceClicked(bool down) { Apply(ia_->SequenceButton(down)); }

// Carries out an update in a fixed order: pick pixels, end of modes, buttons and edits, then
// predictions and repaints. Nearly all input handlers end here, so a new kind of change belongs in
// OrdinationUpdate and in this sequence.
void TPLSOrdF::Apply(const OrdinationUpdate& u)
{
    if (!u.changed)
        return;
    if (u.picksToOrigin)
        for (int block : {1, 2})
            pick_[Index(block)] = pixels_[Index(block)].origin;
    // The optional holds true for the X axis and false for Y; an empty one means no change. With
    // true, origin (200, 150) and pick (260, 90), the pick becomes (200, 90). A hidden plot keeps
    // its old pick pixel.
    if (u.pickAxisToOrigin) {
        for (int block : {1, 2}) {
            if (!ShowsBlock(block))
                continue;
            Ticoords& pick = pick_[Index(block)];
            const Ticoords origin = pixels_[Index(block)].origin;
            (*u.pickAxisToOrigin ? pick.x : pick.y) = *u.pickAxisToOrigin ? origin.x : origin.y;
        }
    }
    // Comes before the buttons are set, because EndModes unchecks both and the interaction's
    // current mode must have the last word.
    if (u.modesEnded)
        EndModes();
    PointsSB->setChecked(ia_->Mode() == OrdinationMode::Point);
    SequenceSB->setChecked(ia_->Mode() == OrdinationMode::Sequence);
    for (int block : {1, 2}) {
        if (const std::optional<std::string>& text = u.editText[Index(block)])
            Edit(block)->setText(QString::fromStdString(*text));
        if (u.editsVisible) {
            Edit(block)->setVisible(*u.editsVisible);
            EditLabel(block)->setVisible(*u.editsVisible);
        }
    }
    if (u.sequenceLabel && visF_)
        visF_->ShowSequenceLabel();
    // UpdateViews already delivers and repaints, so returning here avoids doing both twice.
    if (u.captions) {
        UpdateViews();
        return;
    }
    DeliverEstimates();
    if (u.repaint)
        RepaintPlots();
}

void TPLSOrdF::EndModes()
{
    // Closing the visualisation can lead back here through VisualizationClosed and Apply. The flag
    // makes such a nested call return at once.
    if (endingModes_)
        return;
    endingModes_ = true;
    PointsSB->setChecked(false);
    SequenceSB->setChecked(false);
    if (QPointer<TOrdVisF> vis = visF_) {
        // Cleared before close(), so that code run during the closing no longer finds a
        // visualisation to draw in. The local pointer keeps hold of the window for the call.
        visF_ = nullptr;
        vis->close();
    }
    endingModes_ = false;
}

void TPLSOrdF::VisualizationClosed()
{
    visF_ = nullptr;
    // The interaction is told even while this window is closing; only the changes to the controls
    // are skipped then.
    const OrdinationUpdate u = ia_->VisualisationClosed();
    if (ordClosing_)
        return;
    Apply(u);
}

// --- the predictions --------------------------------------------------------------------------

void TPLSOrdF::DeliverEstimates()
{
    // Returns before Deliver() is called, so nothing is taken from the interaction while there is
    // no running window to show it.
    if (!plotStarted_ || ordClosing_)
        return;
    const OrdinationDelivery d = ia_->Deliver();
    // The window is opened before the loop, so the predictions of this same delivery already reach
    // it. It gets the landmark blocks before it is shown.
    if (d.openVisualisation) {
        visF_ = new TOrdVisF(ia_, host_, visOptions_, dialogs_, visDialogs_);
        connect(visF_, &TOrdVisF::Closed, this, &TPLSOrdF::VisualizationClosed);
        visF_->SetLandmarkBlocks(colouring_.blocks);
        visF_->show();
    }
    for (int block : {1, 2}) {
        if (!d.failure[Index(block)].empty())
            reportFailure_(QString::fromStdString(d.failure[Index(block)]));
        // A failure is reported with or without a visualisation, but an estimate needs an open
        // window. Block 1 is drawn as variables and block 2 as warps, each either for a single
        // point or for a sequence.
        if (!d.estimated[Index(block)] || !visF_)
            continue;
        if (block == 1)
            d.sequence ? visF_->VisSeqVars() : visF_->VisVars();
        else
            d.sequence ? visF_->VisSeqWarps() : visF_->VisWarps();
    }
}

// --- positions ----------------------------------------------------------------------------------

void TPLSOrdF::VarVisOut()
{
    // Setting the text does not apply it as a typed position: the event filter reacts only to
    // Enter and to loss of focus.
    VarVisPointEdit->setText(QString::fromStdString(FormatPosition(ia_->Pos(1), 5, 3, host_.DecimalCharacter())));
}

void TPLSOrdF::ShapeVisOut()
{
    ShapeVisPointEdit->setText(QString::fromStdString(FormatPosition(ia_->Pos(2), 7, 6, host_.DecimalCharacter())));
}

// Accepts a plot box as well as its edit. Other objects give 0, which eventFilter takes as a sign
// to leave the event alone.
int TPLSOrdF::BlockOf(const QObject* object) const
{
    if (object == VarOrdinationPB || object == VarVisPointEdit)
        return 1;
    if (object == OrdinationPB || object == ShapeVisPointEdit)
        return 2;
    return 0;
}

// Changes pick_ as well as returning the scores, so it may be called only when the pick is really
// to move. The conversion uses the geometry of the last live drawing.
Tcoords TPLSOrdF::MovePick(int block, QPoint at)
{
    const OrdinationPixels& px = pixels_[Index(block)];
    Ticoords& pick = pick_[Index(block)];
    pick = {at.x(), at.y()};
    // A one-dimensional plot is picked along its line.
    if (ia_->Ordination().OneDimensional())
        pick.y = px.origin.y;
    return px.PositionOf(pick.x, pick.y);
}

void TPLSOrdF::MousePress(int block, QPoint at)
{
    // Only point mode acts on the press. In the other modes the click reaches the interaction
    // through MouseRelease.
    if (ia_->Mode() != OrdinationMode::Point)
        return;
    // A press anywhere places the pick there, and a drag goes on from there.
    Apply(ia_->Press(block, MovePick(block, at), host_.DecimalCharacter()));
}

void TPLSOrdF::MouseMove(int block, QPoint at)
{
    if (!ia_->Dragging(block))
        return;
    Apply(ia_->DragTo(block, MovePick(block, at), host_.DecimalCharacter()));
}

void TPLSOrdF::MouseRelease(int block, QPoint at)
{
    // MovePick is skipped when the release must not move the pick, because it would overwrite
    // pick_. Release is called either way, with a zero position in that case, so the interaction
    // learns that the button is up.
    const Tcoords pos = ia_->ReleaseMovesPick(block) ? MovePick(block, at) : Tcoords{};
    Apply(ia_->Release(block, pos, host_.DecimalCharacter()));
}

void TPLSOrdF::TypedPosition(int block)
{
    // Leaving the edit also ends up here, so an edit that is hidden or out of any mode must be
    // ignored.
    if (!ia_->InMode() || !Edit(block)->isVisible())
        return;
    OrdinationUpdate u;
    try {
        u = ia_->TypePosition(block, Edit(block)->text().toStdString(), host_.DecimalCharacter());
    } catch (const EConvertError& e) {
        // Text that is not a position is reported and left in the edit for correction; no update
        // is applied, so the pick stays where it was.
        QtErrorSink(this, dialogs_.presenter).DefaultError(e.what());
        return;
    }
    Apply(u);
}

bool TPLSOrdF::eventFilter(QObject* watched, QEvent* event)
{
    const int block = BlockOf(watched);
    // During closing events pass through untouched, so the loss of focus it causes cannot apply a
    // typed position.
    if (block == 0 || ordClosing_)
        return QMainWindow::eventFilter(watched, event);
    if (watched == Edit(block)) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TypedPosition(block);
                // Enter is consumed here and does not reach the edit itself.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field applies it; the window losing the focus (a
            // message box, another window) does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                TypedPosition(block);
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // The cast gives null for events that are not mouse events. The right button is left to the
    // options command. Move events report no button, so they pass this test and MouseMove decides
    // by the drag state.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse || mouse->button() == Qt::RightButton)
        return QMainWindow::eventFilter(watched, event);
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        MousePress(block, at);
        break;
    case QEvent::MouseMove:
        MouseMove(block, at);
        break;
    case QEvent::MouseButtonRelease:
        MouseRelease(block, at);
        break;
    // The second press of a double click arrives as its own event type and is ignored here, but
    // its release is still handled above.
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- closing ------------------------------------------------------------------------------------

void TPLSOrdF::closeEvent(QCloseEvent* event)
{
    // Both flags are set before anything is closed, so signals and paints caused by the closing
    // find the window inactive. The interaction is told next, while the visualisation that shares
    // it is still there.
    plotStarted_ = false;
    ordClosing_ = true;
    ia_->OrdinationClosing();
    if (QPointer<TOrdVisF> vis = visF_) {
        // Cleared first, as in EndModes, so that nothing called during the close uses the
        // visualisation through this window.
        visF_ = nullptr;
        vis->close();
    }
    if (opF_)
        opF_->close();
    if (about_ && about_->isVisible())
        about_->close();
    QMainWindow::closeEvent(event);
}

} // namespace korvane
