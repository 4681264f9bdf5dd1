#pragma once
// The fields every plot options dialog shows alike, for the settings all
// plots share: the margins, the points (radius, fill, labels and their size)
// and the colours of the points and the background. Their boxes, loading
// and applying them are written here once; each dialog gives its captions,
// ranges and hints and places the boxes in its own layout.

#include "drawing/plotoptions.h"
#include "plots/plotwidgets.h"

#include <QString>

class QCheckBox;
class QGroupBox;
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

// How a dialog shows the shared fields.
struct BasePointLook {
    QString pointsTitle;                 // the points' box
    int marginMin, marginMax;            // both margins
    const char* xMarginHint;             // tooltips; null: none
    const char* yMarginHint;
    int radiusMin, radiusMax;
    const char* radiusHint;
    const char* pointColorName;          // the colour button's object name
    const char* pointColorHint;
    QString labelCaption;                // the "label points" check box
    const char* labelSizeHint;
    QString fillCaption;                 // the "fill" check box
    bool pointColorLast;                 // the colour button below the fill box, else below the radius
    const char* backgroundName;
    const char* backgroundHint;
};

struct BasePointBoxes {
    QGroupBox* margins = nullptr;
    QGroupBox* points = nullptr;
};

// The box "Margins" (X, Y) and the points' box (radius, colour, label, label
// size, fill) of `dialog`, their fields put into `fields`.
BasePointBoxes AddMarginAndPointBoxes(QWidget& dialog, const ColorButton::Ask& ask, const BasePointLook& look,
                                      BasePointFields& fields);
// The box "Background" with its colour button. It is made apart from the
// others because the dialogs place boxes of their own between them in the
// order of the Tab key.
QGroupBox* AddBackgroundBox(QWidget& dialog, const ColorButton::Ask& ask, const BasePointLook& look,
                            BasePointFields& fields);

} // namespace korvane
