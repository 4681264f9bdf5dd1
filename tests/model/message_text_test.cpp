// The shape of shown messages: escaped bytes, short quoted pieces, a
// bounded length that keeps each line's start and end.
#include "model/message_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace korvane;

TEST(MessageText, EscapesControlBytesDeleteAndBrokenUtf8ButKeepsLineBreaksAndText)
{
    struct Case {
        std::string raw, shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"two\nlines", "two\nlines"},
        {std::string("nul\0inside", 10), "nul\\x00inside"},
        {"tab\there\rcr", "tab\\x09here\\x0Dcr"},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {"del\x7f", "del\\x7F"},
        {"caf\xC3\xA9 \xE2\x80\xA6", "caf\xC3\xA9 \xE2\x80\xA6"},       // well-formed UTF-8 stays
        {"lone \xC3 byte", "lone \\xC3 byte"},                          // cut sequence
        {"\xFF\xFE", "\\xFF\\xFE"},                                     // never UTF-8
        {"\xC0\xAF overlong", "\\xC0\\xAF overlong"},                   // overlong form
        {"\xED\xA0\x80 surrogate", "\\xED\\xA0\\x80 surrogate"},        // UTF-16 surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeMessageBytes(c.raw), c.shown) << c.shown;
        EXPECT_EQ(CleanMessage(c.raw), c.shown) << c.shown;
    }
}

TEST(MessageText, ShortTokenCutsAfterFortyCharactersWithoutSplittingOne)
{
    EXPECT_EQ(ShortToken(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(ShortToken(std::string(41, 'a')), std::string(40, 'a') + "\xE2\x80\xA6");
    // An escape shows four characters and is never split; a line break is escaped.
    EXPECT_EQ(ShortToken(std::string(36, 'a') + "\x01\x02"), std::string(36, 'a') + "\\x01\xE2\x80\xA6");
    EXPECT_EQ(ShortToken(std::string(37, 'a') + "\x01"), std::string(37, 'a') + "\xE2\x80\xA6");
    EXPECT_EQ(ShortToken("a\nb"), "a\\x0Ab");
    // A backslash and an x of the text itself are no escape: the cut after
    // them does not split the character that follows.
    const std::string literal = std::string(37, 'a') + "\\x\xF1\x8F\x8F\x8F" + "bbb";
    EXPECT_EQ(ShortToken(literal), std::string(37, 'a') + "\\x\xF1\x8F\x8F\x8F\xE2\x80\xA6");
    EXPECT_TRUE(IsCleanMessage(ShortToken(literal)));
    std::string accents;
    for (int i = 0; i < 45; ++i)
        accents += "\xC3\xA9";
    EXPECT_EQ(ShortToken(accents), accents.substr(0, 80) + "\xE2\x80\xA6");
}

TEST(MessageText, LongMessagesKeepTheirWordsAndTheFileLineWithinTheLimit)
{
    const std::string path = "/data/" + std::string(400, 'p') + "/specimens.zel";
    const std::string message = "Error in reading coordinates: 1 2 3\nIn file " + path + ", line 12.";
    const std::string shown = CleanMessage(message);
    EXPECT_LE(shown.size(), kMessageBytes);
    EXPECT_EQ(shown.rfind("Error in reading coordinates: 1 2 3\nIn file /data/ppp", 0), 0u) << shown;
    EXPECT_NE(shown.find("/specimens.zel, line 12."), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
}

TEST(MessageText, CleanMessageFitsTheLimitIsCleanAndIsIdempotentForAnyBytes)
{
    const unsigned seed = std::random_device{}();
    std::printf("MessageText seed %u\n", seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 3000), lines(0, 30);
    for (int round = 0; round < 300; ++round) {
        std::string raw;
        const int n = lines(rng);
        for (int l = 0; l <= n; ++l) {
            if (l > 0)
                raw += '\n';
            const int size = round % 3 == 0 ? length(rng) : length(rng) / 30;
            for (int k = 0; k < size; ++k)
                raw += static_cast<char>(byte(rng) < 200 ? 'a' + byte(rng) % 26 : byte(rng));
        }
        const std::string shown = CleanMessage(raw);
        ASSERT_LE(shown.size(), kMessageBytes) << "seed " << seed << " round " << round;
        ASSERT_TRUE(IsCleanMessage(shown)) << "seed " << seed << " round " << round;
        ASSERT_EQ(CleanMessage(shown), shown) << "seed " << seed << " round " << round;
        if (raw.size() <= kMessageBytes && EscapeMessageBytes(raw) == raw) {
            ASSERT_EQ(shown, raw) << "seed " << seed << " round " << round; // a fit message is left as it is
        }
    }
}
