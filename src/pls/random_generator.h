#pragma once
// The program's one source of random numbers: a 32-bit linear congruential
// generator, seed := seed * 134775813 + 1 (mod 2^32), each number being the new
// seed times 2^-32, so that it lies in [0, 1).
//
// The generator is an object the caller owns. The analysis session keeps one
// for the whole run, seeded 0 at start and never reseeded by the analysis:
// the first permutation test after start always draws the same sequence, and
// a second test continues it. The period is 2^32, so any 2^32 consecutive
// numbers are distinct.

#include <cstdint>

namespace korvane {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 0) : seed_(seed) {}

    // Advances the seed and returns it scaled into [0, 1).
    double Next()
    {
        seed_ = seed_ * kMultiplier + 1u; // unsigned arithmetic wraps modulo 2^32
        return static_cast<double>(seed_) * kScale;
    }

    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t seed) { seed_ = seed; }

    static constexpr std::uint32_t kMultiplier = 134775813u;
    static constexpr double kScale = 1.0 / 4294967296.0; // 2^-32

private:
    std::uint32_t seed_;
};

} // namespace korvane
