#include "cli/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvane {

std::string JsonWriter::Number(double v)
{
    if (!std::isfinite(v))
        return "null";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string JsonWriter::Quote(std::string_view s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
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
    return out + "\"";
}

void JsonWriter::Separate()
{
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
    out_ += Quote(key) + ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Value(double v)
{
    Separate();
    out_ += Number(v);
    allFinite_ = allFinite_ && (std::isfinite(v) || missingAllowed_ > 0);
    return *this;
}

JsonWriter& JsonWriter::Value(int v)
{
    Separate();
    out_ += std::to_string(v);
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
    out_ += Quote(v);
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    Separate();
    out_ += "null";
    return *this;
}

} // namespace korvane
