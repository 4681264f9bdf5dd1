// Number formats and the number grammar, in both decimal characters.
#include "model/ezel_exception.h"
#include "model/numfmt.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <limits>

using namespace korvane;

namespace {


// Replaces every period, so it suits only texts where the period is the decimal character and
// nothing else. The argument is a copy; the caller's string stays as it was.
std::string Swap(std::string s)
{
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

} // namespace

TEST(NumFmt, IntegerAndTextForms)
{
    EXPECT_EQ(Format("%d", 42), "42");
    EXPECT_EQ(Format("%d", -7), "-7");
    EXPECT_EQ(Format("%3d", 5), "  5");
    EXPECT_EQ(Format("%3d", 12345), "12345"); // widths only pad
    // The star takes its width from the argument before the value: 6 and -12 give three blanks and
    // three characters.
    EXPECT_EQ(Format("%*d", 6, -12), "   -12");
    EXPECT_EQ(Format("%-4d|", 3), "3   |");
    // For an integer the precision is a least number of digits, filled with zeros; for a string,
    // as in "%.2s" below, it is a greatest length.
    EXPECT_EQ(Format("%.3d", 5), "005");
    EXPECT_EQ(Format("%s", "abc"), "abc");
    EXPECT_EQ(Format("%*s", 5, "ab"), "   ab");
    EXPECT_EQ(Format("%*s |", 3, " "), "    |");
    EXPECT_EQ(Format("%.2s", "abc"), "ab");
    // Hexadecimal digits come out in upper case, unlike those of C's printf for the same letter.
    EXPECT_EQ(Format("%x", 255), "FF");
    EXPECT_EQ(Format("%d%%", 50), "50%");
    EXPECT_EQ(Format("%d %d. comment = %s", 0, 1, "L"), "0 1. comment = L");
}

TEST(NumFmt, FloatFormsInBothDecimalCharacters)
{
    struct Case {
        const char* fmt;
        double value;
        // Also decides how the row is formatted: from 0 up, width and decimals are both passed
        // ahead of the value.
        int width;     // -1: no "*" arguments
        int decimals;
        const char* expected; // with the period
    };
    // Two rules differ from C's printf. Without a precision, "%f" gives two decimals and "%e"
    // fifteen significant digits. With one, "%e" counts significant digits, not decimals: "%12.5e"
    // turns 1234.5 into 1.2345E+003, five digits in eleven characters, and the width adds one
    // blank. The exponent has a sign and at least three digits.
    const Case cases[] = {
        {"%12.6f", 3.14159265, -1, -1, "    3.141593"},
        {"%10.9f", 0.5, -1, -1, "0.500000000"},
        {"%5.3f", -2.0, -1, -1, "-2.000"},
        {"%*.*f", 1.25, 8, 3, "   1.250"},
        {"%f", 2.0, -1, -1, "2.00"},
        {"%e", 1.5, -1, -1, "1.50000000000000E+000"},
        {"%e", -0.000235, -1, -1, "-2.35000000000000E-004"},
        {"%e", 0.0, -1, -1, "0.00000000000000E+000"},
        {"%12.5e", 1234.5, -1, -1, " 1.2345E+003"},
        {"%15.7e", -0.000123456789, -1, -1, " -1.234568E-004"},
        {"%15.7e", 1e123, -1, -1, "  1.000000E+123"},
        {"%3d %12.5e", 0.0, -1, -1, nullptr}, // mixed, below
    };
    for (char decimal : {'.', ','}) {
        // Must be in place before the Format calls, which take the decimal character from the
        // program-wide setting and not from an argument.
        DecimalCharScope scope(decimal);
        for (const Case& c : cases) {
            // The mixed format needs an integer and a double, which the calls in this loop can't
            // supply; it is checked after the loop.
            if (!c.expected)
                continue;
            std::string got = c.width >= 0 ? Format(c.fmt, c.width, c.decimals, c.value) : Format(c.fmt, c.value);
            std::string want = decimal == '.' ? c.expected : Swap(c.expected);
            EXPECT_EQ(got, want) << c.fmt << " with '" << decimal << "'";
        }
        EXPECT_EQ(Format("%3d %12.5e", 7, 1234.5), decimal == '.' ? "  7  1.2345E+003" : "  7  1,2345E+003");
        // Holds in the comma pass too: FormatPeriod doesn't follow the setting.
        EXPECT_EQ(FormatPeriod("%10.9f", 0.25), "0.250000000");
    }
}

// Arguments are matched by type without conversion, so even the integer 1 is refused by "%f". Too
// few arguments and an unknown letter raise the same exception.
TEST(NumFmt, PrintfStyleMismatchesAreErrors)
{
    EXPECT_THROW(Format("%d", 1.5), EConvertError);
    EXPECT_THROW(Format("%f", 1), EConvertError);
    EXPECT_THROW(Format("%d %d", 1), EConvertError);
    EXPECT_THROW(Format("%q", 1), EConvertError);
}

TEST(NumFmt, NonFiniteValuesPrintAsWords)
{
    // The width still applies to the word, three blanks before NAN, while the precision has no
    // effect.
    EXPECT_EQ(Format("%6.2f", std::numeric_limits<double>::quiet_NaN()), "   NAN");
    EXPECT_EQ(Format("%e", std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(Format("%f", -std::numeric_limits<double>::infinity()), "-INF");
}

TEST(NumFmt, GeneralFormWithFifteenDigits)
{
    // The sum 0.1 + 0.2 is stored as slightly more than 0.3, and rounding to fifteen digits
    // removes the excess. The other values mark where the notation changes: 1e-5 is still written
    // out but 1e-6 takes an exponent, and a fifteen-digit whole number is written out but 1e15,
    // with sixteen, is not. Here the exponent has neither a plus sign nor leading zeros.
    const std::pair<double, const char*> cases[] = {
        {0.03, "0.03"},       {1.0, "1"},           {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},   {123456.0, "123456"}, {1e-5, "0.00001"},
        {1e-6, "1E-6"},       {1e15, "1E15"},       {123456789012345.0, "123456789012345"},
        {0.0, "0"},           {-1.5e-7, "-1.5E-7"}, {6.02214076e23, "6.02214076E23"},
    };
    for (auto [value, text] : cases) {
        EXPECT_EQ(FloatToStr(value, '.'), text) << value;
        EXPECT_EQ(FloatToStr(value, ','), Swap(text)) << value;
    }
    // Round trip through the parser at full general precision.
    for (double v : {0.1, 1.0 / 3.0, -12345.678901234, 9.87654321e-12}) {
        double back = StrToFloat(FloatToStr(v, '.'), '.');
        // Fifteen digits don't always restore the same double, which can take seventeen, so the
        // tolerance is relative to the value.
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
    }
}

TEST(NumFmt, ParsingAcceptsTheGrammar)
{
    const std::pair<const char*, double> accepted[] = {
        {"1.5", 1.5},    {"  -2.25  ", -2.25}, {"+3", 3.0},       {"1e3", 1000.0},
        {"1E-2", 0.01},  {"2.5e+2", 250.0},    {".5", 0.5},       {"5.", 5.0},
        {"0", 0.0},      {"-0.0", -0.0},       {"1e-400", 0.0},   {"000123", 123.0},
    };
    // Below the smallest double without an exponent: zero, as with one.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    for (auto [text, value] : accepted) {
        // A value that no accepted text stands for, so a parse that reports success without
        // storing its result shows up.
        double got = -99;
        EXPECT_TRUE(TryStrToFloat(text, got, '.')) << text;
        EXPECT_DOUBLE_EQ(got, value) << text;
        // The same number with the comma as decimal character.
        std::string comma = Swap(text);
        EXPECT_TRUE(TryStrToFloat(comma, got, ',')) << comma;
        EXPECT_DOUBLE_EQ(got, value) << comma;
    }
    for (const char decimal : {'.', ','}) {
        std::string text = tiny;
        // Index 1 is the period of the leading "0.", the only one in the text.
        text[1] = decimal;
        double got = -99;
        EXPECT_TRUE(TryStrToFloat(text, got, decimal));
        EXPECT_EQ(got, 0.0);
    }
}

// The shortest form from to_chars identifies exactly one double, so the values are compared for
// equality and not within a tolerance. The seed is new on each run; the trace prints it with a
// failure so that the run can be repeated.
TEST(NumFmt, ParsingReadsBackEveryShortestFormExactly)
{
    const std::uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    const std::chars_format forms[] = {std::chars_format::general, std::chars_format::fixed,
                                       std::chars_format::scientific};
    for (int i = 0; i < 20000; ++i) {
        // The cast comes before the subtraction because the remainder is unsigned: 0 to 199
        // becomes -120 to 79, where an unsigned result would wrap around.
        const double v = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random),
                                    static_cast<int>(random() % 200) - 120);
        char buffer[512];
        // to_chars writes no terminating zero, so the string is built from the returned end. The
        // fixed form is the long one: a value near 2^-120 has dozens of zeros before its first
        // significant digit.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, forms[random() % 3]).ptr;
        std::string text(buffer, end);
        // About one text in four gets leading zeros and trailing blanks. The zeros have to follow
        // a minus sign, so "-1.5" becomes "-001.5  ".
        if (random() % 4 == 0)
            text = (text[0] == '-' ? "-00" + text.substr(1) : "00" + text) + "  ";
        double got = 0.0;
        ASSERT_TRUE(TryStrToFloat(text, got, '.')) << text;
        ASSERT_EQ(got, v) << text;
        ASSERT_TRUE(TryStrToFloat(Swap(text), got, ',')) << text;
        ASSERT_EQ(got, v) << text;
    }
}

