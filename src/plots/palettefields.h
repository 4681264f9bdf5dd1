#pragma once
// The boxes of the options dialogs for the colours of groups and blocks:
// "Groups" holds a colour button per palette colour (GroupColorBtn1..8) and
// a box of marks per mark (GroupMarkerCombo1..5); "Blocks" a colour button
// per block colour (BlockColorBtn1..8). Group k takes colour k mod 8 and
// mark k mod 5, block k colour (k - 1) mod 8.

#include "drawing/plotoptions.h"
#include "plots/plotwidgets.h"

#include <QGroupBox>

#include <array>

class QComboBox;

namespace korvane {

class GroupStyleBox : public QGroupBox {
    Q_OBJECT
public:
    GroupStyleBox(ColorButton::Ask ask, QWidget* parent);
    void Load(const PaletteColours& colours, const PaletteMarkers& markers);
    void Apply(PaletteColours& colours, PaletteMarkers& markers) const;

    std::array<ColorButton*, kPaletteColours> colourButtons{};
    std::array<QComboBox*, kMarkerShapes> markerCombos{};
};

class BlockStyleBox : public QGroupBox {
    Q_OBJECT
public:
    BlockStyleBox(ColorButton::Ask ask, QWidget* parent);
    void Load(const PaletteColours& colours);
    void Apply(PaletteColours& colours) const;

    std::array<ColorButton*, kPaletteColours> colourButtons{};
};

} // namespace korvane
