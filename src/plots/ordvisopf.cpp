/*
 * Modeless dialog that edits a TOptionsGrid owned by the caller. The constructor only builds and
 * connects the controls; LoadControls copies settings into them, and until Apply runs the controls
 * alone hold what the user changed. Apply copies the controls back field by field, saves and then
 * calls the repaint callback, with RunShowingErrors turning an exception into a message and a
 * false result. VisOpSetup is the entry point that loads and shows, so a dialog shown without it
 * has controls that do not reflect the settings.
 */
#include "plots/ordvisopf.h"
#include "plots/picturecommands.h"

#include "drawing/picturefiles.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "plots/palettefields.h"
#include "plots/figurestylefield.h"
#include "plots/plotwidgets.h"
#include "ui/charfilter.h"
#include "ui/help.h"
#include "ui/winpos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {

namespace {

QCheckBox* Check(QWidget* parent, const char* text, const char* name)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromUtf8(name));
    return c;
}

// The delay of a sequence: an unsigned 16-bit number of milliseconds.
int DelayOf(const QString& text)
{
    // The entry takes digits but has no limit on their number, so the upper bound has to be
    // checked here: 65535 passes, 65536 throws. The exception reaches the user through Apply.
    const std::int32_t v = StrToInt(text.toStdString());
    if (v < 0 || v > 65535)
        throw EConvertError("'" + text.toStdString() + "' is not a valid delay (0 to 65535 milliseconds)");
    return v;
}

} // namespace

