#include "model/message_text.h"

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // …

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4 bytes);
// 0 when the bytes there are no such sequence (overlong forms, surrogates
// and values beyond U+10FFFF included).
std::size_t Utf8Sequence(std::string_view text, std::size_t i)
{
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = at(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0;
        if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (i + n > text.size())
        return 0;
    if (at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return n;
}

void AppendEscape(std::string& out, unsigned char b)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 0xF];
}

// Escapes text; keepLineBreaks leaves '\n' as it is.
std::string Escape(std::string_view text, bool keepLineBreaks)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if ((b < 0x20 && !(keepLineBreaks && b == '\n')) || b == 0x7F)
                AppendEscape(out, b);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = Utf8Sequence(text, i);
        if (n == 0) {
            AppendEscape(out, b);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The length of the character at escaped[i]: an escape (\xHH), a UTF-8
// sequence or one byte. A backslash and an x of the file's own text that
// are followed by no hex digits are two characters, so that a cut never
// falls inside the UTF-8 sequence after them.
std::size_t CharacterAt(std::string_view escaped, std::size_t i)
{
    if (escaped[i] == '\\' && i + 4 <= escaped.size() && escaped[i + 1] == 'x' && IsHexDigit(escaped[i + 2]) &&
        IsHexDigit(escaped[i + 3]))
        return 4;
    const std::size_t n = Utf8Sequence(escaped, i);
    return n == 0 ? 1 : n;
}

// Cuts one escaped line to at most `room` bytes: its start and its end
// around "…", never inside a character.
std::string CutMiddle(std::string_view line, std::size_t room)
{
    if (line.size() <= room)
        return std::string(line);
    if (room < kEllipsis.size())
        return {};
    const std::size_t keep = room - kEllipsis.size();
    const std::size_t headRoom = keep - keep / 3; // more of the start, where the words are
    std::vector<std::size_t> starts; // the byte where each character begins
    for (std::size_t i = 0; i < line.size(); i += CharacterAt(line, i))
        starts.push_back(i);
    starts.push_back(line.size());
    std::size_t head = 0;
    for (std::size_t s : starts)
        if (s <= headRoom)
            head = s;
    const std::size_t tailRoom = keep - head;
    std::size_t tail = line.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        if (line.size() - *it <= tailRoom)
            tail = *it;
    return std::string(line.substr(0, head)) + std::string(kEllipsis) + std::string(line.substr(tail));
}

} // namespace

std::string EscapeMessageBytes(std::string_view text) { return Escape(text, true); }

std::string ShortToken(std::string_view text)
{
    const std::string escaped = Escape(text, false);
    // Characters as they are seen: an escape takes four.
    std::size_t i = 0, shown = 0;
    while (i < escaped.size()) {
        const std::size_t n = CharacterAt(escaped, i);
        const std::size_t width = n == 4 && escaped[i] == '\\' ? 4 : 1;
        if (shown + width > kTokenLength)
            break;
        shown += width;
        i += n;
    }
    if (i >= escaped.size())
        return escaped;
    return escaped.substr(0, i) + std::string(kEllipsis);
}

std::string CleanMessage(std::string_view message)
{
    std::string text = EscapeMessageBytes(message.size() <= 4 * kMessageBytes ? message : std::string_view{});
    if (message.size() <= 4 * kMessageBytes && text.size() <= kMessageBytes)
        return text;
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = message.find('\n', start);
        std::string_view line = message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A huge line (a whole file quoted) is cut before it is escaped.
        lines.push_back(EscapeMessageBytes(CutMiddle(line, 2 * kMessageBytes)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // Far too many lines: keep the first ones and the last (the file's name).
    constexpr std::size_t kMaxLines = 8;
    if (lines.size() > kMaxLines) {
        std::vector<std::string> kept(lines.begin(), lines.begin() + (kMaxLines - 2));
        kept.push_back(std::string(kEllipsis));
        kept.push_back(lines.back());
        lines = std::move(kept);
    }
    for (std::string& l : lines)
        l = CutMiddle(l, kMessageBytes);
    auto total = [&] {
        std::size_t n = lines.size() - 1; // the line breaks
        for (const std::string& l : lines)
            n += l.size();
        return n;
    };
    // Cut the longest line, no further than to the next longest, until the
    // whole fits: long lines give up their middles first.
    while (total() > kMessageBytes) {
        auto longest = std::max_element(lines.begin(), lines.end(),
                                        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        const std::size_t excess = total() - kMessageBytes;
        std::size_t next = 0;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it != longest)
                next = std::max(next, it->size());
        std::size_t target = std::max(longest->size() > excess ? longest->size() - excess : 0, next);
        if (target + 8 > longest->size())
            target = longest->size() > 8 ? longest->size() - 8 : 0;
        *longest = CutMiddle(*longest, target);
    }
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0)
            out += '\n';
        out += lines[k];
    }
    return out;
}

bool IsCleanMessage(std::string_view text) { return text.size() <= kMessageBytes && EscapeMessageBytes(text) == text; }

} // namespace korvane
