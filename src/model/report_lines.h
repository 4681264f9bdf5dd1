#pragma once
// The report-line protocol shared by the report window and the plain-text
// report of the command-line front end.
//
// Every computation appends its account one line at a time through an
// AddProc. A line longer than two characters that starts with "@H" is a
// section heading; its text is characters 3 to 101 of the line.

#include "model/program_version.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One report line. An empty (unassigned) AddProc writes nothing.
using AddProc = std::function<void(const std::string&)>;

// kProgramTitle, kProgramName and kProgramVersion come from the build
// (model/program_version.h).
inline constexpr std::string_view kCopyYear = "2021";

bool IsReportHeading(std::string_view line);
// The visible text of a heading line (at most 99 characters).
std::string ReportHeadingText(std::string_view line);

// The three header lines every report starts with: the program title, the
// version with the date and time of `now`, and a rule of 74 hyphens.
std::vector<std::string> ReportHeaderLines(std::string_view version, const std::tm& now);
std::vector<std::string> ReportHeaderLines(std::string_view version); // current local time

// The report as plain text: the header first, then every heading as an empty
// line followed by its text, every other line as written.
class PlainTextReport {
public:
    PlainTextReport();
    // Clears the report and writes the header again.
    void Initialize();
    void Initialize(const std::tm& now);
    void add(const std::string& line);
    AddProc proc();
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const; // lines joined with "\n", ending in "\n"

private:
    std::vector<std::string> lines_;
};

} // namespace korvane
