// The JSON writer: a block of numbers formatted in pieces on the numeric
// threads reads exactly as the same numbers written one by one.
#include "cli/json_writer.h"
#include "numeric/parallel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace korvane;

namespace {

// Doubles of every kind: wide and narrow exponents, integers, zeros of both
// signs, and (when asked) the non-finite values a result may hold.
double AnyDouble(std::mt19937_64& random, bool nonFinite)
{
    // Half of the draws (4 to 7) take the default branch. Case 2 joins case 3 when only finite
    // values are wanted, so raw bit patterns then make up a quarter of the draws.
    switch (random() % 8) {
    case 0:
        return static_cast<double>(static_cast<int>(random() % 2001) - 1000);
    case 1:
        return random() % 2 ? 0.0 : -0.0;
    case 2:
        if (nonFinite) {
            const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
            return special[random() % 3];
        }
        [[fallthrough]];
    case 3: {
        // Reinterprets 64 random bits as a double, which reaches subnormals and extreme exponents.
        // Patterns that decode to NaN or infinity become 1.5, because the AllFinite check below
        // relies on finite cases holding finite values only.
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return std::isfinite(v) ? v : 1.5;
    }
    default:
        // The exponent runs from -60 to 19, so these values stay within 2^19 in magnitude.
        return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random),
                          static_cast<int>(random() % 80) - 60);
    }
}

// missingAllowed decides whether a non-finite value counts against AllFinite; nonFinite puts at
// least one into a block that isn't empty.
struct RowsCase {
    int rows, cols;
    bool nonFinite, missingAllowed;
};

} // namespace

TEST(JsonWriter, NumberRowsReadAsTheNumbersOneByOneForAnyThreadCount)
{
    const std::uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    // Small blocks stay on the calling thread; the wide ones (a weight
    // matrix of a large configuration) are cut into pieces of rows.
    const RowsCase cases[] = {{0, 0, false, false},   {1, 0, false, false},   {0, 5, false, false},
                              {3, 4, false, false},   {2, 3, true, false},    {2, 3, true, true},
                              {200, 1996, false, false}, {1996, 3, false, false}, {150, 2100, true, false},
                              {7, 9000, true, true}};
    for (const int threads : {1, 2, 0}) {
        SetNumericThreads(threads);
        for (const RowsCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + ", threads " +
                         std::to_string(threads));
            // Both factors are widened before multiplying, so the product is not computed in int.
            // A zero row or column count gives an empty vector.
            std::vector<double> values(static_cast<std::size_t>(c.rows) * static_cast<std::size_t>(c.cols));
            for (double& v : values)
                v = AnyDouble(random, c.nonFinite && random() % 1000 == 0);
            // The random non-finite draws are rare (about one in 8000 values), so one NaN is
            // planted to make the expectation certain. For 2 x 3 it lands at index 3, the start of
            // the second row.
            if (c.nonFinite && !values.empty())
                values[values.size() / 2] = std::numeric_limits<double>::quiet_NaN();
            auto at = [&](int r, int col) {
                return values[static_cast<std::size_t>(r) * static_cast<std::size_t>(c.cols) +
                              static_cast<std::size_t>(col)];
            };
            JsonWriter one, block;
            // Both writers get the same members before and after the block, so the comparison also
            // covers the separators around it and the state the block leaves behind.
            for (JsonWriter* j : {&one, &block}) {
                j->BeginObject().Key("before").Value(1);
                if (c.missingAllowed)
                    j->AllowMissing(true);
                j->Key("values");
            }
            one.BeginArray();
            for (int r = 0; r < c.rows; ++r) {
                one.BeginArray();
                for (int col = 0; col < c.cols; ++col)
                    one.Value(at(r, col));
                one.EndArray();
            }
            one.EndArray();
            // Must produce the outer and the row brackets itself, also for 0 x 0 and 1 x 0, to
            // equal the nested arrays above.
            block.NumberRows(c.rows, c.cols, at);
            for (JsonWriter* j : {&one, &block}) {
                if (c.missingAllowed)
                    j->AllowMissing(false);
                j->Key("after").Value(2.5).EndObject();
            }
            EXPECT_EQ(block.str(), one.str());
            EXPECT_EQ(block.AllFinite(), one.AllFinite());
            // The 2 x 3 block with a NaN gives false, and the same shape with missing values
            // allowed gives true.
            EXPECT_EQ(block.AllFinite(), !c.nonFinite || c.missingAllowed);
            // Taken in its parts (a large block's pieces stay parts of their own).
            const std::string text = one.str();
            // Moves from block, so its str() and AllFinite() are checked before this.
            const JsonText parts = std::move(block).TakeText();
            EXPECT_EQ(parts.Joined(), text);
            // Judged by text length (over 2 MiB), not by shape; such a text must come in at least
            // three parts.
            if (text.size() > (std::size_t{2} << 20)) {
                EXPECT_GT(parts.parts.size(), 2u);
            }
        }
    }
    // The thread setting outlives the loop, so it goes back to 0 for the tests that follow.
    SetNumericThreads(0);
}

TEST(JsonWriter, TakeLeavesTheTextAsWritten)
{
    JsonWriter j;
    j.BeginObject().Key("say \"\\\n\t\x01").Value("x\"y").Key("n").Value(-3).EndObject();
    // Copied first, because Take() below consumes the writer.
    const std::string text = j.str();
    EXPECT_EQ(text, "{\"say \\\"\\\\\\n\\t\\u0001\": \"x\\\"y\", \"n\": -3}");
    EXPECT_EQ(std::move(j).Take(), text);
    EXPECT_EQ(JsonWriter::Quote("plain"), "\"plain\"");
    EXPECT_EQ(JsonWriter::Number(0.1), "0.1");
    EXPECT_EQ(JsonWriter::Number(std::numeric_limits<double>::infinity()), "null");
}
