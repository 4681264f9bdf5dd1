/*
 * Shows one or two consensus plots, one above the other, and keeps the menus, the panes and the
 * options dialog in step with the data. Data come in through the constructor or SetInput;
 * ApplyMode then fits the menus to the mode and the links and ends in Relayout, which repaints.
 * Painting reads the input, the options and the menu's check marks afresh, so a changed setting
 * needs only a repaint. DrawPane stores the extent and scaling of what it drew, and PointTip
 * relies on that scaling. The menus must exist before anything draws, because View reads their
 * items.
 */
#include "plots/consensusf.h"
#include "plots/picturecommands.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotprint.h"
#include "drawing/plotsettings.h"
#include "plots/consensusopf.h"
#include "plots/plotwidgets.h"
#include "ui/help.h"
#include "ui/winpos.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvane {

namespace {

QAction* Item(QMenu* menu, const QString& caption, const char* name, bool checkable = false, bool checked = false)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    a->setCheckable(checkable);
    // BuildMenus connects the items after making them, so a check mark set here starts no layout
    // or repaint.
    a->setChecked(checked);
    return a;
}

} // namespace

TconsensusF::TconsensusF(PlotHost& host, TOptionsConsen& options, const ConsensusPlotInput& input, QWidget* parent,
                         PlotDialogs dialogs)
    : QMainWindow(parent), host_(host), options_(options), input_(input), dialogs_(std::move(dialogs))
{
    // Two panes share the height in Shape/Shape mode; one pane of a
    // configuration that is usually wider than high in Var/Shape mode.
    SetUpPlotWindow(*this, "consensusF", input.shapeShape ? QSize(560, 640) : QSize(660, 460));
    setWindowTitle(QStringLiteral("Consensus"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    for (int k = 0; k < 2; ++k) {
        group_[k] = new QGroupBox(k == 0 ? QStringLiteral("Shape 1") : QStringLiteral("Shape 2"), central);
        group_[k]->setObjectName(k == 0 ? QStringLiteral("Shape1Group") : QStringLiteral("Shape2Group"));
        pb_[k] = new PlotBox(group_[k]);
        pb_[k]->setObjectName(k == 0 ? QStringLiteral("ConsensusPB1") : QStringLiteral("ConsensusPB"));
        auto* inner = new QVBoxLayout(group_[k]);
        inner->setContentsMargins(2, 2, 2, 2);
        inner->addWidget(pb_[k]);
        // Equal stretch factors let two visible panes share the height; a hidden group takes no
        // room, so a single pane gets it all.
        layout->addWidget(group_[k], 1);
        // Panes are numbered 1 and 2, the arrays from 0. The lambdas capture this copy by value
        // because k is gone when they run.
        const int pane = k + 1;
        pb_[k]->SetDrawProc([this, pane](QPainter& p, int w, int h) {
            if (!isVisible() || !Pane(pane).HasConsensus())
                return;
            DrawPane(pane, p, w, h);
        });
        connect(pb_[k], &PlotBox::RightButtonReleased, this, &TconsensusF::ShowOptions);
        pb_[k]->SetPointTip([this, pane](QPoint at) { return PointTip(pane, at); });
        // PaneParts only makes lambdas at this point. Some of them use pane_[k], which is still
        // null while the PlotPane is being constructed, or the menu items, which BuildMenus makes
        // later, so none may be called before the window is complete.
        pane_[k] = std::make_unique<PlotPane>(*this, host_, dialogs_, *pb_[k], PaneParts(pane));
    }
    pb_[1]->setToolTip(QStringLiteral("Right click for options"));
    setCentralWidget(central);

    BuildMenus();
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { host_.ShowHelp(kHelpConsensus); });

    new WinPosKeeper(*this, &host_.SettingsFile(), "consensusF");
    ApplyMode();
}

// The PlotPane objects are members, so they are destroyed before the base class deletes the child
// PlotBoxes they were built on.
TconsensusF::~TconsensusF() = default;

void TconsensusF::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The Edit menu follows the File menu on the bar; its items come here
    // with the File menu's first items.
    QMenu* edit = new QMenu(QStringLiteral("&Edit"), this);
    items_ = AddPaneItems(*file, *edit,
                          {{"Saveplot1Menu", "Printplot1Menu", "Copybitmap1Menu", "Copymetafile1Menu",
                            QStringLiteral("Save plot1..."), QStringLiteral("Print plot1..."),
                            QStringLiteral("Copy bitmap 1"), QStringLiteral("Copy metafile 1")},
                           {"Saveplot2Menu", "Printplot2Menu", "Copybitmap2Menu", "Copymetafile2Menu",
                            QStringLiteral("Save plot2..."), QStringLiteral("Print plot2..."),
                            QStringLiteral("Copy bitmap 2"), QStringLiteral("Copy metafile 2")}},
                          CopyItemOrder::ByCommand);
    file->addSeparator();
    ViewReportMenu = Item(file, QStringLiteral("View report..."), "ViewreportMenu");
    file->addSeparator();
    ExitMenu = Item(file, QStringLiteral("e&Xit"), "eXitMenu");

    menuBar()->addMenu(edit);

    QMenu* opts = menuBar()->addMenu(QStringLiteral("&Options"));
    DisplayShape1Menu = Item(opts, QStringLiteral("Display shape1"), "Displayshape1Menu", true, true);
    DisplayShape2Menu = Item(opts, QStringLiteral("Display shape 2"), "Displayshape2Menu", true, true);
    opts->addSeparator();
    OptionsMenu = Item(opts, QStringLiteral("Options..."), "OptionsMenu");
    DefaultsMenu = Item(opts, QStringLiteral("Defaults"), "DefaultsMenu");
    opts->addSeparator();
    // The aligned specimens show as points when the window opens, so the
    // spread around the consensus is seen at once.
    PointsMenu = Item(opts, QStringLiteral("Points"), "PointsMenu", true, true);
    VectorsMenu = Item(opts, QStringLiteral("Vectors"), "VectorsMenu", true, false);
    ShowLinksMenu = Item(opts, QStringLiteral("Show links"), "ShowlinksMenu", true, false);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    ContentsMenu = Item(help, QStringLiteral("Contents"), "ContentsMenu");
    help->addSeparator();
    AboutMenu = Item(help, QStringLiteral("About..."), "AboutMenu");

    // items_[0] and pane_[0] both belong to pane 1, so the caption sets given to AddPaneItems must
    // stay in pane order.
    for (int k = 0; k < 2; ++k)
        pane_[k]->Connect(items_[k]);
    connect(ViewReportMenu, &QAction::triggered, this, [this] { host_.ViewReport(); });
    connect(ExitMenu, &QAction::triggered, this, &QWidget::close);
    // The signal is toggled, not triggered, so that a setChecked from ApplyMode or SetInput also
    // lays the panes out anew.
    connect(DisplayShape1Menu, &QAction::toggled, this, &TconsensusF::Relayout);
    connect(DisplayShape2Menu, &QAction::toggled, this, &TconsensusF::Relayout);
    connect(OptionsMenu, &QAction::triggered, this, &TconsensusF::ShowOptions);
    connect(DefaultsMenu, &QAction::triggered, this, &TconsensusF::Defaults);
    for (QAction* a : {PointsMenu, VectorsMenu, ShowLinksMenu})
        connect(a, &QAction::toggled, this, &TconsensusF::RepaintPanes);
    connect(ContentsMenu, &QAction::triggered, this, [this] { host_.ShowHelp(kHelpContents); });
    connect(AboutMenu, &QAction::triggered, this, [this] { about_ = host_.ShowAbout(); });
}

