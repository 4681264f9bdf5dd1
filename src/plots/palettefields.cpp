/*
 * Two group boxes let the user edit a palette through numbered colour buttons, the one for groups
 * adding a combo box per mark. Load copies the caller's arrays into the controls and Apply copies
 * them back, so changes stay in the controls until Apply. Array index k belongs to the control
 * numbered k + 1 throughout, which ties the object names, the captions and the stored entries
 * together.
 */
#include "plots/palettefields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <string>

namespace korvane {

namespace {

// A grid of numbered colour buttons, four to a row, from `row` on.
void AddColourButtons(QGroupBox* box, QGridLayout* grid, int row, const char* prefix, const char* hint,
                      const ColorButton::Ask& ask, std::array<ColorButton*, kPaletteColours>& buttons)
{
    // For k = 5 the button is named and captioned with 6 and sits in column 1 of the second row,
    // since 5 / 4 = 1 and 5 % 4 = 1.
    for (int k = 0; k < kPaletteColours; ++k) {
        const std::string name = prefix + std::to_string(k + 1);
        auto* b = new ColorButton(name.c_str(), hint, ask, box);
        b->setText(QString::number(k + 1));
        grid->addWidget(b, row + k / 4, k % 4);
        buttons[static_cast<std::size_t>(k)] = b;
    }
}

} // namespace

GroupStyleBox::GroupStyleBox(ColorButton::Ask ask, QWidget* parent) : QGroupBox(QStringLiteral("Groups"), parent)
{
    setObjectName(QStringLiteral("GroupsBox"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Colours:"), this), 0, 0, 1, 4);
    AddColourButtons(this, grid, 1, "GroupColorBtn", "Colour of a group's points", ask, colourButtons);
    // The eight colour buttons fill rows 1 and 2, which leaves row 3 for this label and row 4
    // onward for the marks. A palette of more than eight colours would run into them.
    grid->addWidget(new QLabel(QStringLiteral("Marks:"), this), 3, 0, 1, 4);
    for (int k = 0; k < kMarkerShapes; ++k) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("GroupMarkerCombo%1").arg(k + 1));
        combo->setToolTip(QStringLiteral("Mark of a group's points"));
        combo->addItems(MarkerShapeNames());
        grid->addWidget(combo, 4 + k / 4, k % 4);
        markerCombos[static_cast<std::size_t>(k)] = combo;
    }
}

void GroupStyleBox::Load(const PaletteColours& colours, const PaletteMarkers& markers)
{
    for (std::size_t k = 0; k < colours.size(); ++k)
        colourButtons[k]->SetColor(ColorFromPacked(colours[k]));
    // The shape's numeric value serves as the combo index, so MarkerShapeNames has to list the
    // names in the order of the enumeration.
    for (std::size_t k = 0; k < markers.size(); ++k)
        markerCombos[k]->setCurrentIndex(static_cast<int>(MarkerShapeOf(markers[k])));
}

void GroupStyleBox::Apply(PaletteColours& colours, PaletteMarkers& markers) const
{
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = PackedFromColor(colourButtons[k]->Color());
    // A combo box with nothing selected reports -1; the lower bound stores 0 instead, so no
    // negative mark gets into the settings.
    for (std::size_t k = 0; k < markers.size(); ++k)
        markers[k] = std::max(0, markerCombos[k]->currentIndex());
}

BlockStyleBox::BlockStyleBox(ColorButton::Ask ask, QWidget* parent) : QGroupBox(QStringLiteral("Blocks"), parent)
{
    setObjectName(QStringLiteral("BlocksBox"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Colours:"), this), 0, 0, 1, 4);
    // The prefix differs from that of the groups box, which keeps the object names of the two sets
    // of buttons apart.
    AddColourButtons(this, grid, 1, "BlockColorBtn", "Colour of a block's landmarks and links", ask, colourButtons);
}

void BlockStyleBox::Load(const PaletteColours& colours)
{
    for (std::size_t k = 0; k < colours.size(); ++k)
        colourButtons[k]->SetColor(ColorFromPacked(colours[k]));
}

// Writes each entry, changed or not, so the array should be the one that Load was given, or its
// replacement.
void BlockStyleBox::Apply(PaletteColours& colours) const
{
    for (std::size_t k = 0; k < colours.size(); ++k)
        colours[k] = PackedFromColor(colourButtons[k]->Color());
}

} // namespace korvane
