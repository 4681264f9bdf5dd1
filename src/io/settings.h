#pragma once
// Typed values in the settings file, the two path cleaners, the extension of
// a file-dialog filter, and the text of a window placement.
//
// Settings values are text. Integers (colours, sizes, counts, pen styles) are
// stored in decimal, Booleans as "True"/"False", doubles with the program's
// decimal character. A stored value that is no valid number raises
// EConvertError, which reaches the window that wanted the setting.

#include "io/inifile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Pen styles as stored: their ordinal values.
enum class TPenStyle : int { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

std::int32_t IniReadInt(const IniFile& ini, std::string_view section, std::string_view key, std::int32_t defaultValue);
void IniWriteInt(IniFile& ini, std::string_view section, std::string_view key, std::int32_t value);

// A stored number outside the seven pen styles gives the default: there is
// no style it could stand for.
TPenStyle IniReadPenStyle(const IniFile& ini, std::string_view section, std::string_view key, TPenStyle defaultValue);
void IniWritePenStyle(IniFile& ini, std::string_view section, std::string_view key, TPenStyle value);

// The default takes part as its "%6.3f" text; the value read is converted
// with the program's decimal character, so a value written with "," reads
// back only while "," is in effect.
double IniReadFloat(const IniFile& ini, std::string_view section, std::string_view key, double defaultValue);
// 15 significant digits with the program's decimal character (0.03 -> "0.03").
void IniWriteFloat(IniFile& ini, std::string_view section, std::string_view key, double value);

bool IniReadBool(const IniFile& ini, std::string_view section, std::string_view key, bool defaultValue);
void IniWriteBool(IniFile& ini, std::string_view section, std::string_view key, bool value);

// True for "TRUE" or "YES" in any case, and for "1".
bool TextToBool(std::string_view text);
// "True" or "False".
std::string BoolToText(bool value);

// s trimmed, with each doubled "\" and each doubled "/" made single (one
// left-to-right pass, pairs do not overlap).
std::string CleanPath(std::string_view s);

// s without a final "\" or "/" when s is longer than two characters and the
// character before it is not ":"; a drive root such as C:\ and a root "/"
// stay as they are.
std::string RemoveTrailingBackslash(std::string_view s);

// The extension of the index-th filter (from 1) of a file-dialog filter
// "description|pattern|description|pattern...": its pattern up to the first
// ";" without "*", so "*.M" gives ".M". "" when there is no such filter.
std::string FilterExtension(std::string_view filter, int index);

// --- window placement ---------------------------------------------------------
//
// Section "WinPos", key = the window's name, value = ten integers separated
// by single blanks.

struct WindowPlacement {
    int flags = 0;
    int showCmd = 1; // 1 normal, 2 minimised, 3 maximised
    int minX = -1, minY = -1;
    int maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0; // normal frame, screen coordinates

    bool operator==(const WindowPlacement&) const = default;
};

// The show command to store: a main window that reports itself normal while
// the whole application is minimised is stored as minimised (2).
int StoredShowCommand(int showCmd, bool mainWindowOfMinimisedApplication);

std::string WindowPlacementText(const WindowPlacement& p);
// Exactly ten integers separated by blanks, or nothing.
std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text);

void WriteWinPos(IniFile& ini, std::string_view key, const WindowPlacement& p);
// The placement stored under "WinPos"/key, when there is a valid one.
std::optional<WindowPlacement> ReadWinPos(const IniFile& ini, std::string_view key);

} // namespace korvane
