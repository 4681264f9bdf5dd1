#include "cli/json_writer.h"

#include "numeric/parallel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

// Appends the shortest text that reads back to v, or null.
void AppendNumber(std::string& out, double v)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    // The usual text has nothing to escape: it goes in one piece.
    std::size_t plain = 0;
    while (plain < s.size()) {
        const auto c = static_cast<unsigned char>(s[plain]);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++plain;
    }
    out.append(s.substr(0, plain));
    for (unsigned char c : s.substr(plain)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace

std::string JsonText::Joined() const
{
    std::size_t bytes = 0;
    for (const std::string& part : parts)
        bytes += part.size();
    std::string out;
    out.reserve(bytes);
    for (const std::string& part : parts)
        out += part;
    return out;
}

std::string JsonWriter::str() const
{
    if (parts_.empty())
        return out_;
    std::string out = JsonText{parts_}.Joined();
    return out + out_;
}

std::string JsonWriter::Take() &&
{
    if (parts_.empty())
        return std::move(out_);
    return std::move(*this).TakeText().Joined();
}

JsonText JsonWriter::TakeText() &&
{
    JsonText text{std::move(parts_)};
    text.parts.push_back(std::move(out_));
    return text;
}

std::string JsonWriter::Number(double v)
{
    std::string out;
    AppendNumber(out, v);
    return out;
}

std::string JsonWriter::Quote(std::string_view s)
{
    std::string out;
    AppendQuoted(out, s);
    return out;
}

void JsonWriter::Separate()
{
    // The comma went in before the key, so its value takes none and leaves the container's flag
    // alone.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back())
            out_ += ", ";
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    // Must come before the push: it marks the parent as non-empty, not the new container.
    Separate();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key)
{
    Separate();
    AppendQuoted(out_, key);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Value(double v)
{
    Separate();
    AppendNumber(out_, v);
    allFinite_ = allFinite_ && (std::isfinite(v) || missingAllowed_ > 0);
    return *this;
}

JsonWriter& JsonWriter::Value(int v)
{
    Separate();
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::Value(bool v)
{
    Separate();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view v)
{
    Separate();
    AppendQuoted(out_, v);
    return *this;
}

JsonWriter& JsonWriter::NumberRows(int rows, int cols, const std::function<double(int, int)>& value)
{
    BeginArray();
    // Rows per piece: enough numbers that a piece outweighs handing it out.
    constexpr int kNumbersPerPiece = 4096;
    // Formatting a number costs about as much as this many multiply-adds.
    constexpr double kNumberCost = 50.0;
    // Text of a block from which its pieces stay parts of their own.
    constexpr std::size_t kOwnPartsBytes = std::size_t{1} << 20;
    const int perPiece = std::max(1, kNumbersPerPiece / std::max(1, cols));
    const int pieces = rows <= 0 ? 0 : (rows + perPiece - 1) / perPiece;
    std::vector<std::string> texts(static_cast<std::size_t>(pieces));
    std::vector<char> finite(static_cast<std::size_t>(pieces), 1);
    ForEachPiece(
        pieces,
        [&](int piece) {
            std::string& text = texts[static_cast<std::size_t>(piece)];
            const int r0 = piece * perPiece, r1 = std::min(rows, r0 + perPiece);
            // A piece after the first starts with the separator of its first row.
            if (piece > 0)
                text += ", ";
            for (int r = r0; r < r1; ++r) {
                if (r > r0)
                    text += ", ";
                text += '[';
                for (int c = 0; c < cols; ++c) {
                    if (c > 0)
                        text += ", ";
                    const double v = value(r, c);
                    if (!std::isfinite(v))
                        finite[static_cast<std::size_t>(piece)] = 0;
                    AppendNumber(text, v);
                }
                text += ']';
            }
        },
        kNumberCost * static_cast<double>(rows) * static_cast<double>(cols));
    // The pieces follow the text; many megabytes of them (the partial-warp
    // scores of a large configuration) become parts of their own instead,
    // each as it was formatted.
    std::size_t bytes = 0;
    for (const std::string& text : texts)
        bytes += text.size();
    if (pieces > 0)
        Separate(); // for the first row
    if (bytes >= kOwnPartsBytes) {
        parts_.push_back(std::move(out_));
        out_ = std::string();
        for (std::string& text : texts)
            parts_.push_back(std::move(text));
    } else {
        // Room for what usually follows, so that the text is not moved again.
        const std::size_t needed = out_.size() + bytes;
        if (needed > out_.capacity())
            out_.reserve(needed + needed / 4);
        for (const std::string& text : texts)
            out_ += text;
    }
    for (int piece = 0; piece < pieces; ++piece)
        allFinite_ = allFinite_ && (finite[static_cast<std::size_t>(piece)] || missingAllowed_ > 0);
    return EndArray();
}

JsonWriter& JsonWriter::Null()
{
    Separate();
    out_ += "null";
    return *this;
}

} // namespace korvane
