/*
 * Builds the options dialog of the consensus plot and moves values between its controls and a
 * TOptionsConsen. The controls are the working copy: LoadControls fills them from the settings or
 * from a style's defaults, and Apply alone writes them back, saves and asks for a repaint. The
 * settings are held by reference and shared with the plot window, so a repaint after Apply finds
 * the new values. Every control must exist before the first LoadControls.
 */
#include "plots/consensusopf.h"
#include "plots/picturecommands.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "plots/palettefields.h"
#include "plots/figurestylefield.h"
#include "plots/plotwidgets.h"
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
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {


TconsensusOpF::TconsensusOpF(TOptionsConsen& options, IniFile* ini, std::function<char()> decimal,
                             std::function<void()> repaint, const PlotDialogs& dialogs, QWidget* parent)
    : QDialog(parent), options_(options), decimal_(std::move(decimal)), repaint_(std::move(repaint)),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("consensusOpF"));
    setWindowTitle(QStringLiteral("Consensus plot options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Not modal, so the plot window stays usable and the effect of Apply can be watched while the
    // dialog is open.
    setModal(false);

    const BasePointLook look{
        .pointsTitle = QStringLiteral("Points"),
        .marginMin = 0, .marginMax = 99,
        .xMarginHint = nullptr, .yMarginHint = nullptr,
        .radiusMin = 0, .radiusMax = 99, .radiusHint = nullptr,
        .pointColorName = "Button1", .pointColorHint = nullptr,
        .labelCaption = QStringLiteral("Label points?"), .labelSizeHint = nullptr,
        .fillCaption = QStringLiteral("Fill"), .pointColorLast = true,
        .backgroundName = "Button3", .backgroundHint = nullptr};
    // Besides returning the two boxes for the layout, this fills the margin and point fields of
    // Base, which Base.Load and Base.Apply use later. Its background button follows with
    // AddBackgroundBox.
    const auto [margins, points] = AddMarginAndPointBoxes(*this, dialogs_.color, look, Base);

    auto* arrows = new QGroupBox(QStringLiteral("Arrows"), this);
    WidthSpin = NamedSpin(arrows, "WidthSpin", 0, 9);
    ArrowStyleCombo = PenStyleCombo(arrows, "ArrowStyleCombo");
    MaxArrowEdit = new QLineEdit(arrows);
    MaxArrowEdit->setObjectName(QStringLiteral("MaxArrowEdit"));
    MaxArrowEdit->setToolTip(QStringLiteral("Maximum length of arrowhead"));
    Button2 = new ColorButton("Button2", nullptr, dialogs_.color, arrows);
    auto* arrowsForm = new QFormLayout(arrows);
    arrowsForm->addRow(QStringLiteral("Width:"), WidthSpin);
    arrowsForm->addRow(QStringLiteral("Style:"), ArrowStyleCombo);
    arrowsForm->addRow(QStringLiteral("Maximum length of arrowhead:"), MaxArrowEdit);
    arrowsForm->addRow(Button2);

    // Made after the arrows although it stands below the margins: the order of creation sets the
    // order of the Tab key, the grid only the place.
    QGroupBox* background = AddBackgroundBox(*this, dialogs_.color, look, Base);

    LinksGroup = new QGroupBox(QStringLiteral("Links"), this);
    LinksGroup->setObjectName(QStringLiteral("LinksGroup"));
    LinksWidthSpin = NamedSpin(LinksGroup, "LinksWidthSpin", 1, 5);
    LinksStyleCombo = PenStyleCombo(LinksGroup, "LinksStyleCombo");
    LinksColorBtn = new ColorButton("LinksColorBtn", nullptr, dialogs_.color, LinksGroup);
    auto* linksForm = new QFormLayout(LinksGroup);
    linksForm->addRow(QStringLiteral("Width:"), LinksWidthSpin);
    linksForm->addRow(QStringLiteral("Style:"), LinksStyleCombo);
    linksForm->addRow(LinksColorBtn);

    GroupsBox = new GroupStyleBox(dialogs_.color, this);
    BlocksBox = new BlockStyleBox(dialogs_.color, this);

    const OkApplyCancel buttons = AddOkApplyCancel(this);
    OKBtn = buttons.ok;
    ApplyBtn = buttons.apply;
    CancelBtn = buttons.cancel;

    // The numbers are row, column and, where given, rows and columns spanned. Margins and
    // background share column 0, so the points at (0, 1) span two rows to stand beside both;
    // groups and blocks share column 4 in the same way.
    auto* grid = new QGridLayout;
    grid->addWidget(margins, 0, 0);
    grid->addWidget(background, 1, 0);
    grid->addWidget(points, 0, 1, 2, 1);
    grid->addWidget(arrows, 0, 2, 2, 1);
    grid->addWidget(LinksGroup, 0, 3, 2, 1);
    grid->addWidget(GroupsBox, 0, 4);
    grid->addWidget(BlocksBox, 1, 4);
    auto* layout = new QVBoxLayout(this);
    StyleCombo = FigureStyleCombo(this);
    layout->addLayout(FigureStyleRow(StyleCombo));
    // A style is a set of defaults: choosing one shows its defaults.
    connect(StyleCombo, &QComboBox::activated, this, [this] {
        // The signal activated comes from a choice by the user, not from setCurrentIndex, so
        // LoadControls can set the style box without starting this again. The temporary options
        // are only shown; options_ stays as it is until Apply.
        IniFile blank{std::string()};
        LoadControls(TOptionsConsen(blank, options_.name(), FigureStyleOf(StyleCombo)));
    });
    layout->addLayout(grid);
    layout->addLayout(buttons.row);
    // Keeps the dialog at the size its contents ask for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // These rules are already at work when LoadControls runs, which is why it sets each width
    // before its style.
    SolidWhenWide(WidthSpin, ArrowStyleCombo);
    SolidWhenWide(LinksWidthSpin, LinksStyleCombo);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // If Apply fails, the dialog stays open with the entries as typed, so they can be
        // corrected.
        if (Apply()) {
            hide();
            close();
        }
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
    // Nothing has to be undone, since unapplied changes live only in the controls. What an earlier
    // Apply wrote stays.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);

    new WinPosKeeper(*this, ini, "consensusOpF");
    LoadControls();
}

void TconsensusOpF::LoadControls() { LoadControls(options_); }

// Fills the controls from `o` and leaves the settings alone, so it can also show a style's
// defaults. A new setting needs a line here and its counterpart in Apply.
void TconsensusOpF::LoadControls(const TOptionsConsen& o)
{
    LoadFigureStyle(StyleCombo, o.Style);
    Base.Load(o);
    // The width first: its rule would otherwise overrule the stored style.
    WidthSpin->setValue(o.ArrowWidth);
    ArrowStyleCombo->setCurrentText(PenStyleName(o.ArrowStyle));
    // The format pads to five characters: 0.5 becomes " 0.50", or " 0,50" with a decimal comma.
    // Apply therefore trims the text and reads it with the same decimal character.
    MaxArrowEdit->setText(QString::fromStdString(FormatWith(decimal_(), "%5.2f", {o.MaxArrowProp.Stored()})));
    LinksWidthSpin->setValue(o.LinksWidth);
    LinksStyleCombo->setCurrentText(PenStyleName(o.LinksStyle));
    Button2->SetColor(ColorFromPacked(o.ArrowColor));
    LinksColorBtn->SetColor(ColorFromPacked(o.LinksColor));
    GroupsBox->Load(o.GroupColors, o.GroupMarkers);
    BlocksBox->Load(o.BlockColors);
}

void TconsensusOpF::Setup(bool anyLinks)
{
    // Hiding first means the fields are not seen changing; entries left from before are replaced
    // by the current settings.
    hide();
    LoadControls();
    LinksGroup->setEnabled(anyLinks);
    show();
    raise();
    activateWindow();
}

bool TconsensusOpF::Apply()
{
    // The work runs inside RunShowingErrors so that a failure is shown through the dialog's
    // presenter; the result tells the OK button whether to close.
    return RunShowingErrors(this, dialogs_.presenter, [this] {
        // The one entry that can fail is read first: a text that is no number
        // leaves every setting as it was.
        const double maxArrow = StrToFloat(MaxArrowEdit->text().trimmed().toStdString(), decimal_());
        // A style can be picked after the width, so the rule is enforced once more before the
        // settings are filled: width 3 with another style chosen still stores the first pen style.
        // Width 0 is treated likewise.
        if (WidthSpin->value() != 1)
            ArrowStyleCombo->setCurrentText(PenStyleNames()[0]);
        TOptionsConsen& o = options_;
        Base.Apply(o);
        o.Style = FigureStyleOf(StyleCombo);
        o.ArrowWidth = WidthSpin->value();
        o.ArrowStyle = PenStyleFromName(ArrowStyleCombo->currentText());
        // Counterpart of Stored() in LoadControls: the box shows and takes the stored form of the
        // value.
        o.MaxArrowProp = o.MaxArrowProp.WithStored(maxArrow);
        o.LinksWidth = LinksWidthSpin->value();
        o.LinksStyle = PenStyleFromName(LinksStyleCombo->currentText());
        o.ArrowColor = PackedFromColor(Button2->Color());
        o.LinksColor = PackedFromColor(LinksColorBtn->Color());
        GroupsBox->Apply(o.GroupColors, o.GroupMarkers);
        BlocksBox->Apply(o.BlockColors);
        o.Save();
        // Calling an empty std::function would throw, so a dialog made without a repaint function
        // skips this.
        if (repaint_)
            repaint_();
    });
}

} // namespace korvane
