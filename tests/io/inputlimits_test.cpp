// The guards between an announced count and the memory reserved for it, the
// one-pass word splitter, and the file-name pieces.
#include "io/filenames.h"
#include "io/inputlimits.h"
#include "io/textinput.h"
#include "io/textreader.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvane;

namespace {

// A stream that cannot seek, like a pipe.
class PipeBuf : public std::streambuf {
public:
    explicit PipeBuf(std::string text) : text_(std::move(text)) {}

protected:
    // Runs when the current window is used up. No seek method is overridden, so the base class
    // reports seeks and position queries as failed, and HasBytes has to manage without them.
    int_type underflow() override
    {
        if (pos_ >= text_.size())
            return traits_type::eof();
        // Hand out three bytes at a time, as a slow pipe would.
        std::size_t n = std::min<std::size_t>(3, text_.size() - pos_);
        // The window slides over text_ itself: bytes 0 to 2, then 3 to 5, and so on. to_int_type
        // below keeps a byte of 0xFF apart from the end-of-file value.
        setg(text_.data() + pos_, text_.data() + pos_, text_.data() + pos_ + n);
        pos_ += n;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

} // namespace

TEST(InputLimits, HasBytesCountsTheUnreadRestOfSeekableAndOtherStreams)
{
    const std::string text = "LM=3\n1 2\n3 4\n5 6\n"; // 17 bytes
    std::istringstream seekable(text);
    PipeBuf pipeBuf(text);
    std::istream pipe(&pipeBuf);
    for (std::istream* in : {static_cast<std::istream*>(&seekable), &pipe}) {
        TextReader reader(*in);
        EXPECT_TRUE(reader.HasBytes(17));
        EXPECT_FALSE(reader.HasBytes(18));
        std::string line;
        ASSERT_TRUE(reader.ReadLine(line));
        // "LM=3" and its line end took 5 of the 17 bytes, so 12 remain.
        EXPECT_TRUE(reader.HasBytes(12));
        EXPECT_FALSE(reader.HasBytes(13));
        // Asking does not disturb the lines.
        std::vector<std::string> rest;
        while (reader.ReadLine(line))
            rest.push_back(line);
        EXPECT_EQ(rest, (std::vector<std::string>{"1 2", "3 4", "5 6"}));
        EXPECT_TRUE(reader.HasBytes(0));
        EXPECT_FALSE(reader.HasBytes(1));
    }
}

TEST(InputLimits, HasBytesOnALargeSeekableStreamReadsNothingAhead)
{
    // The text has no line end, so the ReadLine below must return all 300000 characters; a byte
    // lost while answering HasBytes would shorten the line.
    std::string text(300000, 'x');
    std::istringstream in(text);
    TextReader reader(in);
    EXPECT_TRUE(reader.HasBytes(300000));
    EXPECT_FALSE(reader.HasBytes(300001));
    EXPECT_FALSE(reader.HasBytes(std::uint64_t{1} << 40));
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line.size(), 300000u);
}

TEST(InputLimits, CountFitsLetsSmallCountsPassAndRefusesImpossibleOnes)
{
    std::istringstream in(std::string(10000, '1'));
    TextReader reader(in);
    EXPECT_TRUE(CountFits(reader, kUncheckedCount, 1000)); // small counts are not compared
    // Here an item takes 2 bytes and the last one may lack its separator: 5000 * 2 - 1 = 9999 of
    // the 10000 bytes.
    EXPECT_TRUE(CountFits(reader, 5000, 2));                 // 9999 bytes needed
    EXPECT_FALSE(CountFits(reader, 5001, 2));                // 10001 bytes needed
    // The cast makes the product 64 bits wide; 4e18 would overflow an int before the call.
    EXPECT_FALSE(CountFits(reader, std::int64_t{2000000000} * 2000000000, 2));
}

TEST(InputLimits, ShownTextCutsLongTextWithoutSplittingACharacter)
{
    EXPECT_EQ(ShownText("short"), "short");
    EXPECT_EQ(ShownText(std::string(kShownTextLength, 'a')), std::string(kShownTextLength, 'a'));
    EXPECT_EQ(ShownText(std::string(kShownTextLength + 1, 'a')), std::string(kShownTextLength, 'a') + "\xE2\x80\xA6");
    // A character of two bytes counts as one.
    std::string accented = std::string(kShownTextLength - 1, 'a') + "\xC3\xA9" + "zzz";
    // The accented letter is character number kShownTextLength but ends one byte beyond that; a
    // cut by bytes would leave half of it before the ellipsis.
    EXPECT_EQ(ShownText(accented), std::string(kShownTextLength - 1, 'a') + "\xC3\xA9\xE2\x80\xA6");
}

TEST(InputLimits, WordsAgreesWithGetWord)
{
    for (const std::string s : {"", "   ", "a", "  1   10L  6 0 ", "1\t2 3", "x  y\r"}) {
        std::vector<std::string> words = Words(s);
        std::string trimmed = s;
        // Equal lengths are required before the loop indexes by them; GetWord counts from 1, the
        // vector from 0.
        ASSERT_EQ(static_cast<int>(words.size()), WordCount(trimmed)) << s;
        for (std::size_t k = 0; k < words.size(); ++k)
            EXPECT_EQ(words[k], GetWord(s, static_cast<int>(k) + 1, NoErrors())) << s;
    }
}

TEST(InputLimits, FileNamePieces)
{
    // The dot is part of the extension, the last dot decides, and one in a folder name does not
    // count.
    EXPECT_EQ(UpperFileExt("data/leaf.qmt"), ".QMT");
    EXPECT_EQ(UpperFileExt("/a.b/name"), "");
    EXPECT_EQ(UpperFileExt("x.tar.Zel"), ".ZEL");
    EXPECT_EQ(UpperFileExt("name."), ".");
    EXPECT_EQ(UpperFileExt(".qmt"), ".QMT");
    EXPECT_EQ(ExtractFileName("/home/u/my file.m"), "my file.m");
    EXPECT_EQ(ExtractFileName("plain.csv"), "plain.csv");
}
