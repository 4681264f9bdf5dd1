/*
 * Shows what one position in an ordination predicts, as one or two pictures, and plays, prints,
 * saves and exports them. The mode calls mark a block as started and Relayout decides which boxes
 * are visible; painting then takes the current coefficients from the shared ordination, magnifies
 * a copy and hands it to the grid or vector routine, while a variables block goes to the profile
 * routine. Printing and copying use the same drawing through one PlotPane for each block. The
 * timer only asks the interaction for its next frame and repaints, so the window holds no frame
 * position of its own. Once closing begins, the started flags are cleared and drawing, relayout
 * and ticks do nothing more.
 */
#include "plots/ordvisf.h"
#include "plots/picturecommands.h"

#include "drawing/plotdrawing.h"
#include "drawing/plotprint.h"
#include "drawing/plotsettings.h"
#include "io/safefile.h"
#include "io/settingsfile.h"
#include "io/zelformat.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "plots/ordvisopf.h"
#include "plots/plotwidgets.h"
#include "plots/plsordopf.h"
#include "pls/ordination.h"
#include "shape/shape_estimate.h"
#include "ui/help.h"
#include "ui/winpos.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace {

QAction* Item(QMenu* menu, const QString& caption, const char* name, bool checkable = false)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    a->setCheckable(checkable);
    return a;
}

// The button takes no keyboard focus, so a click leaves the focus where it was. A toggle button
// keeps its pressed state, which Tick and StopPlaying rely on.
QToolButton* SpeedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const char* hint,
                         bool toggle)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setIcon(parent->style()->standardIcon(icon, nullptr, b));
    // The icon's number travels with the button as a property, because RefreshIcons has only the
    // button to work from when it asks a new style for the same picture.
    b->setProperty("korvaneStandardIcon", static_cast<int>(icon));
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(toggle);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

