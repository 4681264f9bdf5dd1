#pragma once
// The fields every plot options dialog shows alike, for the settings all
// plots share: the margins, the points (radius, fill, labels and their size)
// and the colours of the points and the background. Each dialog lays them
// out with its own captions; loading and applying them is written here once.

#include "drawing/plotoptions.h"

class QCheckBox;
class QSpinBox;

namespace korvane {

class ColorButton;

struct BasePointFields {
    QSpinBox* xMargin = nullptr;
    QSpinBox* yMargin = nullptr;
    QSpinBox* radius = nullptr;
    QCheckBox* pointFill = nullptr;
    QCheckBox* labelPoints = nullptr;
    QSpinBox* labelSize = nullptr;
    ColorButton* pointColor = nullptr;
    ColorButton* background = nullptr;

    // Shows the settings of `o`.
    void Load(const TOptions& o) const;
    // Takes the fields into `o`; nothing here can fail.
    void Apply(TOptions& o) const;
};

} // namespace korvane
