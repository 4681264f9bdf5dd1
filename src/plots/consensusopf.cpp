#include "plots/consensusopf.h"

#include "model/ezel_exception.h"
#include "model/numfmt.h"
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

namespace {

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    return s;
}

QComboBox* StyleCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->addItems(PenStyleNames());
    return c;
}

} // namespace

TconsensusOpF::TconsensusOpF(TOptionsConsen& options, IniFile* ini, std::function<char()> decimal,
                             std::function<void()> repaint, const PlotDialogs& dialogs, QWidget* parent)
    : QDialog(parent), options_(options), decimal_(std::move(decimal)), repaint_(std::move(repaint)),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("consensusOpF"));
    setWindowTitle(QStringLiteral("Consensus plot options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    XMargSpin = Spin(margins, "XMargSpin", 0, 99);
    YMargSpin = Spin(margins, "YMargSpin", 0, 99);
    auto* marginsForm = new QFormLayout(margins);
    marginsForm->addRow(QStringLiteral("X:"), XMargSpin);
    marginsForm->addRow(QStringLiteral("Y:"), YMargSpin);

    auto* points = new QGroupBox(QStringLiteral("Points"), this);
    RadiusSpin = Spin(points, "RadiusSpin", 0, 99);
    LabelPointsCheck = new QCheckBox(QStringLiteral("Label points?"), points);
    LabelPointsCheck->setObjectName(QStringLiteral("LabelPointsCheck"));
    LabelSizeSpin = Spin(points, "LabelSizeSpin", 3, 72);
    PointFillCheck = new QCheckBox(QStringLiteral("Fill"), points);
    PointFillCheck->setObjectName(QStringLiteral("PointFillCheck"));
    Button1 = new ColorButton(QStringLiteral("Color"), points);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* pointsForm = new QFormLayout(points);
    pointsForm->addRow(QStringLiteral("Radius:"), RadiusSpin);
    pointsForm->addRow(LabelPointsCheck);
    pointsForm->addRow(QStringLiteral("Label size:"), LabelSizeSpin);
    pointsForm->addRow(PointFillCheck);
    pointsForm->addRow(Button1);

    auto* arrows = new QGroupBox(QStringLiteral("Arrows"), this);
    WidthSpin = Spin(arrows, "WidthSpin", 0, 9);
    ArrowStyleCombo = StyleCombo(arrows, "ArrowStyleCombo");
    MaxArrowEdit = new QLineEdit(arrows);
    MaxArrowEdit->setObjectName(QStringLiteral("MaxArrowEdit"));
    MaxArrowEdit->setToolTip(QStringLiteral("Maximum length of arrowhead"));
    Button2 = new ColorButton(QStringLiteral("Color"), arrows);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* arrowsForm = new QFormLayout(arrows);
    arrowsForm->addRow(QStringLiteral("Width:"), WidthSpin);
    arrowsForm->addRow(QStringLiteral("Style:"), ArrowStyleCombo);
    arrowsForm->addRow(QStringLiteral("Maximum length of arrowhead:"), MaxArrowEdit);
    arrowsForm->addRow(Button2);

    auto* background = new QGroupBox(QStringLiteral("Background"), this);
    Button3 = new ColorButton(QStringLiteral("Color"), background);
    Button3->setObjectName(QStringLiteral("Button3"));
    (new QVBoxLayout(background))->addWidget(Button3);

    LinksGroup = new QGroupBox(QStringLiteral("Links"), this);
    LinksGroup->setObjectName(QStringLiteral("LinksGroup"));
    LinksWidthSpin = Spin(LinksGroup, "LinksWidthSpin", 1, 5);
    LinksStyleCombo = StyleCombo(LinksGroup, "LinksStyleCombo");
    LinksColorBtn = new ColorButton(QStringLiteral("Color"), LinksGroup);
    LinksColorBtn->setObjectName(QStringLiteral("LinksColorBtn"));
    auto* linksForm = new QFormLayout(LinksGroup);
    linksForm->addRow(QStringLiteral("Width:"), LinksWidthSpin);
    linksForm->addRow(QStringLiteral("Style:"), LinksStyleCombo);
    linksForm->addRow(LinksColorBtn);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Save and then close this window"));
    OKBtn->setDefault(true);
    ApplyBtn = new QPushButton(QStringLiteral("Apply"), this);
    ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
    ApplyBtn->setToolTip(QStringLiteral("Save the changes to the plot"));
    ApplyBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Close this window"));
    CancelBtn->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(margins, 0, 0);
    grid->addWidget(background, 1, 0);
    grid->addWidget(points, 0, 1, 2, 1);
    grid->addWidget(arrows, 0, 2, 2, 1);
    grid->addWidget(LinksGroup, 0, 3, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    SolidWhenWide(WidthSpin, ArrowStyleCombo);
    SolidWhenWide(LinksWidthSpin, LinksStyleCombo);
    for (ColorButton* b : {Button1, Button2, Button3, LinksColorBtn})
        connect(b, &QPushButton::clicked, this, [this, b] { PickColor(b); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Apply()) {
            hide();
            close();
        }
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);

    new WinPosKeeper(*this, ini, "consensusOpF");
    LoadControls();
}

void TconsensusOpF::LoadControls()
{
    const TOptionsConsen& o = options_;
    XMargSpin->setValue(o.xMargin);
    YMargSpin->setValue(o.yMargin);
    RadiusSpin->setValue(o.radius);
    PointFillCheck->setChecked(o.PointFill);
    LabelPointsCheck->setChecked(o.LabelPoints);
    LabelSizeSpin->setValue(o.LabelSize);
    // The width first: its rule would otherwise overrule the stored style.
    WidthSpin->setValue(o.ArrowWidth);
    ArrowStyleCombo->setCurrentText(PenStyleName(o.ArrowStyle));
    MaxArrowEdit->setText(QString::fromStdString(FormatWith(decimal_(), "%5.2f", {o.MaxArrowProp})));
    LinksWidthSpin->setValue(o.LinksWidth);
    LinksStyleCombo->setCurrentText(PenStyleName(o.LinksStyle));
    Button1->SetColor(ColorFromPacked(o.PointColor));
    Button2->SetColor(ColorFromPacked(o.ArrowColor));
    Button3->SetColor(ColorFromPacked(o.BackgroundColor));
    LinksColorBtn->SetColor(ColorFromPacked(o.LinksColor));
}

void TconsensusOpF::Setup(bool anyLinks)
{
    hide();
    LoadControls();
    LinksGroup->setEnabled(anyLinks);
    show();
    raise();
    activateWindow();
}

bool TconsensusOpF::Apply()
{
    return RunShowingErrors(this, dialogs_.presenter, [this] {
        // The one entry that can fail is read first: a text that is no number
        // leaves every setting as it was.
        const double maxArrow = StrToFloat(MaxArrowEdit->text().trimmed().toStdString(), decimal_());
        if (WidthSpin->value() != 1)
            ArrowStyleCombo->setCurrentText(PenStyleNames()[0]);
        TOptionsConsen& o = options_;
        o.xMargin = XMargSpin->value();
        o.yMargin = YMargSpin->value();
        o.radius = RadiusSpin->value();
        o.PointFill = PointFillCheck->isChecked();
        o.LabelPoints = LabelPointsCheck->isChecked();
        o.LabelSize = LabelSizeSpin->value();
        o.ArrowWidth = WidthSpin->value();
        o.ArrowStyle = PenStyleFromName(ArrowStyleCombo->currentText());
        o.MaxArrowProp = maxArrow;
        o.LinksWidth = LinksWidthSpin->value();
        o.LinksStyle = PenStyleFromName(LinksStyleCombo->currentText());
        o.PointColor = PackedFromColor(Button1->Color());
        o.ArrowColor = PackedFromColor(Button2->Color());
        o.BackgroundColor = PackedFromColor(Button3->Color());
        o.LinksColor = PackedFromColor(LinksColorBtn->Color());
        o.Save();
        if (repaint_)
            repaint_();
    });
}

void TconsensusOpF::PickColor(ColorButton* button)
{
    const QColor chosen = dialogs_.color(this, button->Color());
    if (chosen.isValid())
        button->SetColor(chosen);
}

} // namespace korvane