// Options are kept by reference and must outlive the dialog; the dialog callbacks are copied. No
// settings are read into the controls here, that is left to LoadControls.
TOrdVisOpF::TOrdVisOpF(TOptionsGrid& options, IniFile* ini, bool anyLinks, std::function<void()> repaint,
                       const PlotDialogs& dialogs, QWidget* parent)
    : QDialog(parent), options_(options), anyLinks_(anyLinks), repaint_(std::move(repaint)), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("OrdVisOpF"));
    setWindowTitle(QStringLiteral("PLS visualization plot options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    // Closing destroys the dialog, so it has to be created with new, and a pointer kept by the
    // caller is stale after OK or Cancel. Hiding does not destroy it, which is what lets
    // VisOpSetup hide and show the same object.
    setAttribute(Qt::WA_DeleteOnClose, true);

    const BasePointLook look{
        .pointsTitle = QStringLiteral("Landmarks"),
        .marginMin = 1, .marginMax = 999,
        .xMarginHint = "X margin around plot", .yMarginHint = "Y margin around plot",
        .radiusMin = 1, .radiusMax = 20, .radiusHint = "Radius of dot at landmark",
        .pointColorName = "Button1", .pointColorHint = "Color of landmark points",
        .labelCaption = QStringLiteral("Label?"), .labelSizeHint = "Size of labels",
        .fillCaption = QStringLiteral("Fill?"), .pointColorLast = false,
        .backgroundName = "Button3", .backgroundHint = "Color of background"};
    // Both helpers are given the same Base, so one Base.Load and one Base.Apply later cover the
    // margins, the landmarks and the background.
    const auto [margins, points] = AddMarginAndPointBoxes(*this, dialogs_.color, look, Base);
    QGroupBox* background = AddBackgroundBox(*this, dialogs_.color, look, Base);

    auto* grid = new QGroupBox(QStringLiteral("Grid"), this);
    GridSpin = NamedSpin(grid, "GridSpin", 1, 5, "Width of grid lines");
    GridStyleCombo = PenStyleCombo(grid, "GridStyleCombo");
    Button4 = new ColorButton("Button4", "Color of grid lines", dialogs_.color, grid);
    nXSpin = NamedSpin(grid, "nXSpin", 2, 99, "No. of X grid lines");
    nYSpin = NamedSpin(grid, "nYSpin", 2, 99, "No. of Y grid lines");
    SquareCB = Check(grid, "Square", "SquareCB");
    XGridLab = new QLabel(QStringLiteral("X"), grid);
    XGridLab->setObjectName(QStringLiteral("XGridLab"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->addWidget(new QLabel(QStringLiteral("Width:"), grid), 0, 0);
    gridLayout->addWidget(GridSpin, 0, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Style:"), grid), 1, 0);
    gridLayout->addWidget(GridStyleCombo, 1, 1);
    gridLayout->addWidget(Button4, 2, 0, 1, 2);
    gridLayout->addWidget(XGridLab, 3, 0);
    gridLayout->addWidget(nXSpin, 3, 1);
    gridLayout->addWidget(new QLabel(QStringLiteral("Y"), grid), 4, 0);
    gridLayout->addWidget(nYSpin, 4, 1);
    gridLayout->addWidget(SquareCB, 5, 0, 1, 2);

    // The curves of a consensus are drawn with these settings; the program
    // reads no curves into a consensus, so the group stays hidden.
    CurvesBox = new QGroupBox(QStringLiteral("Curves"), this);
    // These controls are needed although their group is hidden: LoadControls fills them and Apply
    // reads them back, so the stored curve settings pass through them on each Apply.
    WidthSpin = NamedSpin(CurvesBox, "WidthSpin", 1, 5);
    CurveStyleCombo = PenStyleCombo(CurvesBox, "CurveStyleCombo");
    Button2 = new ColorButton("Button2", "Color of curves", dialogs_.color, CurvesBox);
    auto* curvesForm = new QFormLayout(CurvesBox);
    curvesForm->addRow(QStringLiteral("Width:"), WidthSpin);
    curvesForm->addRow(QStringLiteral("Style:"), CurveStyleCombo);
    curvesForm->addRow(Button2);
    CurvesBox->hide();

    auto* sequence = new QGroupBox(QStringLiteral("Sequence"), this);
    SeqDelayEdit = new QLineEdit(sequence);
    SeqDelayEdit->setObjectName(QStringLiteral("SeqDelayEdit"));
    SeqDelayEdit->setToolTip(QStringLiteral("Delay (in milliseconds) between frames"));
    SeqDelayEdit->setMaximumWidth(80);
    FilterChars(*SeqDelayEdit, IsDigitChar);
    auto* sequenceForm = new QFormLayout(sequence);
    sequenceForm->addRow(QStringLiteral("Delay:"), SeqDelayEdit);

    LinksBox = new QGroupBox(QStringLiteral("Links"), this);
    LinksBox->setObjectName(QStringLiteral("LinksBox"));
    LinksWidthSpin = NamedSpin(LinksBox, "LinksWidthSpin", 1, 5);
    LinksStyleCombo = PenStyleCombo(LinksBox, "LinksStyleCombo");
    LinksColorBtn = new ColorButton("LinksColorBtn", "Color of links", dialogs_.color, LinksBox);
    auto* linksForm = new QFormLayout(LinksBox);
    linksForm->addRow(QStringLiteral("Width:"), LinksWidthSpin);
    linksForm->addRow(QStringLiteral("Style:"), LinksStyleCombo);
    linksForm->addRow(LinksColorBtn);

    const OkApplyCancel buttons = AddOkApplyCancel(this);
    OKBtn = buttons.ok;
    ApplyBtn = buttons.apply;
    CancelBtn = buttons.cancel;
    OKBtn->setToolTip(QStringLiteral("Apply changes and exit"));
    ApplyBtn->setToolTip(QStringLiteral("Apply changes to plot"));
    CancelBtn->setToolTip(QStringLiteral("Cancel, do not save changes"));

    auto* left = new QVBoxLayout;
    left->addWidget(margins);
    left->addWidget(background);
    left->addWidget(sequence);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(LinksBox);
    right->addWidget(CurvesBox);
    BlocksBox = new BlockStyleBox(dialogs_.color, this);
    right->addWidget(BlocksBox);
    right->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addLayout(left);
    groups->addWidget(points);
    groups->addWidget(grid);
    groups->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    StyleCombo = FigureStyleCombo(this);
    layout->addLayout(FigureStyleRow(StyleCombo));
    // A style is a set of defaults: choosing one shows its defaults.
    connect(StyleCombo, &QComboBox::activated, this, [this] {
        // The signal activated comes only from a choice by the user, so setting the box in
        // LoadControls does not run this again. The temporary options feed the controls alone:
        // edits not yet applied are overwritten on screen, while options_ keeps its values until
        // Apply.
        IniFile blank{std::string()};
        LoadControls(TOptionsGrid(blank, options_.name(), FigureStyleOf(StyleCombo)));
    });
    layout->addLayout(groups);
    layout->addLayout(buttons.row);
    // The window follows the size its layout asks for and cannot be resized by the user; the
    // hidden curves group takes no room in it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // These links also react to values set by code, which is why LoadControls sets each width
    // before its style.
    SolidWhenWide(GridSpin, GridStyleCombo);
    SolidWhenWide(WidthSpin, CurveStyleCombo);
    SolidWhenWide(LinksWidthSpin, LinksStyleCombo);
    connect(SquareCB, &QCheckBox::toggled, this, &TOrdVisOpF::SquareChanged);
    // The dialog stays open when Apply fails, so a wrong delay can be corrected without losing the
    // other entries.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Apply())
            close();
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
    // Cancel restores nothing: entries not yet applied vanish with the controls, but whatever an
    // earlier Apply stored remains.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(kHelpOrdVisOp); });

    new WinPosKeeper(*this, ini, "OrdVisOpF");
}

// Runs when the user toggles the box, and directly from LoadControls and Apply. It changes only
// the label and the enabled state, never a number.
void TOrdVisOpF::SquareChanged(bool square)
{
    // Square cells: nX lines along the longer side, as many as fit along
    // the other.
    XGridLab->setText(square ? QStringLiteral("Max") : QStringLiteral("X"));
    // A disabled spin box keeps its value and Apply still stores it, so the Y count is there again
    // when Square is switched off.
    nYSpin->setEnabled(!square);
}

void TOrdVisOpF::LoadControls() { LoadControls(options_); }

void TOrdVisOpF::LoadControls(const TOptionsGrid& o)
{
    LoadFigureStyle(StyleCombo, o.Style);
    Base.Load(o);
    // Width first, style second: changing the width to, say, 3 turns the style box to Solid, and
    // the stored style set afterwards is the one that shows. In the opposite order the stored
    // style would be lost from view.
    GridSpin->setValue(o.GridWidth);
    GridStyleCombo->setCurrentText(PenStyleName(o.GridStyle));
    nXSpin->setValue(o.nX);
    nYSpin->setValue(o.nY);
    SquareCB->setChecked(o.Square);
    // The toggled signal comes only when the state changes. This call brings the label and the Y
    // box into line even if the check box already had the loaded state.
    SquareChanged(o.Square);
    WidthSpin->setValue(o.CurveWidth);
    CurveStyleCombo->setCurrentText(PenStyleName(o.CurveStyle));
    SeqDelayEdit->setText(QString::number(o.SeqDelay));
    LinksWidthSpin->setValue(o.LinksWidth);
    LinksStyleCombo->setCurrentText(PenStyleName(o.LinksStyle));
    Button2->SetColor(ColorFromPacked(o.CurveColor));
    Button4->SetColor(ColorFromPacked(o.GridColor));
    LinksColorBtn->SetColor(ColorFromPacked(o.LinksColor));
    // The flag is fixed at construction, so a dialog that stays open does not notice links that
    // appear later. Disabled link controls are still loaded and applied.
    LinksBox->setEnabled(anyLinks_);
    BlocksBox->Load(o.BlockColors);
}

// Calling this on an open dialog drops the entries not yet applied, since LoadControls overwrites
// them from options_. Raising and activating bring a window that lay behind others to the front.
void TOrdVisOpF::VisOpSetup()
{
    hide();
    LoadControls();
    show();
    raise();
    activateWindow();
}

// The fields are assigned straight to options_ with no copy to fall back on, so the order of the
// lines decides what has changed when one of them throws.
bool TOrdVisOpF::Apply()
{
    return RunShowingErrors(this, dialogs_.presenter, [this] {
        TOptionsGrid& o = options_;
        Base.Apply(o);
        o.Style = FigureStyleOf(StyleCombo);
        o.CurveColor = PackedFromColor(Button2->Color());
        o.GridColor = PackedFromColor(Button4->Color());
        // This can throw. With 70000 entered, the base fields, the figure style and the curve and
        // grid colours are already set, the later fields keep their old values, and neither Save
        // nor the repaint is reached.
        o.SeqDelay = DelayOf(SeqDelayEdit->text());
        o.CurveWidth = WidthSpin->value();
        o.GridWidth = GridSpin->value();
        o.LinksColor = PackedFromColor(LinksColorBtn->Color());
        o.LinksWidth = LinksWidthSpin->value();
        o.nX = nXSpin->value();
        o.nY = nYSpin->value();
        o.Square = SquareCB->isChecked();
        SquareChanged(o.Square);
        // Must come before the styles are read from the boxes below. It catches a wide line whose
        // stored style was put back by LoadControls: width 3 with another style is stored as
        // Solid.
        if (o.CurveWidth != 1)
            CurveStyleCombo->setCurrentText(PenStyleNames()[0]);
        if (o.GridWidth != 1)
            GridStyleCombo->setCurrentText(PenStyleNames()[0]);
        o.CurveStyle = PenStyleFromName(CurveStyleCombo->currentText());
        o.GridStyle = PenStyleFromName(GridStyleCombo->currentText());
        o.LinksStyle = PenStyleFromName(LinksStyleCombo->currentText());
        BlocksBox->Apply(o.BlockColors);
        // Saving comes before repainting, so an exception from Save skips the repaint and makes
        // Apply return false. The callback may be empty, hence the test.
        o.Save();
        if (repaint_)
            repaint_();
    });
}

} // namespace korvane