QAction* TconsensusF::MenuItem(const QString& caption) const
{
    // The search covers the items of the submenus too and compares the whole text, "&" included:
    // "e&Xit" is found, "eXit" is not. Null when no caption matches.
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == caption)
            return a;
    return nullptr;
}

bool TconsensusF::AnyLinks() const
{
    // In Var/Shape mode the first dataset has no pane, so its links do not count.
    return input_.shapeShape ? input_.shape1.HasLinks() || input_.shape2.HasLinks() : input_.shape2.HasLinks();
}

// Fits the titles, the pane items and "Show links" to input_. It runs after each change of input
// and may be repeated without losing the user's choice about links.
void TconsensusF::ApplyMode()
{
    const bool ss = input_.shapeShape;
    group_[1]->setTitle(ss ? QStringLiteral("Shape 2") : QStringLiteral("Shape"));
    DisplayShape1Menu->setVisible(ss);
    if (!ss)
        DisplayShape1Menu->setChecked(false);
    // Pane 1 has nothing to show, save or copy in Var/Shape mode.
    const PlotExportItems& one = PaneItems(1);
    for (QAction* a : {one.save, one.print, one.copyBitmap, one.copyMetafile})
        a->setVisible(ss);
    const bool links = AnyLinks();
    ShowLinksMenu->setEnabled(links);
    // Links are switched on when they become available and off when there are none; otherwise the
    // user's choice stays. For example, a first input with links checks the item; if the user
    // unchecks it and the next input has links too, it stays unchecked.
    if (links != linksAvailable_ || !links)
        ShowLinksMenu->setChecked(links);
    linksAvailable_ = links;
    // Called directly because a setChecked that changes nothing emits no toggled signal, and new
    // data must be repainted even then.
    Relayout();
}

