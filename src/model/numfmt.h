#pragma once
// Number formatting and parsing with the program-wide decimal character.
//
// The decimal character ("." or ",") is the one piece of process-wide state:
// it is set once at start-up and read by every routine that formats or parses
// a number. Formatting is locale-independent (std::to_chars), so whatever
// locale the windowing toolkit installs cannot change a written number.
//
// Format() follows the conventions the program's reports and files were
// designed with:
//   %d %u %x    integers; ".p" is a minimum number of digits
//   %s          text; ".p" is a maximum length
//   %f          fixed notation, default 2 decimals
//   %e          scientific: ".p" significant digits (default 15), one digit
//               before the decimal character, "E", a sign and at least three
//               exponent digits: Format("%e", 1.5) = "1.50000000000000E+000"
//   %g          general: shortest of fixed and scientific, ".p" significant
//               digits (default 15), no trailing zeros
//   %%          a percent sign
// A width pads on the left ("-" pads on the right); "*" takes the width or
// precision from the argument list. Not-a-number prints "NAN", infinities
// "INF" and "-INF".

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane {

// --- the program-wide decimal character --------------------------------------

char DecimalChar();
// Any character other than ',' selects '.'.
void SetDecimalChar(char c);
// "," with the period, ";" with the comma: separates the values of a row in
// written separated-values files, and betrays the other decimal convention
// when a reader finds it inside a number.
char OutputSeparator();
char InputSeparator();

// Sets the decimal character for its lifetime (tests, the command line).
class DecimalCharScope {
public:
    explicit DecimalCharScope(char c) : saved_(DecimalChar()) { SetDecimalChar(c); }
    ~DecimalCharScope() { SetDecimalChar(saved_); }
    DecimalCharScope(const DecimalCharScope&) = delete;
    DecimalCharScope& operator=(const DecimalCharScope&) = delete;

private:
    char saved_;
};

// --- formatting ----------------------------------------------------------------

class FormatArg {
public:
    enum class Kind { Int, Float, Text };
    FormatArg(int v) : kind_(Kind::Int), i_(v) {}
    FormatArg(long v) : kind_(Kind::Int), i_(v) {}
    FormatArg(long long v) : kind_(Kind::Int), i_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Int), i_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    FormatArg(double v) : kind_(Kind::Float), f_(v) {}
    FormatArg(long double v) : kind_(Kind::Float), f_(static_cast<double>(v)) {}
    FormatArg(float v) : kind_(Kind::Float), f_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), s_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::Text), s_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), s_(v) {}

    Kind kind() const { return kind_; }
    long long asInt() const { return i_; }
    double asFloat() const { return f_; }
    std::string_view asText() const { return s_; }

private:
    Kind kind_;
    long long i_ = 0;
    double f_ = 0.0;
    std::string_view s_;
};

// Formats with an explicit decimal character. A conversion that does not
// match its argument raises EConvertError.
std::string FormatWith(char decimal, std::string_view fmt, std::initializer_list<FormatArg> args);

// Formats with the program's decimal character.
template <class... Args>
std::string Format(std::string_view fmt, const Args&... args)
{
    return FormatWith(DecimalChar(), fmt, {FormatArg(args)...});
}

// Formats with the period whatever the program's decimal character (for the
// files that are always written with a period).
template <class... Args>
std::string FormatPeriod(std::string_view fmt, const Args&... args)
{
    return FormatWith('.', fmt, {FormatArg(args)...});
}

// The general form with 15 significant digits (0.03 gives "0.03").
std::string FloatToStr(double value, char decimal);
inline std::string FloatToStr(double value) { return FloatToStr(value, DecimalChar()); }

// --- parsing -------------------------------------------------------------------
//
// A number is: optional blanks, an optional sign, digits with at most one
// decimal mark, an optional exponent (E or e, an optional sign, digits),
// optional blanks. Nothing else: no "nan", "inf", hexadecimal forms or
// thousands separators, so a non-finite value can never be read. A value too
// large for a double is refused; one too small becomes 0.

bool TryStrToFloat(std::string_view text, double& value, char decimal);
inline bool TryStrToFloat(std::string_view text, double& value)
{
    return TryStrToFloat(text, value, DecimalChar());
}
// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text, char decimal);
inline double StrToFloat(std::string_view text) { return StrToFloat(text, DecimalChar()); }

// Optional leading and trailing blanks, an optional sign, decimal digits, in
// the signed 32-bit range.
bool TryStrToInt(std::string_view text, std::int32_t& value);
// Raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

} // namespace korvane
