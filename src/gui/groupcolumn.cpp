/*
 * Offers a file's header columns, less the first, in a modal list and returns the picked one by
 * name.
 */
#include "gui/groupcolumn.h"

#include <QInputDialog>
#include <QStringList>

namespace korvane {

std::optional<std::string> AskGroupColumn(QWidget* parent, const GroupColumnChoices& choices)
{
    QStringList names;
    // The first column holds the identifiers; the labels are in another.
    for (std::size_t k = 1; k < choices.columns.size(); ++k)
        names << QString::fromStdString(choices.columns[k]);
    bool ok = false;
    // The initial index counts the omitted first column, so 3 preselects list entry 2; 0 would
    // give -1 and is clamped to 0.
    const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Groups"),
                                                 QStringLiteral("Column of the group labels:"), names,
                                                 std::max(0, choices.initial - 1), false, &ok);
    if (!ok)
        return std::nullopt;
    return chosen.toStdString();
}

} // namespace korvane
