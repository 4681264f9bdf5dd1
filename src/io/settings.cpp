/*
 * Converts integers, pen styles, doubles, Booleans and window placements to the text an IniFile
 * holds and back. The number and Boolean readers hand their default to ReadString as text, so it
 * passes through the same conversion as a stored value. The path, filter and placement functions
 * work on their arguments alone and keep no state.
 */
#include "io/settings.h"

#include "io/textinput.h"
#include "model/numfmt.h"

#include <array>
#include <vector>

namespace korvane {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

constexpr std::string_view kWinPos = "WinPos";

} // namespace

std::int32_t IniReadInt(const IniFile& ini, std::string_view section, std::string_view key, std::int32_t defaultValue)
{
    return StrToInt(ini.ReadString(section, key, std::to_string(defaultValue)));
}

void IniWriteInt(IniFile& ini, std::string_view section, std::string_view key, std::int32_t value)
{
    ini.WriteString(section, key, std::to_string(value));
}

TPenStyle IniReadPenStyle(const IniFile& ini, std::string_view section, std::string_view key, TPenStyle defaultValue)
{
    std::int32_t v = IniReadInt(ini, section, key, static_cast<std::int32_t>(defaultValue));
    // The range is tested on the integer, before the cast: 6 gives psInsideFrame, 7 or -1 the
    // default. A style added after psInsideFrame needs the upper bound moved too.
    if (v < static_cast<int>(TPenStyle::psSolid) || v > static_cast<int>(TPenStyle::psInsideFrame))
        return defaultValue;
    return static_cast<TPenStyle>(v);
}

void IniWritePenStyle(IniFile& ini, std::string_view section, std::string_view key, TPenStyle value)
{
    IniWriteInt(ini, section, key, static_cast<std::int32_t>(value));
}

double IniReadFloat(const IniFile& ini, std::string_view section, std::string_view key, double defaultValue)
{
    // Passing through text rounds the default to three decimals, so 0.0004 comes back as 0.
    return StrToFloat(ini.ReadString(section, key, Format("%6.3f", defaultValue)));
}

void IniWriteFloat(IniFile& ini, std::string_view section, std::string_view key, double value)
{
    ini.WriteString(section, key, FloatToStr(value));
}

bool IniReadBool(const IniFile& ini, std::string_view section, std::string_view key, bool defaultValue)
{
    // Both default texts are ones TextToBool tells apart. A stored text it does not know, even an
    // empty one, reads as false and not as the default.
    return TextToBool(ini.ReadString(section, key, defaultValue ? "1" : "0"));
}

void IniWriteBool(IniFile& ini, std::string_view section, std::string_view key, bool value)
{
    ini.WriteString(section, key, BoolToText(value));
}

bool TextToBool(std::string_view text)
{
    std::string upper = UpperCase(text);
    return upper == "TRUE" || upper == "YES" || text == "1";
}

std::string BoolToText(bool value) { return value ? "True" : "False"; }

std::string CleanPath(std::string_view s)
{
    std::string trimmed = Trim(s);
    std::string out;
    out.reserve(trimmed.size());
    // Only two equal separators form a pair, so "\/" stays, and "a///b" becomes "a//b".
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        out += trimmed[i];
        if (IsSeparator(trimmed[i]) && i + 1 < trimmed.size() && trimmed[i + 1] == trimmed[i])
            ++i;
    }
    return out;
}

std::string RemoveTrailingBackslash(std::string_view s)
{
    // The length test comes first because it guards both back() and the look at the character
    // before it.
    if (s.size() > 2 && IsSeparator(s.back()) && s[s.size() - 2] != ':')
        s.remove_suffix(1);
    return std::string(s);
}

std::string FilterExtension(std::string_view filter, int index)
{
    if (index < 1)
        return {};
    // Item 2*index of the "|"-separated list, counted from 1.
    std::size_t start = 0;
    // Steps over 2*index - 1 bars: for index 2 it passes three and stops at the fourth item, the
    // second pattern.
    for (int item = 1; item < 2 * index; ++item) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string_view::npos)
            return {};
        start = bar + 1;
    }
    // Without a further bar, find gives npos and the oversized length is clamped by substr, so the
    // last pattern runs to the end.
    std::string_view pattern = filter.substr(start, filter.find('|', start) - start);
    pattern = pattern.substr(0, pattern.find(';'));
    std::string ext;
    for (char c : pattern)
        if (c != '*')
            ext += c;
    return ext;
}

int StoredShowCommand(int showCmd, bool mainWindowOfMinimisedApplication)
{
    return showCmd == 1 && mainWindowOfMinimisedApplication ? 2 : showCmd;
}

std::string WindowPlacementText(const WindowPlacement& p)
{
    // This order must match the positional initialisation in ParseWindowPlacement, which in turn
    // follows the member order of WindowPlacement.
    const std::array<int, 10> v{p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom};
    std::string text;
    for (int x : v) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(x);
    }
    return text;
}

std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text)
{
    std::vector<std::int32_t> v;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos)
            end = text.size();
        std::int32_t x = 0;
        // The count is tested first, so an eleventh item is refused whatever it holds.
        if (v.size() == 10 || !TryStrToInt(text.substr(i, end - i), x))
            return std::nullopt;
        v.push_back(x);
        i = end;
    }
    if (v.size() != 10)
        return std::nullopt;
    return WindowPlacement{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
}

void WriteWinPos(IniFile& ini, std::string_view key, const WindowPlacement& p)
{
    ini.WriteString(kWinPos, key, WindowPlacementText(p));
}

std::optional<WindowPlacement> ReadWinPos(const IniFile& ini, std::string_view key)
{
    // A missing key reads as empty text, which yields no integers and therefore no placement.
    return ParseWindowPlacement(ini.ReadString(kWinPos, key, ""));
}

} // namespace korvane
