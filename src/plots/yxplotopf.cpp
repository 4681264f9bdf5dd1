/*
 * Builds a modeless options dialog over one TOptions_YX and moves values both ways: LoadControls
 * from options into the controls, Apply from the controls into the options. Edits live only in the
 * controls until Apply, which then saves and calls the repaint function. The dialog loads and
 * shows itself in its constructor and deletes itself when closed, so an owner needs a pointer that
 * notices this, such as QPointer. The two subclasses at the end supply only the name, caption and
 * help page.
 */
#include "plots/picturecommands.h"
#include "plots/yxplotopf.h"

#include "drawing/picturefiles.h"
#include "plots/palettefields.h"
#include "plots/figurestylefield.h"
#include "plots/plotwidgets.h"
#include "ui/help.h"
#include "ui/winpos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {


TYXPlotOpF::TYXPlotOpF(TOptions_YX& options, IniFile* ini, const char* name, const QString& caption,
                       std::function<void(int)> showHelp, int helpContext, std::function<void()> repaint,
                       const PlotDialogs& dialogs, QWidget* parent)
    : QDialog(parent), options_(options), repaint_(std::move(repaint)), dialogs_(dialogs)
{
    setObjectName(QString::fromUtf8(name));
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, true);

    const BasePointLook look{
        .pointsTitle = QStringLiteral("Points"),
        .marginMin = 0, .marginMax = 99,
        .xMarginHint = "Change amount of space in X margins", .yMarginHint = "Change amount of space in Y margins",
        .radiusMin = 1, .radiusMax = 99, .radiusHint = "Radius of dot at landmark",
        .pointColorName = "PointsColorBtn", .pointColorHint = "Color of landmark points",
        .labelCaption = QStringLiteral("Label points"), .labelSizeHint = "Size of labels in points",
        .fillCaption = QStringLiteral("Fill"), .pointColorLast = false,
        .backgroundName = "BackgroundColorBtn", .backgroundHint = "Color of background"};
    const auto [margins, points] = AddMarginAndPointBoxes(*this, dialogs_.color, look, Base);

    auto* axes = new QGroupBox(QStringLiteral("Axes"), this);
    AxesWidthSpin = NamedSpin(axes, "AxesWidthSpin", 1, 9);
    AxesStyleCombo = PenStyleCombo(axes, "AxesStyleCombo");
    AxesColorBtn = new ColorButton("AxesColorBtn", "Color of axes", dialogs_.color, axes);
    auto* axesForm = new QFormLayout(axes);
    axesForm->addRow(QStringLiteral("Width:"), AxesWidthSpin);
    axesForm->addRow(QStringLiteral("Style:"), AxesStyleCombo);
    axesForm->addRow(AxesColorBtn);

    QGroupBox* background = AddBackgroundBox(*this, dialogs_.color, look, Base);

    GroupsBox = new GroupStyleBox(dialogs_.color, this);

    const OkApplyCancel buttons = AddOkApplyCancel(this);
    OKBtn = buttons.ok;
    ApplyBtn = buttons.apply;
    CancelBtn = buttons.cancel;

    auto* left = new QVBoxLayout;
    left->addWidget(margins);
    left->addWidget(background);
    left->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addLayout(left);
    groups->addWidget(points);
    groups->addWidget(axes);
    groups->addWidget(GroupsBox);
    auto* layout = new QVBoxLayout(this);
    StyleCombo = FigureStyleCombo(this);
    layout->addLayout(FigureStyleRow(StyleCombo));
    // A style is a set of defaults: choosing one shows its defaults.
    connect(StyleCombo, &QComboBox::activated, this, [this] {
        // The activated signal comes only from a choice by the user, so LoadControls, which sets
        // this combo too, cannot start this again. options_ is not touched: the style's values
        // reach it only through Apply, and Cancel drops them.
        IniFile blank{std::string()};
        LoadControls(TOptions_YX(blank, options_.name(), FigureStyleOf(StyleCombo)));
    });
    layout->addLayout(groups);
    layout->addLayout(buttons.row);
    // A fixed dialog border: the dialog keeps the size of its controls.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SolidWhenWide(AxesWidthSpin, AxesStyleCombo);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // After a failed Apply the dialog stays open with its entries, so that the user can try
        // again or cancel.
        if (Apply())
            close();
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // Copies showHelp, because the parameter is gone when the shortcut fires. An empty function is
    // allowed and makes the key do nothing.
    connect(help, &QShortcut::activated, this, [showHelp, helpContext] {
        if (showHelp)
            showHelp(helpContext);
    });

    new WinPosKeeper(*this, ini, name);
    // Comes after the controls have been made, since LoadControls sets them. A subclass's own
    // controls do not exist yet, so it must load those in its own constructor.
    LoadControls();
    show();
}

void TYXPlotOpF::LoadControls() { LoadControls(options_); }

void TYXPlotOpF::LoadControls(const TOptions_YX& o)
{
    LoadFigureStyle(StyleCombo, o.Style);
    Base.Load(o);
    // The spin box holds 1 to 9, so a stored width of 12 shows as 9, and the next Apply stores
    // that 9.
    AxesWidthSpin->setValue(o.AxesWidth);
    // The style travels as its name, which Apply turns back with PenStyleFromName, so both
    // functions must agree with the items in the list.
    AxesStyleCombo->setCurrentText(PenStyleName(o.AxesStyle));
    AxesColorBtn->SetColor(ColorFromPacked(o.AxesColor));
    GroupsBox->Load(o.GroupColors, o.GroupMarkers);
}

void TYXPlotOpF::Setup()
{
    hide();
    LoadControls();
    show();
    raise();
    activateWindow();
}

bool TYXPlotOpF::Apply()
{
    // One error guard covers all the steps. The options change first, then comes Save, then the
    // repaint: if Save throws, the new values are already in options_ but no repaint is requested.
    // TPLSOrdOpF does its own copying and saving in repaint_, so errors from there land in this
    // guard too.
    return RunShowingErrors(this, dialogs_.presenter, [this] {
        TOptions_YX& o = options_;
        Base.Apply(o);
        o.Style = FigureStyleOf(StyleCombo);
        o.AxesWidth = AxesWidthSpin->value();
        o.AxesStyle = PenStyleFromName(AxesStyleCombo->currentText());
        o.AxesColor = PackedFromColor(AxesColorBtn->Color());
        GroupsBox->Apply(o.GroupColors, o.GroupMarkers);
        o.Save();
        if (repaint_)
            repaint_();
    });
}

// The base class uses the name twice, as the object name and for the placement keeper.
TLRcorrOpF::TLRcorrOpF(TOptions_YX& options, IniFile* ini, std::function<void(int)> showHelp,
                       std::function<void()> repaint, const PlotDialogs& dialogs, QWidget* parent)
    : TYXPlotOpF(options, ini, "LRcorrOpF", QStringLiteral("Y vs. X plot options"), std::move(showHelp),
                 kHelpLRcorrOp, std::move(repaint), dialogs, parent)
{
}

TVarVectOpF::TVarVectOpF(TOptions_YX& options, IniFile* ini, std::function<void(int)> showHelp,
                         std::function<void()> repaint, const PlotDialogs& dialogs, QWidget* parent)
    : TYXPlotOpF(options, ini, "VarVectOpF", QStringLiteral("Variable vs. vector plot options"), std::move(showHelp),
                 kHelpVarVectOp, std::move(repaint), dialogs, parent)
{
}

} // namespace korvane
