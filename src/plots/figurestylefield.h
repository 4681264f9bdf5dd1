#pragma once
// The figure style of a plot options dialog: a box with "Annotated" and
// "Classic". A style is a set of defaults, so choosing one in the box shows
// that style's defaults in the dialog's fields; Apply takes them, and the
// style, into the settings.

#include "drawing/plotoptions.h"

#include <QString>

class QComboBox;
class QHBoxLayout;
class QWidget;

namespace korvane {

// The box, named "FigureStyleCombo", and the row that shows it with its
// caption.
QComboBox* FigureStyleCombo(QWidget* parent);
QHBoxLayout* FigureStyleRow(QComboBox* combo);

void LoadFigureStyle(QComboBox* combo, FigureStyle style);
FigureStyle FigureStyleOf(const QComboBox* combo);

} // namespace korvane
