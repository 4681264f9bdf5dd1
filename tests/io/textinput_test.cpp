// Cleaning, splitting and word picking of input lines, parameter lines,
// integers and the decimal-character checks.
#include "io/textinput.h"
#include "model/ezel_exception.h"
#include "model/numfmt.h"
#include "common/test_support.h"
#include "io/io_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace korvane;
using korvane::test::MessageOf;
using korvane::test::RecordingErrors;

namespace {

using Items = std::vector<std::string>;
} // namespace

TEST(TextInput, TrimAndUpperCase)
{
    // Control characters such as \x01 count as blanks at the ends; the blank between a and b
    // stays.
    EXPECT_EQ(Trim(" \t\r a b \x01\n"), "a b");
    EXPECT_EQ(Trim("   "), "");
    // Bytes from 0x80 up are negative where char is signed. A plain signed comparison with the
    // blank would cut such letters off.
    EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9"); // bytes of non-ASCII letters are no blanks
    // Only ASCII letters change; the two bytes of the accented letter pass through untouched.
    EXPECT_EQ(UpperCase("id=\xC3\xA9z"), "ID=\xC3\xA9Z");
}

TEST(TextInput, CleanLine)
{
    struct Case {
        // std::string and not const char*, because one case contains a zero byte, at which a C
        // string would end.
        std::string in, out;
    };
    // Control characters become blanks, the ends are trimmed, and then pairs of blanks shrink to
    // one. The literal "a\x01\x1f" "b" is split because the b would otherwise be read as another
    // hex digit of the escape.
    const Case cases[] = {
        {"", ""},
        {" \t \r\n", ""},
        {"  abc  ", "abc"},
        {"a\tb", "a b"},
        {"a\t\tb", "a b"},
        {"a   b", "a  b"},   // one pass: three blanks leave two
        {"a    b", "a  b"},  // four leave two
        {"a\x01\x1f" "b", "a b"},
        {std::string("a\0b", 3), "a b"},
        {"\x7f" "a", "\x7f" "a"}, // DEL is no control character here
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanLine(c.in), c.out) << c.in;
}

TEST(TextInput, SplitLineAndCountItems)
{
    struct Case {
        std::string in;
        Items items;
    };
    // A quote opens a quoted item only at the start of an item; in a"b it is an ordinary
    // character. Inside, a doubled quote stands for one. The closing quote ends the item even
    // without a blank after it, so "a"b c gives three items, and a missing closing quote lets the
    // item run to the end of the line.
    const Case cases[] = {
        {"", {}},
        {"   \t  ", {}},
        {"  1   2\t3  ", {"1", "2", "3"}},
        {"1 \t  \t 2", {"1", "2"}},
        {"\"leaf 01\" 2", {"leaf 01", "2"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\" x", {"", "x"}},
        {"\"open ended", {"open ended"}},
        {"\"a\"b c", {"a", "b", "c"}},
        {"a\"b c\"", {"a\"b", "c\""}},
        {"\"a  \t b\"", {"a  b"}}, // inside quotes too: four blanks leave two
        {"\xC3\xA9t\xC3\xA9 1,5", {"\xC3\xA9t\xC3\xA9", "1,5"}},
    };
    // Starts filled, and the first case expects an empty list: SplitLine must clear what the
    // caller hands in. Later cases reuse the list in the same way.
    Items list{"left over"};
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLine(c.in, list), static_cast<int>(c.items.size())) << c.in;
        EXPECT_EQ(list, c.items) << c.in;
        // CountItems must agree with SplitLine on every line, quoted and empty items included.
        EXPECT_EQ(CountItems(c.in), static_cast<int>(c.items.size())) << c.in;
    }
}

TEST(TextInput, WordCountTrimsTheCallersString)
{
    struct Case {
        std::string in, trimmed;
        int words;
    };
    // Tabs are trimmed at the ends but do not separate words inside, so "1\t2" is one word. A run
    // of blanks counts as one gap.
    const Case cases[] = {
        {"", "", 0},
        {"   ", "", 0},
        {" a ", "a", 1},
        {"1\t2", "1\t2", 1}, // a tab separates no words
        {" 1  2   3 ", "1  2   3", 3},
        {"\t1 2\r\n", "1 2", 2},
    };
    for (const Case& c : cases) {
        // A copy, because WordCount changes its argument and the table is const.
        std::string s = c.in;
        EXPECT_EQ(WordCount(s), c.words) << c.in;
        EXPECT_EQ(s, c.trimmed) << c.in;
    }
}

TEST(TextInput, GetWord)
{
    struct Case {
        std::string s;
        int n;
        std::string word;
        bool tooFew;
    };
    // Words are counted from 1. Asking for more words than there are gives an empty text and
    // reports an error; 0 or a negative number gives the empty text silently.
    const Case cases[] = {
        {"  1   10L  6 0 ", 1, "1", false},
        {"  1   10L  6 0 ", 2, "10L", false},
        {"  1   10L  6 0 ", 4, "0", false},
        {"  1   10L  6 0 ", 5, "", true},
        {"1\t2", 1, "1\t2", false},
        {"1\t2", 2, "", true},
        {"", 1, "", true},
        {"a b", 0, "", false},
        {"a b", -3, "", false},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that a message from one cannot be taken for that of the
        // next.
        RecordingErrors errors;
        EXPECT_EQ(GetWord(c.s, c.n, errors), c.word) << c.s << " / " << c.n;
        if (c.tooFew)
            EXPECT_EQ(errors.shown, Items{"Too few tokens in input parameter line"});
        else
            EXPECT_TRUE(errors.shown.empty());
    }
}

