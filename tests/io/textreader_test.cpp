// Line ends, byte-order mark, line numbers and hostile input of the line reader.
#include "io/textreader.h"
#include "model/ezel_exception.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Reads everything and checks the reader's promises on the way: while AtEnd is false, ReadLine
// must succeed and raise the line number by one. After the end it must return false and empty the
// line, so no old text is left behind.
std::vector<std::string> AllLines(const std::string& bytes)
{
    std::istringstream in(bytes);
    TextReader reader(in);
    std::vector<std::string> lines;
    std::string line;
    while (!reader.AtEnd()) {
        EXPECT_TRUE(reader.ReadLine(line));
        lines.push_back(line);
        EXPECT_EQ(reader.LineNumber(), static_cast<int>(lines.size()));
    }
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_EQ(line, "");
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(TextReader, LineEndsAndByteOrderMark)
{
    struct Case {
        std::string bytes;
        Lines expected;
    };
    // A line end closes a line and does not open another: "a\nb\n" gives two lines, the same as
    // "a\nb". A lone CR, a lone LF and the pair CR LF each count as one end, and a zero byte is
    // ordinary content.
    const Case cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\nb", {"a", "b"}},             // no final line end
        {"a\r\n\r\nb", {"a", "", "b"}},    // an empty line between
        {"\n", {""}},
        {"\r\r\n\n", {"", "", ""}},        // CR, CRLF, LF
        {"a\n\rb", {"a", "", "b"}},        // LF then a lone CR: two ends
        {"\xEF\xBB\xBF" "a\nb", {"a", "b"}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB", {"\xEF\xBB"}},         // not a whole mark: kept
        {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}}, // only at the very start
        {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllLines(c.bytes), c.expected) << "input of " << c.bytes.size() << " bytes";
}

TEST(TextReader, CrLfSplitAcrossTheInternalBufferIsOneLineEnd)
{
    // Line ends placed around every position of the reader's 64 KiB chunks.
    for (std::size_t first : {65535u, 65536u, 65534u}) {
        std::string bytes(first, 'a');
        // The lone CR after b must still end a line, so having handled a CR LF before must not
        // affect it.
        bytes += "\r\nb\rc";
        Lines lines = AllLines(bytes);
        // ASSERT stops the test here, because the lines below would index past the end of a
        // shorter list.
        ASSERT_EQ(lines.size(), 3u) << first;
        EXPECT_EQ(lines[0].size(), first);
        EXPECT_EQ(lines[1], "b");
        EXPECT_EQ(lines[2], "c");
    }
}

TEST(TextReader, VeryLongLine)
{
    // Ten MiB are 160 chunks of 64 KiB, so the line has to be pieced together across many refills.
    std::string bytes(10 * 1024 * 1024, 'x');
    bytes += "\r\nend";
    Lines lines = AllLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 10u * 1024 * 1024);
    EXPECT_EQ(lines[1], "end");
}

TEST(TextReader, BinaryJunkGivesBackEveryByteExceptLineEnds)
{
    // The fixed seed makes every run with the same standard library use the same bytes, so a
    // failure can be repeated.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(200000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(rng));
    bytes[0] = 'J'; // no byte-order mark by chance
    Lines lines = AllLines(bytes);
    std::size_t kept = 0, ends = 0;
    for (const std::string& l : lines)
        kept += l.size();
    // Counts line ends independently of the reader: each LF is one, and a CR counts only when no
    // LF follows, so CR LF adds one and not two.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n')))
            ++ends;
    std::size_t lineEndBytes = 0;
    for (char c : bytes)
        lineEndBytes += c == '\n' || c == '\r';
    EXPECT_EQ(kept, bytes.size() - lineEndBytes);
    // If the last byte is no line end, the rest after the last end is one more line; the
    // comparison adds it as 0 or 1.
    EXPECT_EQ(lines.size(), ends + (bytes.back() != '\n' && bytes.back() != '\r'));
}

TEST(TextReader, LineNumberCountsLinesRead)
{
    std::istringstream in("one\ntwo\nthree");
    TextReader reader(in, "sample.txt");
    std::string line;
    // The number is 0 until the first line has been read, so afterwards it is that of the line
    // just returned, counted from 1.
    EXPECT_EQ(reader.LineNumber(), 0);
    reader.ReadLine(line);
    reader.ReadLine(line);
    EXPECT_EQ(reader.LineNumber(), 2);
    EXPECT_EQ(line, "two");
    EXPECT_EQ(reader.Name(), "sample.txt");
}

TEST(TextReader, ReadErrorOfTheStreamIsNoEndOfFile)
{
    // The input functions of std::istream catch an exception from the buffer and only set badbit,
    // which can look like the end of the data. The reader has to tell the two apart and raise
    // EInOutError, or a file cut short by a device error would pass as complete.
    struct FailingBuf : std::streambuf {
        int_type underflow() override { throw std::runtime_error("device gone"); }
    } buf;
    std::istream in(&buf);
    TextReader reader(in, "broken.qmt");
    std::string line;
    EXPECT_THROW(reader.ReadLine(line), EInOutError);
}
