/*
 * Builds the text of a report: header lines, recognition of heading lines, and a collector that
 * stores lines in order. Computations write through the function from proc(), add() turns a
 * heading into an empty line plus its text, and text() joins the result.
 */
#include "model/report_lines.h"

#include <cstdio>

namespace korvane {

// A bare "@H" is an ordinary line, so a heading has at least one byte of text.
bool IsReportHeading(std::string_view line)
{
    return line.size() > 2 && line.substr(0, 2) == "@H";
}

std::string ReportHeadingText(std::string_view line)
{
    if (!IsReportHeading(line))
        return std::string(line);
    // At most 99 characters; a multi-byte UTF-8 character is never cut.
    std::string_view text = line.substr(2);
    std::size_t end = 0;
    // Each pass takes one lead byte and then its continuation bytes (10xxxxxx): "é", stored as C3
    // A9, moves end by 2 but counts as one character.
    for (int chars = 0; end < text.size() && chars < 99; ++chars) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(text.substr(0, end));
}

std::vector<std::string> ReportHeaderLines(std::string_view version, const std::tm& now)
{
    char stamp[64];
    // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
    // 2024-01.
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    return {std::string(kProgramTitle),
            "Program version: " + std::string(version) + ", Date/time: " + stamp,
            std::string(74, '-')};
}

static std::tm LocalNow()
{
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    return now;
}

std::vector<std::string> ReportHeaderLines(std::string_view version)
{
    return ReportHeaderLines(version, LocalNow());
}

PlainTextReport::PlainTextReport() { Initialize(); }

void PlainTextReport::Initialize() { Initialize(LocalNow()); }

void PlainTextReport::Initialize(const std::tm& now)
{
    lines_ = ReportHeaderLines(kProgramVersion, now);
}

void PlainTextReport::add(const std::string& line)
{
    if (IsReportHeading(line)) {
        lines_.emplace_back();
        lines_.push_back(ReportHeadingText(line));
    } else {
        lines_.push_back(line);
    }
}

// The returned function holds a bare pointer to this report, which must outlive it and stay at the
// same address.
AddProc PlainTextReport::proc()
{
    return [this](const std::string& line) { add(line); };
}

std::string PlainTextReport::text() const
{
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += '\n';
    }
    return out;
}

} // namespace korvane