TEST(NumFmt, ParsingRefusesEverythingElse)
{
    // Blanks around a number are accepted, but a tab or a blank after the sign is not. Too large
    // and too small are treated differently: "1e400" is refused, while "1e-400" is read as zero in
    // the test above. The last entry is a digit outside ASCII.
    const char* refused[] = {"",     "   ",   "nan",   "NaN",  "inf",    "-Infinity", "0x1A",  "1,000.5",
                             "1.2.3", "1e",   "1e+",   "e5",   "1.5x",   "- 1",       "1 2",   "1e400",
                             "--1",  "+-1",   "\t1",   "1d0",  "١"};
    for (const char* text : refused) {
        double got = 0;
        EXPECT_FALSE(TryStrToFloat(text, got, '.')) << "'" << text << "'";
    }
    double got = 0;
    // Beyond the largest double without an exponent, as with one.
    EXPECT_FALSE(TryStrToFloat("1" + std::string(400, '0'), got, '.'));
    EXPECT_FALSE(TryStrToFloat("1" + std::string(400, '0') + ",5", got, ','));
    EXPECT_FALSE(TryStrToFloat("1.5", got, ',')); // period while comma is in effect
    EXPECT_FALSE(TryStrToFloat("1,5", got, '.'));
    try {
        StrToFloat("abc", '.');
        // Reached only if nothing was thrown. FAIL returns from the test and doesn't throw, so the
        // handler below can't catch it.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    // The program-wide decimal character is the default.
    DecimalCharScope comma(',');
    // Without the second argument the parser follows the scope above, and the period is then
    // refused.
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

TEST(NumFmt, IntegerParsing)
{
    EXPECT_EQ(StrToInt("12"), 12);
    EXPECT_EQ(StrToInt(" -2147483648 "), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(StrToInt("+2147483647"), std::numeric_limits<std::int32_t>::max());
    // "2147483648" is one more than the largest 32-bit value: it is refused, not wrapped or
    // clamped.
    for (const char* bad : {"", "2147483648", "12a", "1.0", "0x10", "-"}) {
        std::int32_t v = 0;
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    }
    try {
        StrToInt("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
    }
}

TEST(NumFmt, DecimalCharacterAndSeparators)
{
    EXPECT_EQ(DecimalChar(), '.');
    EXPECT_EQ(OutputSeparator(), ',');
    {
        DecimalCharScope comma(',');
        EXPECT_EQ(DecimalChar(), ',');
        // The separator changes along with the decimal character; a comma doing both jobs would
        // make "1,5" either one number or two.
        EXPECT_EQ(OutputSeparator(), ';');
        EXPECT_EQ(InputSeparator(), ';');
        SetDecimalChar('x'); // anything else is the period
        EXPECT_EQ(DecimalChar(), '.');
    }
    // Leaving the block ends the scope, and the period is in effect again for whatever runs next.
    EXPECT_EQ(DecimalChar(), '.');
}