// Takes new data while keeping the menu choices that still apply. The modes are compared before
// input_ is overwritten, and input_ is set before any check mark changes, because the toggled
// signal runs Relayout, which reads it.
void TconsensusF::SetInput(const ConsensusPlotInput& input)
{
    const bool modeChanged = input.shapeShape != input_.shapeShape;
    input_ = input;
    // ApplyMode unchecks this item in Var/Shape mode, so a return to Shape/Shape has to check it
    // again or pane 1 would stay hidden.
    if (modeChanged && input_.shapeShape)
        DisplayShape1Menu->setChecked(true);
    // The stored extents belong to the plots of the previous data.
    for (const auto& p : pane_)
        p->SetExtent({});
    ApplyMode();
    // Only the links group is updated; the dialog's fields are not reloaded, so entries not yet
    // applied survive new data.
    if (opF_)
        opF_->LinksGroup->setEnabled(AnyLinks());
}

void TconsensusF::Relayout()
{
    group_[0]->setVisible(input_.shapeShape && DisplayShape1Menu->isChecked());
    group_[1]->setVisible(DisplayShape2Menu->isChecked());
    RepaintPanes();
}

void TconsensusF::RepaintPanes()
{
    for (PlotBox* pb : pb_)
        pb->update();
}

bool TconsensusF::plot_consen()
{
    if (input_.shape1.HasConsensus())
        pb_[0]->update();
    pb_[1]->update();
    return true;
}

// The one place where the check marks become drawing settings: the screen, the prints, the
// measured extents and the tips all ask here and so agree. A disabled "Show links" counts as off.
ConsensusView TconsensusF::View() const
{
    return {PointsMenu->isChecked(), VectorsMenu->isChecked(), ShowLinksMenu->isEnabled() && ShowLinksMenu->isChecked()};
}

PlotCanvas TconsensusF::Canvas(bool forPrinter) const
{
    // Paper gets the background colour of the options, the screen the palette's button colour;
    // both use the window's font.
    return {forPrinter ? ColorFromPacked(options_.BackgroundColor) : palette().color(QPalette::Button), font()};
}

// Draws a pane for the screen and records the result: the extent for the pane's PlotPane, the
// scaling for PointTip, and the extent again as that of the last plot drawn.
void TconsensusF::DrawPane(int pane, QPainter& painter, int width, int height)
{
    const DrawnPlot drawn = DrawConsensusPlot(painter, width, height, OnScreen(Canvas(false), *pb_[static_cast<std::size_t>(pane - 1)]),
                                              Pane(pane), options_, View());
    pane_[static_cast<std::size_t>(pane - 1)]->SetExtent(drawn.extent);
    scaling_[static_cast<std::size_t>(pane - 1)] = drawn.scaling;
    lastExtent_ = drawn.extent;
}

