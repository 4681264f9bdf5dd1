// The report-line protocol and the plain-text report.
#include "model/report_lines.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(ReportLines, HeadingRule)
{
    // Each case pairs the verdict with the text: a line counts as a heading only if it starts with
    // "@H" and has something after it. The lower-case "@h", a marker further in and a bare "@H"
    // come back unchanged.
    const struct {
        const char* line;
        bool heading;
        const char* text;
    } cases[] = {
        {"@H", false, "@H"},          {"@", false, "@"},      {"@Habc", true, "abc"},
        {"@habc", false, "@habc"},     {"x@Habc", false, "x@Habc"}, {"", false, ""},
        {"@H..... Compute PLS .....", true, "..... Compute PLS ....."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsReportHeading(c.line), c.heading) << c.line;
        EXPECT_EQ(ReportHeadingText(c.line), c.text) << c.line;
    }
    // Of these 122 characters the two of the marker are dropped first; the remaining 120 are then
    // cut to 99.
    std::string longHeading = "@H" + std::string(120, 'x');
    EXPECT_EQ(ReportHeadingText(longHeading), std::string(99, 'x'));
    // 99 characters, not 99 bytes: a two-byte character is kept whole.
    std::string accented;
    for (int i = 0; i < 120; ++i)
        accented += "\xc3\xa9";
    EXPECT_EQ(ReportHeadingText("@H" + accented), accented.substr(0, 198));
}

TEST(ReportLines, PlainTextReportHeaderAndHeadings)
{
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 15;
    when.tm_hour = 9;
    when.tm_min = 5;
    PlainTextReport report;
    report.Initialize(when);
    ASSERT_EQ(report.lines().size(), 3u);
    EXPECT_EQ(report.lines()[0], "Korvane -- PLS of shape");
    EXPECT_EQ(report.lines()[1], "Program version: 1.25, Date/time: 2026-12-15 09:05:00");
    EXPECT_EQ(report.lines()[2], std::string(74, '-'));
    AddProc add = report.proc();
    add("@H..... Read variables .....");
    add("There are 3 specimens");
    add("");
    // The first double line feed is the blank line put before the heading, after the three header
    // lines.
    EXPECT_EQ(report.text().substr(report.text().find("\n\n")),
              "\n\n..... Read variables .....\nThere are 3 specimens\n\n");
    // A second Initialize starts over: the lines added above must be gone.
    report.Initialize(when);
    EXPECT_EQ(report.lines().size(), 3u);
}