// Returns nothing when the dialog is cancelled. A name typed without a suffix gets the default
// one, so "shape2" comes back as "shape2.zel", while "shape2.m" stays as typed.
std::optional<QString> AskEstimateFile(QWidget* parent, const QString& title, const QString& initialFolder)
{
    QFileDialog dialog(parent, title, initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Data files (*.ZEL *.QMT *.zel *.qmt)"),
                           QStringLiteral("Matlab files (*.M *.m)")});
    dialog.setDefaultSuffix(QStringLiteral("zel"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

constexpr int kButtonPanelHeight = 36;

} // namespace

VisDialogs DefaultVisDialogs()
{
    VisDialogs d;
    d.saveEstimate = AskEstimateFile;
    d.exportSequence = AskSequenceExport;
    return d;
}

// ord_ is read from ia_ and not from the parameter, which has already been moved from by then.
// This works because the class declares ia_ before ord_; members are initialised in declaration
// order, so the two declarations must not be swapped.
TOrdVisF::TOrdVisF(std::shared_ptr<OrdinationInteraction> interaction, PlotHost& host, TOptionsGrid& options,
                   PlotDialogs dialogs, VisDialogs visDialogs, QWidget* parent)
    : QMainWindow(parent), ia_(std::move(interaction)), ord_(ia_->Ordination()), host_(host), options_(options),
      dialogs_(std::move(dialogs)), visDialogs_(std::move(visDialogs))
{
    SetUpPlotWindow(*this, "OrdVisF", QSize(520, 640));
    setWindowTitle(QStringLiteral("PLS visualization plot"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    // The magnification of the predicted deformation, above the pictures.
    auto* magnifyRow = new QHBoxLayout;
    auto* magnifyLabel = new QLabel(QStringLiteral("Magnification: x"), central);
    MagnifyEdit = new QLineEdit(QStringLiteral("1"), central);
    MagnifyEdit->setObjectName(QStringLiteral("MagnifyEdit"));
    MagnifyEdit->setToolTip(QStringLiteral("How many times the deformation from the consensus is drawn"));
    MagnifyEdit->setMaximumWidth(80);
    magnifyLabel->setBuddy(MagnifyEdit);
    magnifyRow->addWidget(magnifyLabel);
    magnifyRow->addWidget(MagnifyEdit);
    magnifyRow->addStretch(1);
    layout->addLayout(magnifyRow);
    // SetMagnification writes the field's text back itself. QLineEdit does not emit
    // editingFinished for setText, so this does not call itself again.
    connect(MagnifyEdit, &QLineEdit::editingFinished, this, [this] { SetMagnification(MagnifyEdit->text()); });
    // Block 1 is laid out first and therefore ends up above block 2. Both boxes start hidden and
    // stay so until Start marks a block and Relayout shows them.
    for (int block : {1, 2}) {
        auto* box = new QGroupBox(central);
        box->setObjectName(block == 1 ? QStringLiteral("VariablesBox") : QStringLiteral("ShapesBox"));
        auto* pb = new PlotBox(box);
        pb->setObjectName(block == 1 ? QStringLiteral("VarVisualPB") : QStringLiteral("VisualPB"));
        pb->setToolTip(QStringLiteral("Right click for options"));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(2, 2, 2, 2);
        inner->addWidget(pb);
        layout->addWidget(box, 1);
        box->hide();
        (block == 1 ? VariablesBox : ShapesBox) = box;
        (block == 1 ? VarVisualPB : VisualPB) = pb;
        // Paint requests can arrive for a visible box whose block has not been started, or while
        // the window closes, so the procedure checks both before it touches the ordination.
        pb->SetDrawProc([this, block](QPainter& p, int w, int h) {
            if (visClosing_ || !Started(block))
                return;
            DrawPicture(block, p, w, h);
        });
        connect(pb, &PlotBox::RightButtonReleased, this, &TOrdVisF::ShowOptions);
        pane_[Index(block)] = std::make_unique<PlotPane>(*this, host_, dialogs_, *pb, PaneParts(block));
    }

    ButtonPanel = new QWidget(central);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setFixedHeight(kButtonPanelHeight);
    auto* bar = new QHBoxLayout(ButtonPanel);
    bar->setContentsMargins(0, 2, 0, 2);
    PlaySeqSB = SpeedButton(ButtonPanel, "PlaySeqSB", QStyle::SP_MediaPlay, "Show sequence of plots", true);
    LoopSeqSB = SpeedButton(ButtonPanel, "LoopSeqSB", QStyle::SP_BrowserReload, "Loop sequence continuously", true);
    StopSeqSB = SpeedButton(ButtonPanel, "StopSeqSB", QStyle::SP_MediaStop, "Stop sequence", false);
    SeqLabel = new QLabel(QString::fromStdString(ia_->SequenceLabel()), ButtonPanel);
    SeqLabel->setObjectName(QStringLiteral("SeqLabel"));
    SeqLabel->setMinimumWidth(80);
    CloseBtn = new QPushButton(QStringLiteral("Close"), ButtonPanel);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    bar->addWidget(PlaySeqSB);
    bar->addWidget(LoopSeqSB);
    bar->addWidget(StopSeqSB);
    bar->addSpacing(8);
    bar->addWidget(SeqLabel);
    bar->addStretch(1);
    bar->addWidget(CloseBtn);
    // The Close button keeps 95 pixels between its left edge and the bar's
    // right edge.
    CloseBtn->setFixedWidth(89);
    // With the bar's right margin of 0, the button's 89 pixels and these 6 make up the 95.
    bar->addSpacing(6);
    layout->addWidget(ButtonPanel);
    ButtonPanel->hide();
    StopSeqSB->setEnabled(false);
    setCentralWidget(central);

    connect(PlaySeqSB, &QToolButton::clicked, this, &TOrdVisF::PlayClicked);
    connect(LoopSeqSB, &QToolButton::clicked, this, &TOrdVisF::LoopClicked);
    connect(StopSeqSB, &QToolButton::clicked, this, &TOrdVisF::StopClicked);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(&timer_, &QTimer::timeout, this, &TOrdVisF::Tick);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    Saveestimate1Menu = Item(file, QStringLiteral("Save estimate 1"), "Saveestimate1Menu");
    Saveestimate2Menu = Item(file, QStringLiteral("Save estimate 2"), "Saveestimate2Menu");
    Saveestimate1Menu->setToolTip(QStringLiteral("Requires vector mode"));
    Saveestimate2Menu->setToolTip(QStringLiteral("Requires vector mode"));
    file->addSeparator();
    // The Edit menu follows the File menu on the bar; its items come here
    // with the File menu's plot items.
    QMenu* edit = new QMenu(QStringLiteral("&Edit"), this);
    // Fills both menus in one call, so the Edit menu has to exist here although it joins the menu
    // bar only after the File menu is complete.
    AddPaneItems(*file, *edit, "variables");
    file->addSeparator();
    ExportSequenceMenu = Item(file, QStringLiteral("Export sequence..."), "ExportsequenceMenu");
    file->addSeparator();
    ViewReportMenu = Item(file, QStringLiteral("View report..."), "ViewreportMenu");
    ExitMenu = Item(file, QStringLiteral("e&Xit"), "eXitMenu");

    menuBar()->addMenu(edit);

    QMenu* opts = menuBar()->addMenu(QStringLiteral("&Options"));
    PlotOptionsMenu = Item(opts, QStringLiteral("Plot options..."), "PlotoptionsMenu");
    DefaultsMenu = Item(opts, QStringLiteral("Defaults"), "DefaultsMenu");
    opts->addSeparator();
    VectorsMenu = Item(opts, QStringLiteral("Vectors"), "VectorsMenu", true);
    ShowLinksMenu = Item(opts, QStringLiteral("Show links"), "ShowlinksMenu", true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    ContentsMenu = Item(help, QStringLiteral("Contents"), "ContentsMenu");
    AboutMenu = Item(help, QStringLiteral("About..."), "AboutMenu");

    connect(Saveestimate1Menu, &QAction::triggered, this, [this] { SaveEstimate(1); });
    connect(Saveestimate2Menu, &QAction::triggered, this, [this] { SaveEstimate(2); });
    for (int block : {1, 2})
        pane_[Index(block)]->Connect(PaneItems(block));
    connect(ExportSequenceMenu, &QAction::triggered, this, &TOrdVisF::ExportSequence);
    connect(ViewReportMenu, &QAction::triggered, this, [this] { host_.ViewReport(); });
    connect(ExitMenu, &QAction::triggered, this, &QWidget::close);
    connect(PlotOptionsMenu, &QAction::triggered, this, &TOrdVisF::ShowOptions);
    connect(DefaultsMenu, &QAction::triggered, this, &TOrdVisF::Defaults);
    // These two listen to toggled and not to triggered, so a change made in code repaints as well.
    // The setChecked call further down in this constructor already fires it, with no effect, since
    // neither block is started yet.
    connect(VectorsMenu, &QAction::toggled, this, &TOrdVisF::RepaintPictures);
    connect(ShowLinksMenu, &QAction::toggled, this, &TOrdVisF::RepaintPictures);
    connect(ContentsMenu, &QAction::triggered, this, [this] { host_.ShowHelp(kHelpContents); });
    connect(AboutMenu, &QAction::triggered, this, [this] { about_ = host_.ShowAbout(); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { host_.ShowHelp(kHelpOrdVis); });

    // Captions of the mode.
    const bool ss = ord_.ShapeShape();
    VariablesBox->setTitle(ss ? QStringLiteral("Shape1 visualization") : QStringLiteral("Variables profile"));
    ShapesBox->setTitle(ss ? QStringLiteral("Shape2 visualization") : QStringLiteral("Shape visualization"));
    NamePaneItems(ss);
    ShowLinksMenu->setEnabled(AnyLinks());
    ShowLinksMenu->setChecked(AnyLinks());
    Saveestimate1Menu->setVisible(ss);
    Saveestimate1Menu->setEnabled(ss);
    Saveestimate1Menu->setText(QStringLiteral("Save estimated shape 1"));
    Saveestimate2Menu->setText(ss ? QStringLiteral("Save estimated shape 2") : QStringLiteral("Save estimated shape"));
    // Has to come after the captions above, since it replaces the ones they set. A block with
    // number 3 gives the title "Block 3 visualization" and the item "Save block 3 plot...".
    if (ord_.Data().within) {
        // Blocks of one configuration: each picture is the whole
        // configuration a position of one block's ordination predicts,
        // named by the block's number in the partition.
        for (int block : {1, 2}) {
            const QString name = QStringLiteral("Block %1").arg(ord_.Data().Block(block).blockNumber);
            const QString lower = name.toLower();
            (block == 1 ? VariablesBox : ShapesBox)->setTitle(name + QStringLiteral(" visualization"));
            (block == 1 ? SaveVarPlotMenu : SaveShapePlotMenu)->setText(QStringLiteral("Save %1 plot...").arg(lower));
            (block == 1 ? PrintVarPlotMenu : PrintShapePlotMenu)->setText(QStringLiteral("Print %1 plot...").arg(lower));
            (block == 1 ? CopyVarBitmapMenu : CopyShapeBitmapMenu)
                ->setText(QStringLiteral("Copy %1 plot bitmap").arg(lower));
            (block == 1 ? CopyVarMetafileMenu : CopyShapeMetafileMenu)
                ->setText(QStringLiteral("Copy %1 plot metafile").arg(lower));
            (block == 1 ? Saveestimate1Menu : Saveestimate2Menu)
                ->setText(QStringLiteral("Save estimated shape (%1)").arg(lower));
        }
    }

    new WinPosKeeper(*this, &host_.SettingsFile(), "OrdVisF");
}

TOrdVisF::~TOrdVisF() = default;

void TOrdVisF::SetLandmarkBlocks(std::vector<int> blocks)
{
    // Picture copies this list into each picture it builds, so the repaint is enough to bring the
    // new colours on screen; an empty list is valid.
    landmarkBlocks_ = std::move(blocks);
    RepaintPictures();
}

void TOrdVisF::RefreshIcons()
{
    // The pointers are null until the constructor has made the buttons, and a style change may be
    // delivered before that, hence the test.
    for (QToolButton* b : {PlaySeqSB, LoopSeqSB, StopSeqSB})
        if (b)
            b->setIcon(style()->standardIcon(
                static_cast<QStyle::StandardPixmap>(b->property("korvaneStandardIcon").toInt()), nullptr, b));
}

void TOrdVisF::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        RefreshIcons();
}

TOrdVisOpF* TOrdVisF::OptionsDialog() const { return opF_; }

bool TOrdVisF::IsShape(int block) const { return ord_.Data().Block(block).IsShape(); }

bool TOrdVisF::AnyLinks() const
{
    // Links count only when the flag and a number above zero agree. Block 1 is asked only in
    // Shape/Shape mode, because otherwise it holds variables, which have no landmarks to link.
    const OrdinationData& d = ord_.Data();
    const bool links2 = d.block2.Links && d.block2.nLinks > 0;
    const bool links1 = d.shapeShape && d.block1.Links && d.block1.nLinks > 0;
    return links1 || links2;
}

bool TOrdVisF::VectorsMode() const { return VectorsMenu->isChecked(); }
// Tests the enabled state too, so links are never drawn for data without any, whatever the check
// mark says.
bool TOrdVisF::ShowLinks() const { return ShowLinksMenu->isEnabled() && ShowLinksMenu->isChecked(); }

// --- entering the modes -------------------------------------------------------------------

void TOrdVisF::Start(int block, bool sequence)
{
    // The flag has to be set before Relayout, which picks the boxes from it. It stays set when the
    // mode changes between point and sequence; only closeEvent clears it.
    started_[Index(block)] = true;
    if (sequence) {
        ButtonPanel->show();
        // A new frame while the sequence plays leaves it playing.
        if (!timer_.isActive())
            StopSeqSB->setEnabled(false);
    } else {
        ButtonPanel->hide();
    }
    Relayout();
    Box(block)->update();
}

void TOrdVisF::VisWarps() { Start(2, false); }
void TOrdVisF::VisSeqWarps() { Start(2, true); }
void TOrdVisF::VisVars() { Start(1, false); }
void TOrdVisF::VisSeqVars() { Start(1, true); }

void TOrdVisF::ShowSequenceLabel() { SeqLabel->setText(QString::fromStdString(ia_->SequenceLabel())); }

// Chooses the boxes from two facts for each block: whether the interaction shows it and whether it
// has been started. If both are shown but only block 2 is started, the lower box stands alone. If
// block 1 is started, both boxes appear even when block 2 is not, and the lower one stays blank
// until its own start. When no case fits, both are hidden.
void TOrdVisF::Relayout()
{
    if (visClosing_)
        return;
    // The cast relies on the constructor having given the central widget a QVBoxLayout; another
    // kind of layout there must change this line too.
    auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
    const bool show1 = ia_->Shown(1), show2 = ia_->Shown(2);
    const bool s1 = Started(1), s2 = Started(2);
    if (s1 && show1 && show2) {
        VariablesBox->show();
        ShapesBox->show();
        // The profile needs less room than a shape.
        layout->setStretchFactor(VariablesBox, 1);
        // Stretch factors 1 and 2 give the profile about a third of the shared height and the
        // shape two thirds; two shapes share it equally.
        layout->setStretchFactor(ShapesBox, ord_.ShapeShape() ? 1 : 2);
    } else if (s2 && show2) {
        VariablesBox->hide();
        ShapesBox->show();
    } else if (s1 && show1) {
        VariablesBox->show();
        ShapesBox->hide();
    } else {
        VariablesBox->hide();
        ShapesBox->hide();
    }
    RepaintPictures();
}

void TOrdVisF::RepaintPictures()
{
    if (Started(1) && ia_->Shown(1))
        VarVisualPB->update();
    if (Started(2) && ia_->Shown(2))
        VisualPB->update();
}

// --- drawing ------------------------------------------------------------------------------

bool TOrdVisF::SetMagnification(const QString& text)
{
    // Reduces the text to a bare number: " x 2.5 " is trimmed to "x 2.5", loses its first
    // character and is trimmed again to "2.5". Only one leading sign is removed, so "xx2" still
    // carries an "x" when it reaches the number test.
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('x')) || t.startsWith(QLatin1Char('X')) || t.startsWith(QChar(0x00D7)))
        t = t.mid(1).trimmed();
    double factor = 0.0;
    const std::string number = t.toStdString();
    // Accepts at most 64 bytes that parse with the host's decimal character to a finite number
    // above zero. "0" and "-2" parse but are refused, and so is an infinite value, because the
    // factor goes straight into the spline coefficients.
    const bool ok = number.size() <= 64 && TryStrToFloat(number, factor, host_.DecimalCharacter()) &&
                    std::isfinite(factor) && factor > 0.0;
    // An accepted but unchanged factor skips the title and the repaint, so merely leaving the
    // field costs no redrawing.
    if (ok && factor != magnify_) {
        magnify_ = factor;
        setWindowTitle(QStringLiteral("PLS visualization plot") + MagnificationNote());
        RepaintPictures();
    }
    // Runs for good and bad input alike. After "x3" the field reads "3"; after a refused text it
    // shows the factor still in force.
    MagnifyEdit->setText(QString::fromStdString(FloatToStr(magnify_, host_.DecimalCharacter())));
    return ok;
}

QString TOrdVisF::MagnificationNote() const
{
    if (magnify_ == 1.0)
        return QString();
    const std::string factor = FloatToStr(magnify_, host_.DecimalCharacter());
    return QStringLiteral(" (deformation x%1)").arg(QString::fromStdString(factor));
}

const Txy* TOrdVisF::ShownCoeffs(int block) const
{
    // Without magnification the ordination's own coefficients are returned directly. Otherwise
    // they are copied first, because scaling them in place would change the shared prediction and
    // multiply the factor again at each repaint: x2 would become x4 and then x8. The copy is kept
    // in one slot for each block and is overwritten by the next call for that block.
    const Txy* coeffs = ord_.Coeffs(block);
    if (!coeffs || magnify_ == 1.0)
        return coeffs;
    std::unique_ptr<Txy>& shown = shownCoeffs_[Index(block)];
    coeffs->CopyTo(shown);
    MagnifySplineCoefficients(ord_.Data().Block(block).nLM(), magnify_, *shown);
    return shown.get();
}

ShapePicture TOrdVisF::Picture(int block) const
{
    const OrdinationBlock& b = ord_.Data().Block(block);
    ShapePicture p;
    p.consensus = b.Consensus;
    // A borrowed pointer, either into the ordination or into this block's slot in shownCoeffs_.
    // Draw the picture before asking for the same block's coefficients again, and do not store it.
    p.coeffs = ShownCoeffs(block);
    p.links = b.Links;
    p.nLinks = b.nLinks;
    p.showLinks = ShowLinks();
    // The blocks of the configuration; the specimens' groups do not show in
    // a predicted shape.
    p.colouring.blocks = landmarkBlocks_;
    return p;
}

// On paper the background comes from the options; on screen it is the window's button colour, so
// the picture blends into the window.
PlotCanvas TOrdVisF::Canvas(bool forPrinter) const
{
    return {forPrinter ? ColorFromPacked(options_.BackgroundColor) : palette().color(QPalette::Button), font()};
}

QSize TOrdVisF::Draw(int block, QPainter& painter, int width, int height, const PlotCanvas& canvas,
                     const std::optional<PictureRegion>& region)
{
    // A variables block leaves here: neither the region, the vector mode nor the magnification
    // affects the profile.
    if (!IsShape(block))
        return plot_VarProfile(painter, width, height, canvas, ord_.EstimatedVi(), ord_.Data().nVars, options_).extent;
    ShapePicture p = Picture(block);
    p.region = region;
    PictureResult r = VectorsMode() ? plot_Vectors(painter, width, height, canvas, p, options_)
                                    : plot_Warp(painter, width, height, canvas, p, options_);
    // A failure noted in the result is reported and the extent is still returned. Exceptions are
    // not caught here; they go to the caller, which is DrawPicture for the screen.
    if (!r.failure.isEmpty())
        reportFailure_(r.failure);
    return r.extent;
}

QSize TOrdVisF::DrawPicture(int block, QPainter& painter, int width, int height)
{
    // This runs inside a paint event, and exceptions must not pass through Qt's event handling, so
    // they end here as a report. The pane then keeps its earlier extent and the caller gets an
    // empty size.
    try {
        const QSize extent = Draw(block, painter, width, height, OnScreen(Canvas(false), *Box(block)), std::nullopt);
        pane_[Index(block)]->SetExtent(extent);
        return extent;
    } catch (const std::exception& e) {
        reportFailure_(QString::fromUtf8(e.what()));
    }
    return {};
}

QSize TOrdVisF::Extent(int block) { return pane_[Index(block)]->Extent(); }

std::unique_ptr<Txy> TOrdVisF::FittedEstimate(int block) const
{
    // Uses the magnified coefficients, so a saved estimate matches the picture on screen. The
    // result is null for a variables block and for a shape without coefficients, and SaveEstimate
    // then ends quietly.
    const Txy* coeffs = IsShape(block) ? ShownCoeffs(block) : nullptr;
    if (!coeffs)
        return nullptr;
    return FittedSplineImage(*ord_.Data().Block(block).Consensus, *coeffs).fitted;
}

// --- commands -----------------------------------------------------------------------------

void TOrdVisF::SaveEstimate(int block)
{
    if (!Started(block) || !IsShape(block))
        return;
    RunShowingErrors(this, dialogs_.presenter, [&] {
        // The estimate is computed before the file dialog opens. A playing sequence goes on
        // ticking while the dialog is up, and the file should hold the shape that was current when
        // the command was chosen.
        const std::unique_ptr<Txy> fitted = FittedEstimate(block);
        if (!fitted)
            return;
        IniFile& ini = host_.SettingsFile();
        const QString title = QStringLiteral("Save estimated shape %1 as").arg(block);
        const std::optional<QString> name =
            visDialogs_.saveEstimate(this, title, QString::fromStdString(ReadDataDirectory(ini)));
        if (!name || name->isEmpty())
            return;
        const std::string fileName = QFile::encodeName(*name).toStdString();
        QtProgress busy;
        std::string comment = block == 1 ? "Estimated shape 1 from Korvane" : "Estimated shape 2 from Korvane";
        // The comment in the file uses a point as decimal character whatever the host's setting
        // is, so x2.5 is written the same way everywhere.
        if (magnify_ != 1.0)
            comment += ", deformation magnified x" + FloatToStr(magnify_, '.');
        Save(*fitted, fileName, comment, busy);
        // Reached only when Save has returned without throwing, so a failed save does not change
        // the remembered folder.
        WriteDataDirectory(ini, ExtractFilePath(fileName));
    });
}

PlotPaneParts TOrdVisF::PaneParts(int block)
{
    // The functions collected here hold this window and the block number and run later, on the
    // pane's request. That is why undrawnExtent may use pane_, although its entry is still empty
    // while PaneParts itself runs.
    PlotPaneParts parts;
    parts.available = [this, block] { return Started(block); };
    parts.draw = [this, block](QPainter& p, int w, int h, const PlotCanvas& canvas) {
        // Calls Draw and not DrawPicture, so drawing for a printer or a copy does not overwrite
        // the extent of the screen's picture, and errors reach whoever gave the command.
        Draw(block, p, w, h, canvas, std::nullopt);
    };
    parts.canvas = [this](bool forPrinter) { return Canvas(forPrinter); };
    // Not drawn yet: the extent the screen's drawing gets at the box's size.
    parts.undrawnExtent = [this, block] {
        // Draws once into a throwaway image just to learn the extent. DrawPicture also stores that
        // extent in the pane. If the drawing fails and gives an empty size, the measuring size
        // itself is used.
        const QSize size = pane_[Index(block)]->MeasuringSize(QSize(400, 400));
        QImage scratch(size, QImage::Format_RGB32);
        QPainter p(&scratch);
        const QSize extent = DrawPicture(block, p, size.width(), size.height());
        return extent.isEmpty() ? size : extent;
    };
    parts.caption = [this] { return QStringLiteral("PLS visualization") + MagnificationNote(); };
    // The vector picture keeps a margin on the right; the grid and the
    // profile use the page's width.
    parts.layout = [this, block](QSize page, double t) {
        // t is cut to whole units. For a page of 2000 by 3000 and t = 100.7, m is 100: a vector
        // picture gets 1900 by 2900, a grid or profile 2000 by 2900, and the point is (5, 2900) in
        // both cases.
        const bool narrow = IsShape(block) && VectorsMode();
        const int m = static_cast<int>(t);
        return PrintLayout{QSize(narrow ? page.width() - m : page.width(), page.height() - m),
                           QPoint(5, page.height() - m)};
    };
    // The upper picture goes at the size of its box, the lower at its extent.
    parts.metafileSize = [this, block] {
        return block == 1 && VarVisualPB->isVisible() ? VarVisualPB->size() : Extent(block);
    };
    return parts;
}

void TOrdVisF::ShowOptions()
{
    // The dialog is made on first use and then kept. opF_ is a QPointer, so it turns null if the
    // dialog is deleted, and the next call builds a new one. AnyLinks is read only at that moment.
    if (!opF_)
        opF_ = new TOrdVisOpF(
            options_, &host_.SettingsFile(), AnyLinks(),
            [this] {
                reportFailure_.Reset();
                RepaintPictures();
            },
            dialogs_, this);
    opF_->VisOpSetup();
}

void TOrdVisF::Defaults()
{
    RunShowingErrors(this, dialogs_.presenter, [this] {
        RestoreDefaults(options_);
        reportFailure_.Reset();
        RepaintPictures();
        // An open dialog would go on showing the old values, so it is set up again. A hidden one
        // can wait, because ShowOptions sets it up each time.
        if (opF_ && opF_->isVisible())
            opF_->VisOpSetup();
    });
}

// --- playing a sequence -----------------------------------------------------------------------

void TOrdVisF::PlayClicked(bool down)
{
    // The interaction decides whether there is anything to play. Starting a timer that already
    // runs restarts it with the present SeqDelay, so a changed delay takes effect at the next
    // press. A refusal goes through StopPlaying, which also releases the pressed button.
    if (ia_->Play(down)) {
        timer_.start(options_.SeqDelay);
        StopSeqSB->setEnabled(true);
    } else {
        StopPlaying();
    }
}

// Starts and stops just as Play does. The looping itself comes from Tick, which reads this
// button's state for each frame, so pressing or releasing it takes effect during playback.
void TOrdVisF::LoopClicked(bool down) { PlayClicked(down); }

void TOrdVisF::StopClicked() { StopPlaying(); }

void TOrdVisF::StopPlaying()
{
    timer_.stop();
    ia_->Stop();
    // setChecked emits toggled but not clicked, so releasing the buttons here does not lead back
    // into PlayClicked.
    PlaySeqSB->setChecked(false);
    LoopSeqSB->setChecked(false);
    StopSeqSB->setEnabled(false);
}

void TOrdVisF::Tick()
{
    // While the window closes, a stop is made up on the spot and the interaction is not asked to
    // advance.
    const OrdinationTick t = visClosing_ ? OrdinationTick{true, 0} : ia_->Tick(LoopSeqSB->isChecked());
    if (t.stop) {
        StopPlaying();
        return;
    }
    ShowSequenceLabel();
    // Only a block 1 that is a shape is redrawn for each frame; in Var/Shape mode playback leaves
    // the profile alone.
    if (ord_.ShapeShape())
        VarVisualPB->update();
    VisualPB->update();
}

// --- exporting a sequence ---------------------------------------------------------------------

void TOrdVisF::ExportSequence()
{
    RunShowingErrors(this, dialogs_.presenter, [this] {
        // Checked before the dialog, so nobody chooses a file for an empty sequence. The
        // exception's text is shown by RunShowingErrors, and WriteSequence can then count on
        // having a frame.
        if (ord_.FrameCount() == 0)
            throw EzelException("There is no sequence to export: pick positions in sequence mode first.");
        const QString folder = QString::fromStdString(ReadDataDirectory(host_.SettingsFile()));
        const std::optional<SequenceExportChoice> choice = visDialogs_.exportSequence(this, folder);
        if (!choice)
            return;
        QtProgress busy;
        busy.BeginBusy();
        WriteSequence(*choice);
        WriteDataDirectory(host_.SettingsFile(), ExtractFilePath(QFile::encodeName(choice->fileName).toStdString()));
    });
}

// Works in passes: first every frame's coefficients and one common region for each picture, then
// the picture sizes, then the drawing. The common region has to be known before the first frame is
// drawn, or the scale would jump from frame to frame.
void TOrdVisF::WriteSequence(const SequenceExportChoice& choice)
{
    const std::vector<SequencePosition> positions = InterpolatedPositions(*ord_.Sequence(), choice.between);
    // The shape pictures of a frame, top to bottom as the window shows them.
    std::vector<int> blocks;
    for (int block : {1, 2})
        if (IsShape(block) && ia_->Shown(block))
            blocks.push_back(block);
    // With no shape picture on show, the block 2 shape is exported, so a frame is never without a
    // picture.
    if (blocks.empty())
        blocks.push_back(2);

    struct Track {
        int block;
        std::vector<std::unique_ptr<Txy>> coeffs; // one per frame
        PictureRegion region;
        QSize size;
    };
    std::vector<Track> tracks;
    for (int block : blocks) {
        Track t{block, {}, {}, {}};
        const OrdinationBlock& b = ord_.Data().Block(block);
        for (std::size_t f = 0; f < positions.size(); ++f) {
            auto c = std::make_unique<Txy>(b.nLM() + 3);
            ord_.CoefficientsAt(block, block == 1 ? positions[f].pos1 : positions[f].pos2, *c);
            // Each frame has its own coefficients, filled in just above, so the factor is applied
            // exactly once. They replace the current position's coefficients that Picture puts in.
            MagnifySplineCoefficients(b.nLM(), magnify_, *c);
            ShapePicture p = Picture(block);
            p.coeffs = c.get();
            const PictureRegion r = VectorsMode() ? VectorsRegion(p) : WarpRegion(p, options_);
            // The first frame sets the region and later ones widen it; uniting with the empty
            // starting value could pull in a place no frame uses. Frames reaching from 0 to 4 and
            // from -1 to 3 give -1 to 4.
            t.region = f == 0 ? r : t.region.United(r);
            t.coeffs.push_back(std::move(c));
        }
        tracks.push_back(std::move(t));
    }

    const bool vectors = VectorsMode();
    // Frames are pictures for other programs: the paper's canvas.
    const PlotCanvas canvas = Canvas(true);
    auto drawTrack = [&](const Track& t, std::size_t f, QPainter& painter, int w, int h) {
        ShapePicture p = Picture(t.block);
        p.coeffs = t.coeffs[f].get();
        p.region = t.region;
        return vectors ? plot_Vectors(painter, w, h, canvas, p, options_).extent
                       : plot_Warp(painter, w, h, canvas, p, options_).extent;
    };
    // Each picture at the size of its box on the screen, cut to its extent;
    // a grey line between two pictures.
    constexpr int kGap = 9;
    QSize frameSize;
    for (Track& t : tracks) {
        const PlotBox* pb = Box(t.block);
        // A box that is hidden, or not more than 60 pixels in either direction, is no useful
        // measure, so 400 by 400 stands in for it. The first frame's extent then serves all
        // frames, which share the region.
        const QSize box = pb->isVisible() && pb->width() > 60 && pb->height() > 60 ? pb->size() : QSize(400, 400);
        QImage scratch(box, QImage::Format_RGB32);
        QPainter p(&scratch);
        t.size = drawTrack(t, 0, p, box.width(), box.height());
        const int gap = frameSize.isEmpty() ? 0 : kGap;
        frameSize = QSize(std::max(frameSize.width(), t.size.width()), frameSize.height() + gap + t.size.height());
    }
    auto frameProc = [&](std::size_t f) -> DrawProc {
        // f is copied because the returned procedure outlives this call's parameter. Everything
        // else is held by reference to locals of WriteSequence, so a procedure must not be kept
        // after it returns.
        return [&, f](QPainter& painter, int w, int h) {
            painter.fillRect(0, 0, w, h, ColorFromPacked(options_.BackgroundColor));
            int y = 0;
            for (const Track& t : tracks) {
                if (y > 0) {
                    // kGap / 2 is 4, so under a picture 300 high the line lies at 304 and the next
                    // picture starts at 309, with four free rows on either side of the line.
                    painter.fillRect(0, y + kGap / 2, w, 1, Qt::gray);
                    y += kGap;
                }
                painter.save();
                painter.translate(0, y);
                drawTrack(t, f, painter, t.size.width(), t.size.height());
                painter.restore();
                y += t.size.height();
            }
        };
    };

    const int count = static_cast<int>(positions.size());
    if (choice.format == SequenceFormat::Gif) {
        TAnimatedGif animation(frameSize.width(), frameSize.height(), options_.SeqDelay);
        for (std::size_t f = 0; f < positions.size(); ++f)
            animation.AddFrame(RenderImage(frameSize.width(), frameSize.height(), 1, frameProc(f)));
        const QByteArray gif = animation.Finish();
        // The file is opened only once the whole animation is in memory, so an error while drawing
        // a frame leaves the target untouched. Commit comes after the write has succeeded.
        SafeFile out(QFile::encodeName(choice.fileName).toStdString());
        out.Write(std::string_view(gif.constData(), static_cast<std::size_t>(gif.size())));
        out.Commit();
    } else {
        // File numbers start at 1 while frames count from 0, so frame 0 goes to the file numbered
        // 1.
        for (int f = 0; f < count; ++f)
            WritePicture(NumberedFrameName(choice.fileName, f + 1, count), frameSize.width(), frameSize.height(),
                         frameProc(static_cast<std::size_t>(f)));
    }
}

// --- closing ------------------------------------------------------------------------------

void TOrdVisF::closeEvent(QCloseEvent* event)
{
    // The order matters. The timer and the dependent windows stop first; then the flags are set,
    // so that a paint or relayout set off by the closing finds nothing to do. Closed is emitted
    // last, when its receivers can call back into a window that is already marked as closing.
    timer_.stop();
    if (about_ && about_->isVisible())
        about_->close();
    if (opF_)
        opF_->close();
    started_ = {};
    visClosing_ = true;
    QMainWindow::closeEvent(event);
    emit Closed();
}

} // namespace korvane
