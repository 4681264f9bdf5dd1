/*
 * Converts numbers to text and back without depending on the C locale, and fills printf-like
 * format strings from typed arguments. The digits come from std::to_chars and are read by
 * std::from_chars, both of which use a period, so the caller's decimal mark is swapped in or out
 * around them. FormatWith() hands floating point fields to Fixed, Scientific or General, the last
 * two of which share Decompose() for rounding. One process-wide decimal mark is kept here, and the
 * list separators follow from it. The Try functions report bad text by returning false, while
 * StrToFloat, StrToInt and a bad format throw EConvertError.
 */
#include "model/numfmt.h"

#include "model/ezel_exception.h"
#include "model/message_text.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace korvane {

namespace {

std::atomic<char> g_decimal{'.'};

bool IsBlank(char c) { return c == ' '; }

// A piece of the user's text in a message: short, and without control bytes.
std::string Quoted(std::string_view text) { return "'" + ShortToken(text) + "'"; }

// Non-finite values print the way the report has always shown them.
bool NonFinite(double v, std::string& out)
{
    // A true result means out is complete and the caller must return it as it is; the digit code
    // further on cannot handle these values. The sign of a NaN is dropped.
    if (std::isnan(v)) {
        out = "NAN";
        return true;
    }
    if (std::isinf(v)) {
        out = v < 0 ? "-INF" : "INF";
        return true;
    }
    return false;
}

void ReplacePeriod(std::string& s, char decimal)
{
    // std::to_chars writes a period whatever the locale, so only another mark needs a pass over
    // the text.
    if (decimal == '.')
        return;
    for (char& c : s)
        if (c == '.')
            c = decimal;
}

std::string Fixed(double v, int decimals, char decimal)
{
    std::string out;
    if (NonFinite(v, out))
        return out;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.assign(buf, r.ptr);
    ReplacePeriod(out, decimal);
    return out;
}

// Digits and decimal exponent of v rounded to `significant` digits:
// v ~ d1.d2d3... x 10^exp10.
void Decompose(double v, int significant, std::string& digits, int& exp10, bool& negative)
{
    char buf[64];
    // v must be finite, since the parsing below relies on an exponent part being present. One
    // digit precedes the point, hence significant - 1. For 1234.5 and 3 digits the text is
    // 1.23e+03, giving digits 123 and exp10 3. The exponent is the one after rounding: 9.996
    // becomes 1.00e+01, so digits 100 and exp10 1.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    negative = !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    auto e = s.find('e');
    digits.clear();
    for (char c : s.substr(0, e))
        if (c != '.')
            digits += c;
    std::string_view ex = s.substr(e + 1);
    int sign = 1;
    // std::from_chars does not accept a leading plus, so the sign is taken off by hand.
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) {
        sign = ex[0] == '-' ? -1 : 1;
        ex.remove_prefix(1);
    }
    int value = 0;
    std::from_chars(ex.data(), ex.data() + ex.size(), value);
    exp10 = sign * value;
}

