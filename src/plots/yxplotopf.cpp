#include "plots/yxplotopf.h"

#include "plots/picturefiles.h"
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

namespace {

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, const char* hint = nullptr)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromUtf8(name));
    s->setRange(min, max);
    if (hint)
        s->setToolTip(QString::fromUtf8(hint));
    return s;
}

ColorButton* ColorBtn(QWidget* parent, const char* name, const char* hint)
{
    auto* b = new ColorButton(QStringLiteral("Color"), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QPushButton* Button(QWidget* parent, const char* text, const char* name, const char* hint)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoDefault(false);
    return b;
}

} // namespace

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

    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    XMargSpin = Spin(margins, "XMargSpin", 0, 99, "Change amount of space in X margins");
    YMargSpin = Spin(margins, "YMargSpin", 0, 99, "Change amount of space in Y margins");
    auto* marginsForm = new QFormLayout(margins);
    marginsForm->addRow(QStringLiteral("X:"), XMargSpin);
    marginsForm->addRow(QStringLiteral("Y:"), YMargSpin);

    auto* points = new QGroupBox(QStringLiteral("Points"), this);
    RadiusSpin = Spin(points, "RadiusSpin", 1, 99, "Radius of dot at landmark");
    PointsColorBtn = ColorBtn(points, "PointsColorBtn", "Color of landmark points");
    LabelPointsCheck = new QCheckBox(QStringLiteral("Label points"), points);
    LabelPointsCheck->setObjectName(QStringLiteral("LabelPointsCheck"));
    LabelSizeSpin = Spin(points, "LabelSizeSpin", 3, 72, "Size of labels in points");
    PointFillCheck = new QCheckBox(QStringLiteral("Fill"), points);
    PointFillCheck->setObjectName(QStringLiteral("PointFillCheck"));
    auto* pointsForm = new QFormLayout(points);
    pointsForm->addRow(QStringLiteral("Radius:"), RadiusSpin);
    pointsForm->addRow(PointsColorBtn);
    pointsForm->addRow(LabelPointsCheck);
    pointsForm->addRow(QStringLiteral("Label size:"), LabelSizeSpin);
    pointsForm->addRow(PointFillCheck);

    auto* axes = new QGroupBox(QStringLiteral("Axes"), this);
    AxesWidthSpin = Spin(axes, "AxesWidthSpin", 1, 9);
    AxesStyleCombo = new QComboBox(axes);
    AxesStyleCombo->setObjectName(QStringLiteral("AxesStyleCombo"));
    AxesStyleCombo->addItems(PenStyleNames());
    AxesColorBtn = ColorBtn(axes, "AxesColorBtn", "Color of axes");
    auto* axesForm = new QFormLayout(axes);
    axesForm->addRow(QStringLiteral("Width:"), AxesWidthSpin);
    axesForm->addRow(QStringLiteral("Style:"), AxesStyleCombo);
    axesForm->addRow(AxesColorBtn);

    auto* background = new QGroupBox(QStringLiteral("Background"), this);
    BackgroundColorBtn = ColorBtn(background, "BackgroundColorBtn", "Color of background");
    (new QVBoxLayout(background))->addWidget(BackgroundColorBtn);

    OKBtn = Button(this, "OK", "OKBtn", "Save and then close this window");
    OKBtn->setDefault(true);
    ApplyBtn = Button(this, "Apply", "ApplyBtn", "Save the changes to the plot");
    CancelBtn = Button(this, "Cancel", "CancelBtn", "Close this window");

    auto* left = new QVBoxLayout;
    left->addWidget(margins);
    left->addWidget(background);
    left->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addLayout(left);
    groups->addWidget(points);
    groups->addWidget(axes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    // A fixed dialog border: the dialog keeps the size of its controls.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(AxesWidthSpin, &QSpinBox::valueChanged, this, [this](int w) {
        if (w != 1)
            AxesStyleCombo->setCurrentText(PenStyleNames()[0]);
    });
    for (ColorButton* b : {PointsColorBtn, AxesColorBtn, BackgroundColorBtn})
        connect(b, &QPushButton::clicked, this, [this, b] { PickColor(b); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (Apply())
            close();
    });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [showHelp, helpContext] {
        if (showHelp)
            showHelp(helpContext);
    });

    new WinPosKeeper(*this, ini, name);
    LoadControls();
    show();
}

void TYXPlotOpF::LoadControls()
{
    const TOptions_YX& o = options_;
    XMargSpin->setValue(o.xMargin);
    YMargSpin->setValue(o.yMargin);
    RadiusSpin->setValue(o.radius);
    LabelPointsCheck->setChecked(o.LabelPoints);
    LabelSizeSpin->setValue(o.LabelSize);
    PointFillCheck->setChecked(o.PointFill);
    AxesWidthSpin->setValue(o.AxesWidth);
    AxesStyleCombo->setCurrentText(PenStyleName(o.AxesStyle));
    PointsColorBtn->SetColor(ColorFromPacked(o.PointColor));
    AxesColorBtn->SetColor(ColorFromPacked(o.AxesColor));
    BackgroundColorBtn->SetColor(ColorFromPacked(o.BackgroundColor));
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
    return RunShowingErrors(this, dialogs_.presenter, [this] {
        TOptions_YX& o = options_;
        o.xMargin = XMargSpin->value();
        o.yMargin = YMargSpin->value();
        o.radius = RadiusSpin->value();
        o.LabelPoints = LabelPointsCheck->isChecked();
        o.LabelSize = LabelSizeSpin->value();
        o.PointFill = PointFillCheck->isChecked();
        o.AxesWidth = AxesWidthSpin->value();
        o.AxesStyle = PenStyleFromName(AxesStyleCombo->currentText());
        o.PointColor = PackedFromColor(PointsColorBtn->Color());
        o.AxesColor = PackedFromColor(AxesColorBtn->Color());
        o.BackgroundColor = PackedFromColor(BackgroundColorBtn->Color());
        o.Save();
        if (repaint_)
            repaint_();
    });
}

void TYXPlotOpF::PickColor(ColorButton* button)
{
    const QColor chosen = dialogs_.color(this, button->Color());
    if (chosen.isValid())
        button->SetColor(chosen);
}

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