QString TconsensusF::PointTip(int pane, QPoint at) const
{
    const auto& scaling = scaling_[static_cast<std::size_t>(pane - 1)];
    const ConsensusPaneData& shown = Pane(pane);
    // The scaling is empty until the pane has been drawn once. Without aligned specimens, or with
    // "Points" off, there is no point on the screen to name.
    if (!scaling || !shown.aligned || !View().points)
        return {};
    // Every landmark of every specimen, as drawn; the pointer names the
    // specimen of the nearest.
    std::vector<Ticoords> pixels;
    // Runs parallel to pixels. With three landmarks in each specimen, pixels 0 to 2 belong to
    // specimen 0 and 3 to 5 to specimen 1, so a hit at 4 gives specimen 1.
    std::vector<int> specimenOf;
    int k = 0;
    for (const auto& specimen : *shown.aligned) {
        if (const Txy* xy = specimen->xy())
            for (int i = 0; i < xy->n(); ++i) {
                pixels.push_back(ToScreen(*scaling, xy->data()[i].x, xy->data()[i].y));
                specimenOf.push_back(k);
            }
        // A specimen without coordinates adds no pixels but is still counted, so the later indexes
        // keep matching the order in the dataset.
        ++k;
    }
    const auto hit = PointUnder(pixels, at, options_.radius);
    return hit ? SpecimenTip(shown.colouring, specimenOf[static_cast<std::size_t>(*hit)]) : QString();
}

QSize TconsensusF::PaneExtent(int pane) const { return pane_[static_cast<std::size_t>(pane - 1)]->Extent(); }

// Bundles what a PlotPane needs to know of its pane. The lambdas look up the data, options and
// view when they are called, so they need no renewal after SetInput.
PlotPaneParts TconsensusF::PaneParts(int pane)
{
    PlotPaneParts parts;
    parts.available = [this, pane] { return Pane(pane).HasConsensus(); };
    // Unlike DrawPane, this keeps neither extent nor scaling, so drawing onto another canvas does
    // not disturb the tips, which need the scaling of the screen.
    parts.draw = [this, pane](QPainter& p, int w, int h, const PlotCanvas& canvas) {
        DrawConsensusPlot(p, w, h, canvas, Pane(pane), options_, View());
    };
    parts.canvas = [this](bool forPrinter) { return Canvas(forPrinter); };
    // A pane that has not drawn (hidden): the extent it would get at its size.
    parts.undrawnExtent = [this, pane] {
        const QSize size = pane_[static_cast<std::size_t>(pane - 1)]->MeasuringSize(QSize(400, 300));
        return ConsensusPlotExtent(size.width(), size.height(), Pane(pane), options_, View());
    };
    parts.caption = [] { return QStringLiteral("Consensus configuration"); };
    parts.layout = CaptionBelowLayout(CaptionRoom::Once);
    parts.plainPrintFailure = true;
    return parts;
}

void TconsensusF::ShowOptions()
{
    // Made at first use and used again while it exists; the QPointer turns null if the dialog is
    // destroyed. The decimal character is passed as a function, so it is asked for at each use.
    if (!opF_)
        opF_ = new TconsensusOpF(
            options_, &host_.SettingsFile(), [this] { return host_.DecimalCharacter(); },
            [this] { RepaintPanes(); }, dialogs_, this);
    // Setup reloads the fields, so calling this while the dialog is open drops entries that were
    // not applied.
    opF_->Setup(AnyLinks());
}

void TconsensusF::Defaults()
{
    RunShowingErrors(this, dialogs_.presenter, [this] {
        RestoreDefaults(options_);
        RepaintPanes();
        // An open dialog would still show the old values, and its Apply would write them back over
        // the defaults.
        if (opF_ && opF_->isVisible())
            opF_->Setup(AnyLinks());
    });
}

void TconsensusF::closeEvent(QCloseEvent* event)
{
    // Both windows are held by QPointer, so one that was already destroyed reads as null here.
    if (opF_)
        opF_->close();
    if (about_ && about_->isVisible())
        about_->close();
    QMainWindow::closeEvent(event);
}

} // namespace korvane
