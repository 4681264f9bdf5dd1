/*
 * Builds the figure style box and its row, and translates between the box's index and FigureStyle.
 */
#include "plots/figurestylefield.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

QComboBox* FigureStyleCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("FigureStyleCombo"));
    // The order matters: LoadFigureStyle and FigureStyleOf take index 0 as Annotated and 1 as
    // Classic.
    combo->addItem(QString::fromLatin1(FigureStyleName(FigureStyle::Annotated)));
    combo->addItem(QString::fromLatin1(FigureStyleName(FigureStyle::Classic)));
    combo->setToolTip(QStringLiteral("Annotated: axis titles, tick values and names, solid lines, text in points; "
                                     "Classic: the plain plots of earlier versions. Choosing a style shows its "
                                     "defaults."));
    return combo;
}

QHBoxLayout* FigureStyleRow(QComboBox* combo)
{
    // Row and label have no parent yet; they get one when the row is added to a dialog's layout.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Figure style:"));
    label->setBuddy(combo);
    row->addWidget(label);
    row->addWidget(combo);
    row->addStretch(1);
    return row;
}

void LoadFigureStyle(QComboBox* combo, FigureStyle style)
{
    combo->setCurrentIndex(style == FigureStyle::Classic ? 1 : 0);
}

FigureStyle FigureStyleOf(const QComboBox* combo)
{
    // An index other than 1, even the -1 of no selection, gives Annotated.
    return combo->currentIndex() == 1 ? FigureStyle::Classic : FigureStyle::Annotated;
}

} // namespace korvane