TEST(TextInput, ReadParameterLine)
{
    struct Case {
        std::string line;
        std::string key, value1, value2;
        bool found;
    };
    // One character more than the longest second value, which is 999.
    const std::string long1000(1000, 'v');
    // The line splits at the first equals sign, so "A=b=c d" gives b=c as the first value. The key
    // is put in upper case but not trimmed: "ID " and " LM" keep their blanks. The rest splits at
    // the first blank after the leading ones, and inner blanks of the second value stay. The limit
    // of 999 counts characters, not bytes: 998 letters and one accented letter make 1000 bytes and
    // are kept.
    const Case cases[] = {
        {"ID = abc def", "ID ", "abc", "def", true},
        {"id=abc", "ID", "abc", "", true},
        {"COMMENT=", "COMMENT", "", "", true},
        {" lm=12", " LM", "12", "", true},
        {"IMAGE=  my  leaf  01.bmp  ", "IMAGE", "my", "leaf  01.bmp", true},
        {"A=b=c d", "A", "b=c", "d", true},
        {"ID=x\ty z", "ID", "x\ty", "z", true}, // only the blank splits
        {"V=a " + long1000, "V", "a", std::string(999, 'v'), true},
        {"V=a " + std::string(998, 'v') + "\xC3\xA9\xC3\xA9", "V", "a", std::string(998, 'v') + "\xC3\xA9", true},
        {"no equals sign", "OLD", "", "", false},
        {"", "OLD", "", "", false},
    };
    for (const Case& c : cases) {
        // The second line is there so that reading too far would show in the line number.
        std::istringstream in(c.line + "\nnext\n");
        TextReader reader(in);
        RecordingErrors errors;
        // On failure the key must keep OLD while both values are emptied, so all three start with
        // text that would give away a missed step.
        std::string key = "OLD", value1 = "x", value2 = "y";
        EXPECT_EQ(ReadParameterLine(reader, key, value1, value2, errors), c.found) << c.line;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value1, c.value1) << c.line;
        EXPECT_EQ(value2, c.value2) << c.line;
        if (c.found)
            EXPECT_TRUE(errors.shown.empty());
        else
            EXPECT_EQ(errors.shown, Items{"Error in input file, \"=\" not found"});
        EXPECT_EQ(reader.LineNumber(), 1); // exactly one line consumed
    }
}

TEST(TextInput, SplitParameterLineLetsAReaderRaiseItsOwnError)
{
    std::string key = "LM", value1 = "1", value2 = "2";
    // Failure comes back only as the return value, since no error object is passed; the message is
    // left to the caller.
    EXPECT_FALSE(SplitParameterLine("junk", key, value1, value2));
    EXPECT_EQ(key, "LM");
    EXPECT_EQ(value1, "");
    EXPECT_EQ(value2, "");
    EXPECT_TRUE(SplitParameterLine("Scale=0.5", key, value1, value2));
    EXPECT_EQ(key, "SCALE");
    EXPECT_EQ(value1, "0.5");
}

TEST(TextInput, ParseInt)
{
    // An empty field is no error but gives -1, so the result alone does not tell it from a stored
    // "-1".
    EXPECT_EQ(ParseInt(""), -1);
    EXPECT_EQ(ParseInt("0"), 0);
    EXPECT_EQ(ParseInt("-17"), -17);
    EXPECT_EQ(ParseInt("+5"), 5);
    EXPECT_EQ(ParseInt("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal has been typed.
    EXPECT_EQ(ParseInt("-2147483648"), -2147483647 - 1);
    // A single blank is not treated as empty, and 2147483648 is one above the largest value.
    for (const char* bad : {"12a", "1.5", "-", "2147483648", "0x10", " "})
        EXPECT_EQ(MessageOf<EzelException>([&] { ParseInt(bad); }),
                  std::string("Error in file,\n\"") + bad + "\" not a valid integer");
}

TEST(TextInput, DecimalCharacterCheckInBothConventions)
{
    {
        DecimalCharScope period('.');
        EXPECT_NO_THROW(CheckInputSeparator("1.5 2.5"));
        // The message names the character found and the one that is set, here a comma against a
        // period.
        EXPECT_EQ(MessageOf<EzelException>([] { CheckInputSeparator("1,5 2,5"); }),
                  ", character found but decimal option set to .\nChange decimal separation character?");
    }
    {
        DecimalCharScope comma(',');
        EXPECT_NO_THROW(CheckInputSeparator("1,5 2,5"));
        // With the comma as decimal mark it passes, and the semicolon is the character refused.
        EXPECT_EQ(MessageOf<EzelException>([] { CheckInputSeparator("1,5;2"); }),
                  "; character found but decimal option set to ,\nChange decimal separation character?");
    }
}

TEST(TextInput, FieldToFloatInBothConventions)
{
    const std::string question = "Bad decimal character in coordinates?";
    {
        DecimalCharScope period('.');
        // Blanks around the number and an exponent are accepted: -1.5 times 100 is -150.
        EXPECT_DOUBLE_EQ(FieldToFloat(" -1.5e2 ", question), -150.0);
        // The message quotes the field as given and puts the caller's question on a second line.
        EXPECT_EQ(MessageOf<EzelException>([&] { FieldToFloat("1,5", question); }),
                  "'1,5' is not a valid floating point value\n" + question);
    }
    {
        DecimalCharScope comma(',');
        EXPECT_DOUBLE_EQ(FieldToFloat("1,5", question), 1.5);
        EXPECT_EQ(MessageOf<EzelException>([&] { FieldToFloat("1.5", question); }),
                  "'1.5' is not a valid floating point value\n" + question);
        // Unlike ParseInt, an empty field is an error here.
        EXPECT_EQ(MessageOf<EzelException>([&] { FieldToFloat("", question); }),
                  "'' is not a valid floating point value\n" + question);
    }
}
