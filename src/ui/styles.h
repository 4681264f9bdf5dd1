#pragma once
// The program's window styles: named looks of our own, each a Qt style with a
// palette and a small style sheet, applied to the whole application.
//
// "Iceberg Classico" is the default, a light, cool blue-grey look; "System"
// is the look the desktop gave the program before any style of ours was
// applied; "Carbon Dark" and "Sand" are a dark and a warm light look.
//
// The active style's name lives on the application object, so that every
// window finds it without a global of our own.

#include "io/inifile.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

inline constexpr const char* kDefaultStyleName = "Iceberg Classico";
inline constexpr const char* kSystemStyleName = "System";

// The names of every style, sorted.
QStringList AvailableStyleNames();

// Makes the named style (compared without regard to case) active for the
// whole application; false, with nothing changed, for an unknown name.
bool ApplyStyle(const QString& name);

// The name of the active style, as AvailableStyleNames spells it; before any
// style of ours has been applied, "System".
QString ActiveStyleName();

// The start-up rule: applies the style stored under "Style"/"Name"; an empty,
// missing or unknown name gives "Iceberg Classico". Returns the name applied.
QString ApplyStoredStyle(const IniFile& ini);

// Writes the active style's name to "Style"/"Name".
void StoreActiveStyle(IniFile& ini);

// The contrast ratio of two colours as the accessibility guidelines define
// it (1 to 21), and the mean colour of the pixels a picture covers, weighted
// by how much it covers them (nothing for a picture that covers none): what
// decides whether an icon stands out of the buttons it is drawn on.
double Contrast(const QColor& a, const QColor& b);
std::optional<QColor> InkOf(const QImage& picture);

} // namespace korvane
