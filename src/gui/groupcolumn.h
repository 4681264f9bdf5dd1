#pragma once
// The column dialog of File -> Read groups: which column of the groups
// file's header holds the group labels.

#include "app/session.h"

#include <optional>
#include <string>

class QWidget;

namespace korvane {

// The name chosen, or nothing when the dialog was cancelled.
std::optional<std::string> AskGroupColumn(QWidget* parent, const GroupColumnChoices& choices);

} // namespace korvane
