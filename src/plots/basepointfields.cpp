/*
 * Builds the group boxes for margins, points and background, and moves their values between the
 * widgets and a TOptions. The two Add functions create the widgets and leave their pointers in a
 * BasePointFields; Load then fills the widgets from the options, and Apply writes them back. Load
 * and Apply dereference all eight pointers, so both Add functions must have run on the same fields
 * first, and the dialog must still be alive.
 */
#include "plots/basepointfields.h"

#include "plots/plotwidgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {

// Const because only the widgets pointed to change, not the pointers. A spin box clamps what it is
// given, so an out-of-range option comes back from Apply changed.
void BasePointFields::Load(const TOptions& o) const
{
    xMargin->setValue(o.xMargin);
    yMargin->setValue(o.yMargin);
    radius->setValue(o.radius);
    pointFill->setChecked(o.PointFill);
    labelPoints->setChecked(o.LabelPoints);
    labelSize->setValue(o.LabelSize);
    pointColor->SetColor(ColorFromPacked(o.PointColor));
    background->SetColor(ColorFromPacked(o.BackgroundColor));
}

// Overwrites just these eight members; the rest of o keeps its values.
void BasePointFields::Apply(TOptions& o) const
{
    o.xMargin = xMargin->value();
    o.yMargin = yMargin->value();
    o.radius = radius->value();
    o.PointFill = pointFill->isChecked();
    o.LabelPoints = labelPoints->isChecked();
    o.LabelSize = labelSize->value();
    o.PointColor = PackedFromColor(pointColor->Color());
    o.BackgroundColor = PackedFromColor(background->Color());
}

// The dialog owns both boxes as their parent, but they are in no layout yet: the caller places
// them through the returned pointers.
BasePointBoxes AddMarginAndPointBoxes(QWidget& dialog, const ColorButton::Ask& ask, const BasePointLook& look,
                                      BasePointFields& fields)
{
    BasePointBoxes boxes;
    boxes.margins = new QGroupBox(QStringLiteral("Margins"), &dialog);
    fields.xMargin = NamedSpin(boxes.margins, "XMargSpin", look.marginMin, look.marginMax, look.xMarginHint);
    fields.yMargin = NamedSpin(boxes.margins, "YMargSpin", look.marginMin, look.marginMax, look.yMarginHint);
    auto* marginsForm = new QFormLayout(boxes.margins);
    marginsForm->addRow(QStringLiteral("X:"), fields.xMargin);
    marginsForm->addRow(QStringLiteral("Y:"), fields.yMargin);

    QGroupBox* points = boxes.points = new QGroupBox(look.pointsTitle, &dialog);
    fields.radius = NamedSpin(points, "RadiusSpin", look.radiusMin, look.radiusMax, look.radiusHint);
    const auto colour = [&] { return new ColorButton(look.pointColorName, look.pointColorHint, ask, points); };
    // Qt's default tab order follows creation order, so the button is created here or after the
    // fill check box, matching its row in the form below.
    if (!look.pointColorLast)
        fields.pointColor = colour();
    fields.labelPoints = new QCheckBox(look.labelCaption, points);
    fields.labelPoints->setObjectName(QStringLiteral("LabelPointsCheck"));
    // With limits 3 and 72, a stored label size of 0 would load as 3.
    fields.labelSize = NamedSpin(points, "LabelSizeSpin", 3, 72, look.labelSizeHint);
    fields.pointFill = new QCheckBox(look.fillCaption, points);
    fields.pointFill->setObjectName(QStringLiteral("PointFillCheck"));
    if (look.pointColorLast)
        fields.pointColor = colour();
    auto* pointsForm = new QFormLayout(points);
    pointsForm->addRow(QStringLiteral("Radius:"), fields.radius);
    if (!look.pointColorLast)
        pointsForm->addRow(fields.pointColor);
    pointsForm->addRow(fields.labelPoints);
    pointsForm->addRow(QStringLiteral("Label size:"), fields.labelSize);
    pointsForm->addRow(fields.pointFill);
    if (look.pointColorLast)
        pointsForm->addRow(fields.pointColor);
    return boxes;
}

QGroupBox* AddBackgroundBox(QWidget& dialog, const ColorButton::Ask& ask, const BasePointLook& look,
                            BasePointFields& fields)
{
    auto* background = new QGroupBox(QStringLiteral("Background"), &dialog);
    fields.background = new ColorButton(look.backgroundName, look.backgroundHint, ask, background);
    (new QVBoxLayout(background))->addWidget(fields.background);
    return background;
}

} // namespace korvane