std::string Scientific(double v, int significant, char decimal)
{
    std::string out;
    if (NonFinite(v, out))
        return out;
    if (significant < 1)
        significant = 1;
    // With at most 18 digits, the sign, point and exponent fit easily into Decompose()'s buffer.
    if (significant > 18)
        significant = 18;
    std::string digits;
    int exp10 = 0;
    bool negative = false;
    Decompose(v, significant, digits, exp10, negative);
    if (negative)
        out += '-';
    out += digits[0];
    if (digits.size() > 1) {
        out += decimal;
        out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += exp10 < 0 ? '-' : '+';
    // The exponent is padded to at least three digits and always signed, and trailing zeros of the
    // mantissa stay: 1.5 with 3 digits gives 1.50E+000.
    std::string ex = std::to_string(std::abs(exp10));
    if (ex.size() < 3)
        ex.insert(0, 3 - ex.size(), '0');
    out += ex;
    return out;
}

std::string General(double v, int significant, char decimal)
{
    std::string out;
    if (NonFinite(v, out))
        return out;
    // Also catches negative zero, which would otherwise come out with a minus sign.
    if (v == 0.0)
        return "0";
    // A digit count out of range falls back to 15 here, whereas Scientific() clamps to the nearest
    // limit.
    if (significant < 1 || significant > 18)
        significant = 15;
    std::string digits;
    int exp10 = 0;
    bool negative = false;
    Decompose(v, significant, digits, exp10, negative);
    // At least one digit must remain, because the code below reads digits[0].
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (negative)
        out += '-';
    // Plain notation covers exponents from -5 up to significant - 1. 0.00001234 has exp10 -5 and
    // gets 4 zeros after the mark before its digits, while 0.000001 becomes 1E-6.
    if (exp10 >= -5 && exp10 < significant) {
        if (exp10 < 0) {
            out += '0';
            out += decimal;
            out.append(static_cast<size_t>(-exp10 - 1), '0');
            out += digits;
        } else {
            // exp10 + 1 digits stand before the mark. For 1500 the stripped digits are 15 and
            // intDigits is 4, so two zeros are put back; for 12.5 the digits 125 are split after
            // the second.
            size_t intDigits = static_cast<size_t>(exp10) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out.append(digits, 0, intDigits);
                out += decimal;
                out.append(digits, intDigits, std::string::npos);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimal;
            out.append(digits, 1, std::string::npos);
        }
        // Unlike Scientific(), the exponent gets neither a plus nor padding: 1e20 with 15 digits
        // prints as 1E20.
        out += 'E';
        if (exp10 < 0)
            out += '-';
        out += std::to_string(std::abs(exp10));
    }
    return out;
}

[[noreturn]] void BadFormat(std::string_view fmt)
{
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

} // namespace

char DecimalChar() { return g_decimal.load(std::memory_order_relaxed); }

// Anything but a comma is stored as a period, so the mark is one of two values. Relaxed order is
// enough because no other data is published along with this character.
void SetDecimalChar(char c) { g_decimal.store(c == ',' ? ',' : '.', std::memory_order_relaxed); }

// The separator must differ from the decimal mark, or a list such as 1,5;2,5 could not be split
// again.
char OutputSeparator() { return DecimalChar() == ',' ? ';' : ','; }

char InputSeparator() { return OutputSeparator(); }

std::string FormatWith(char decimal, std::string_view fmt, std::initializer_list<FormatArg> args)
{
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    // Arguments are taken strictly from left to right: a starred width first, then a starred
    // precision, then the value itself. Running out of them is an error; surplus ones are ignored.
    auto next = args.begin();
    auto take = [&]() -> const FormatArg& {
        if (next == args.end())
            BadFormat(fmt);
        return *next++;
    };
    auto takeInt = [&]() -> long long {
        const FormatArg& a = take();
        if (a.kind() != FormatArg::Kind::Int)
            BadFormat(fmt);
        return a.asInt();
    };

    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i >= fmt.size())
            BadFormat(fmt);
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool left = false;
        if (fmt[i] == '-') {
            left = true;
            ++i;
        }
        // -1 stands for not given. A negative starred width therefore means no padding, and a
        // negative starred precision means the conversion's default.
        long long width = -1, precision = -1;
        if (i < fmt.size() && fmt[i] == '*') {
            width = takeInt();
            ++i;
        } else {
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                width = (width < 0 ? 0 : width) * 10 + (fmt[i++] - '0');
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            // A point without digits after it means precision 0, not the default.
            precision = 0;
            if (i < fmt.size() && fmt[i] == '*') {
                precision = takeInt();
                ++i;
            } else {
                while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9')
                    precision = precision * 10 + (fmt[i++] - '0');
            }
        }
        if (i >= fmt.size())
            BadFormat(fmt);
        char conv = static_cast<char>(fmt[i++] | 0x20); // conversions are case-blind
        // Bounds the padding that a format string or a starred argument can ask for.
        if (width > 4096 || precision > 4096)
            BadFormat(fmt);
        std::string field;
        const FormatArg& a = take();
        switch (conv) {
        case 'd':
        case 'u':
        case 'x': {
            if (a.kind() != FormatArg::Kind::Int)
                BadFormat(fmt);
            long long v = a.asInt();
            bool neg = v < 0 && conv == 'd';
            // Negating in unsigned arithmetic gives the right magnitude even for the lowest long
            // long, whose positive counterpart does not exist.
            unsigned long long mag = neg ? 0ULL - static_cast<unsigned long long>(v)
                                         : static_cast<unsigned long long>(v);
            // Negative values under u and x are shown as their low 32 bits: -1 prints as
            // 4294967295 or FFFFFFFF.
            if (conv != 'd' && v < 0)
                mag = static_cast<unsigned long long>(static_cast<std::uint32_t>(v));
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, mag, conv == 'x' ? 16 : 10);
            std::string digits(buf, r.ptr);
            if (conv == 'x')
                for (char& ch : digits)
                    if (ch >= 'a' && ch <= 'f')
                        ch = static_cast<char>(ch - 'a' + 'A');
            // Precision sets the least number of digits, and the sign is added afterwards: %.3d of
            // -7 gives -007.
            if (precision > 0 && static_cast<long long>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            field = (neg ? "-" : "") + digits;
            break;
        }
        case 's':
            if (a.kind() != FormatArg::Kind::Text)
                BadFormat(fmt);
            field = std::string(a.asText());
            // For text, precision is a greatest length in bytes: %.3s of matrix gives mat.
            if (precision >= 0 && static_cast<long long>(field.size()) > precision)
                field.resize(static_cast<size_t>(precision));
            break;
        case 'f':
            if (a.kind() != FormatArg::Kind::Float)
                BadFormat(fmt);
            field = Fixed(a.asFloat(), precision < 0 ? 2 : static_cast<int>(precision), decimal);
            break;
        case 'e':
            if (a.kind() != FormatArg::Kind::Float)
                BadFormat(fmt);
            field = Scientific(a.asFloat(), precision < 0 ? 15 : static_cast<int>(precision), decimal);
            break;
        case 'g':
            if (a.kind() != FormatArg::Kind::Float)
                BadFormat(fmt);
            field = General(a.asFloat(), precision < 0 ? 15 : static_cast<int>(precision), decimal);
            break;
        default:
            BadFormat(fmt);
        }
        // Width is a minimum: a longer field is written whole, which pushes the rest of the line
        // to the right.
        if (width > 0 && static_cast<long long>(field.size()) < width) {
            size_t pad = static_cast<size_t>(width) - field.size();
            if (left)
                field.append(pad, ' ');
            else
                field.insert(0, pad, ' ');
        }
        out += field;
    }
    return out;
}

