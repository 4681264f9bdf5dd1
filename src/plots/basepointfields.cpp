#include "plots/basepointfields.h"

#include "plots/plotwidgets.h"

#include <QCheckBox>
#include <QSpinBox>

namespace korvane {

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

} // namespace korvane
