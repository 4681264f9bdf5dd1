/*
 * Turns raw lines of text input into trimmed text, items, words, KEY=value parts and numbers. The
 * item routines go through CleanLine and then ForEachItem, while the word routines trim the line
 * and look for the blank character themselves. GetWord and ReadParameterLine show a fault through
 * the ErrorSink and return, whereas ParseInt, CheckInputSeparator and FieldToFloat raise
 * EzelException, so a caller has to reckon with both ways.
 */
#include "io/textinput.h"

#include "model/ezel_exception.h"
#include "model/message_text.h"
#include "model/numfmt.h"

namespace korvane {

namespace {

// Blanks and control characters; bytes of non-ASCII characters are not.
bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Cuts s after `count` characters, counting a UTF-8 sequence as one, so that
// no character is split.
void TruncateChars(std::string& s, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a character.
        // With count 2, "aéb" is cut at byte 3, where b starts, and the two bytes of é stay
        // together.
        bool starts = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        if (starts && seen++ == count) {
            s.resize(i);
            return;
        }
    }
}

// Walks the items of an already cleaned line, handing each to `add`.
template <class Add>
int ForEachItem(std::string_view text, char delimiter, Add add)
{
    auto separates = [delimiter](char c) { return IsSpaceOrControl(c) || c == delimiter; };
    int count = 0;
    std::size_t i = 0, n = text.size();
    std::string item;
    while (true) {
        while (i < n && separates(text[i]))
            ++i;
        if (i >= n)
            break;
        item.clear();
        // A quote opens a quoted item only as the item's first character: ab"c d" gives the two
        // items ab"c and d". An item written as "" is empty but still handed on and counted.
        if (text[i] == '"') {
            // A quoted item runs to its closing quote (or the end of the
            // line); "" inside it stands for one quote.
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            std::size_t start = i;
            while (i < n && !separates(text[i]))
                ++i;
            item.assign(text.substr(start, i - start));
        }
        // The same string is refilled for the next item, so add has to copy what it wants to keep.
        add(item);
        ++count;
    }
    return count;
}

} // namespace

std::string Trim(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpaceOrControl(text[b]))
        ++b;
    while (e > b && IsSpaceOrControl(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string UpperCase(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string CleanLine(std::string_view text)
{
    std::string trimmed = Trim(text);
    // Tabs become blanks before the pairs are merged, so a tab next to a blank counts as a pair
    // too. Quotes mean nothing here, so blanks inside a quoted item are merged as well.
    for (char& c : trimmed)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    std::string out;
    out.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        out += trimmed[i];
        // The second blank of a pair is skipped without being compared again, so runs of three and
        // of four blanks both leave two. ForEachItem skips whole runs between items, so only
        // quoted text shows the difference.
        if (trimmed[i] == ' ' && i + 1 < trimmed.size() && trimmed[i + 1] == ' ')
            ++i;
    }
    return out;
}

int SplitLine(std::string_view text, std::vector<std::string>& list, char delimiter)
{
    list.clear();
    return ForEachItem(CleanLine(text), delimiter, [&list](const std::string& item) { list.push_back(item); });
}

int CountItems(std::string_view text)
{
    return ForEachItem(CleanLine(text), ' ', [](const std::string&) {});
}

int WordCount(std::string& s)
{
    s = Trim(s);
    if (s.empty())
        return 0;
    int count = 1;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] == ' ' && s[i] != ' ')
            ++count;
    return count;
}

std::string GetWord(std::string_view s, int n, ErrorSink& errors)
{
    if (n <= 0)
        return {};
    std::string text = Trim(s);
    std::size_t pos = 0;
    for (int skipped = 0; skipped < n - 1; ++skipped) {
        pos = text.find(' ', pos);
        if (pos == std::string::npos)
            break;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    }
    // Asking for word 3 of "a b" leaves the loop with npos; an empty line has pos 0 equal to its
    // size, so even word 1 is missing.
    if (pos == std::string::npos || pos >= text.size()) {
        errors.ShowError("Too few tokens in input parameter line");
        return {};
    }
    // For the last word find gives npos, and substr cuts the huge count npos - pos down to the end
    // of the text.
    return text.substr(pos, text.find(' ', pos) - pos);
}

std::vector<std::string> Words(std::string_view s)
{
    std::string text = Trim(s);
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(pos, end - pos));
        pos = end;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    }
    return words;
}

bool SplitParameterLine(std::string_view line, std::string& key, std::string& value1, std::string& value2)
{
    value1.clear();
    value2.clear();
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = UpperCase(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    // Only the first blank divides the values: "size = 10 20 30" gives key "SIZE ", value1 "10"
    // and value2 "20 30".
    std::size_t blank = value.find(' ');
    if (blank == std::string::npos) {
        value1 = std::move(value);
    } else {
        value1 = value.substr(0, blank);
        value2 = Trim(std::string_view(value).substr(blank + 1));
        TruncateChars(value2, kMaxParameterValue);
    }
    return true;
}

bool ReadParameterLine(TextReader& file, std::string& key, std::string& value1, std::string& value2,
                       ErrorSink& errors)
{
    std::string line;
    // At the end of the input the line comes back empty, so it is reported like a line without
    // "=".
    file.ReadLine(line);
    if (SplitParameterLine(line, key, value1, value2))
        return true;
    errors.ShowError("Error in input file, \"=\" not found");
    return false;
}

std::int32_t ParseInt(std::string_view s)
{
    if (s.empty())
        return -1;
    std::int32_t value = 0;
    if (!TryStrToInt(s, value))
        throw EzelException("Error in file,\n\"" + ShortToken(s) + "\" not a valid integer");
    return value;
}

std::string DecimalCharMessage()
{
    return std::string(1, InputSeparator()) + " character found" + " but decimal option set to " + DecimalChar() +
           "\n" + "Change decimal separation character?";
}

void CheckInputSeparator(std::string_view field)
{
    if (field.find(InputSeparator()) != std::string_view::npos)
        throw EzelException(DecimalCharMessage());
}

double FieldToFloat(std::string_view text, std::string_view question)
{
    return FieldToFloat(text, question, DecimalChar(), false);
}

double FieldToFloat(std::string_view text, std::string_view question, char decimal, bool periodToo)
{
    double value = 0.0;
    // The period is tried first and its failure stays silent; the text then gets its chance with
    // decimal, whose error is the one reported.
    if (periodToo && TryStrToFloat(text, value, '.'))
        return value;
    try {
        return StrToFloat(text, decimal);
    } catch (const EConvertError& e) {
        throw EzelException(std::string(e.what()) + "\n" + std::string(question));
    }
}

bool LandmarkPeriodToo() { return DecimalChar() == ','; }

bool TryLandmarkFloat(std::string_view text, double& value)
{
    return TryStrToFloat(text, value, DecimalChar()) || (LandmarkPeriodToo() && TryStrToFloat(text, value, '.'));
}

} // namespace korvane
