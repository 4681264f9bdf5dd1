// The program's linear congruential generator: its recurrence, its scale and
// its state.
#include "pls/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace korvane;

TEST(RandomGenerator, FollowsTheRecurrenceModuloTwoToTheThirtyTwo)
{
    RandomGenerator g; // seeded 0, as at program start
    EXPECT_EQ(g.seed(), 0u);
    EXPECT_EQ(g.Next(), 1.0 / 4294967296.0); // 0 * a + 1
    EXPECT_EQ(g.seed(), 1u);
    // The state was 1, so the next is 1 * 134775813 + 1.
    EXPECT_EQ(g.Next(), 134775814.0 / 4294967296.0);
    std::uint64_t s = 134775814u;
    for (int i = 0; i < 1000; ++i) {
        // With s below 2^32 and the factor below 2^28, the product stays below 2^60 and cannot
        // overflow 64 bits.
        s = (s * 134775813u + 1u) % 4294967296u;
        const double x = g.Next();
        ASSERT_EQ(g.seed(), s);
        ASSERT_EQ(x, static_cast<double>(s) / 4294967296.0);
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
}

TEST(RandomGenerator, ASeedSetLaterRestartsTheSequenceFromThere)
{
    RandomGenerator a(0xFFFFFFFFu);
    // The seed is -1 modulo 2^32, so the next state is 1 - 134775813, which wraps to 4160191484.
    EXPECT_EQ(a.Next(), static_cast<double>(static_cast<std::uint32_t>(0xFFFFFFFFu * 134775813u + 1u)) / 4294967296.0);
    RandomGenerator b;
    b.Next();
    b.Next();
    // seed() returns the whole state, so restoring it replays the third draw.
    const std::uint32_t saved = b.seed();
    const double third = b.Next();
    b.setSeed(saved);
    EXPECT_EQ(b.Next(), third);
}