// Fifteen digits hide binary rounding noise: the sum of 0.1 and 0.2 prints as 0.3.
std::string FloatToStr(double value, char decimal) { return General(value, 15, decimal); }

bool TryStrToFloat(std::string_view text, double& value, char decimal)
{
    // Only blanks are trimmed, not tabs or line breaks. value is written at the very end, so a
    // false return leaves it untouched.
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    while (n > i && IsBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Check the grammar; the number is then rebuilt in the one form
    // std::from_chars reads, unless it has that form already.
    const size_t mantissaStart = i;
    // The zero and digit counts serve just the out-of-range case further down, where they give the
    // number's decimal magnitude.
    int mantissaDigits = 0, marks = 0;
    int leadingIntZeros = 0, intDigits = 0, fracZerosBeforeFirst = 0;
    bool seenNonZero = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            ++mantissaDigits;
            if (marks == 0) {
                ++intDigits;
                if (!seenNonZero && c == '0')
                    ++leadingIntZeros;
            } else if (!seenNonZero && c == '0') {
                ++fracZerosBeforeFirst;
            }
            if (c != '0')
                seenNonZero = true;
        } else if (c == decimal) {
            // One mark at most, with digits needed on only one side of it: 5. and .5 pass this
            // check, while a lone mark fails below.
            if (++marks > 1)
                return false;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    const size_t mantissaEnd = i;
    long long exponent = 0;
    const bool hasExponent = i < n;
    if (hasExponent) {
        // Whatever ended the mantissa must be an exponent letter. With a comma as the mark, 1.5 is
        // refused here because of its period.
        if (text[i] != 'e' && text[i] != 'E')
            return false;
        ++i;
        bool expNeg = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNeg = text[i] == '-';
            ++i;
        }
        if (i >= n)
            return false;
        for (; i < n; ++i) {
            char c = text[i];
            if (c < '0' || c > '9')
                return false;
            // Once the value has reached 100000 further digits are checked but not added. It stays
            // below 1000000, which cannot overflow.
            if (exponent < 100000)
                exponent = exponent * 10 + (c - '0');
        }
        if (expNeg)
            exponent = -exponent;
    }
    // Digits and a period only (a landmark file's usual number): already
    // in the form from_chars reads.
    const std::string_view plain = text.substr(mantissaStart, mantissaEnd - mantissaStart);
    std::string norm;
    // The copy is made only when something must be rewritten: a foreign decimal mark, or an
    // exponent, whose plus sign and surplus digits are dropped.
    if (hasExponent || (decimal != '.' && marks > 0)) {
        norm.reserve(plain.size() + 8);
        for (char c : plain)
            norm += c == decimal ? '.' : c;
        if (hasExponent) {
            norm += 'e';
            norm += std::to_string(exponent);
        }
    }
    const std::string_view number = norm.empty() ? plain : std::string_view(norm);
    double v = 0.0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::general);
    // The whole text must have been consumed; a partly read number is refused.
    if (r.ptr != number.data() + number.size())
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        // A zero mantissa stays zero whatever its exponent, as in 0e999.
        if (!seenNonZero) {
            v = 0.0;
        } else {
            // Decimal magnitude of the first significant digit decides between
            // overflow (refused) and underflow (zero).
            long long magnitude = intDigits - leadingIntZeros > 0
                                      ? intDigits - leadingIntZeros - 1 + exponent
                                      : -(fracZerosBeforeFirst + 1) + exponent;
            // For 12e400 the magnitude is 2 - 0 - 1 + 400 = 401, so it is refused as an overflow.
            // For 0.001e-400 it is -(2 + 1) - 400 = -403, so the result is zero.
            if (magnitude > 0)
                return false;
            v = 0.0;
        }
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    // The sign was stripped before parsing and is put back here, so -0 yields negative zero.
    value = negative ? -v : v;
    return true;
}

double StrToFloat(std::string_view text, char decimal)
{
    double v = 0.0;
    // The message quotes the text as it was passed in, blanks included, but shortened and escaped.
    if (!TryStrToFloat(text, v, decimal))
        throw EConvertError(Quoted(text) + " is not a valid floating point value");
    return v;
}

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    while (n > i && IsBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Refuses empty text, blanks alone and a sign without digits.
    if (i >= n)
        return false;
    long long v = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // Tested after each digit, so long input stops before v can overflow. The limit is one
        // above the largest int32 because the sign is applied later and -2147483648 must pass.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    // Without a minus, 2147483648 has passed the test in the loop and is refused here.
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t v = 0;
    // As in StrToFloat(), callers that expect bad input can use the Try form and avoid the
    // exception.
    if (!TryStrToInt(text, v))
        throw EConvertError(Quoted(text) + " is not a valid integer value");
    return v;
}

} // namespace korvane
