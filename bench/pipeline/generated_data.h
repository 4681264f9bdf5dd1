#pragma once
// Generated 2-D landmark data for the pipeline benchmark: outlines of n
// semilandmarks on N specimens, with three variables that covary with the
// shape, written as a zel landmark file and a QMT variables file.
//
// The values depend on nothing but (N, n): the random numbers come from
// SplitMix64 (integer arithmetic), the outline from the rational
// parametrisation of the circle, and every value from +, -, *, / on doubles
// (no library functions, no fused multiply-add), so every compiler and
// standard library writes the same files.

#include <cstdint>
#include <string>

namespace korvane::bench {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 random bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // The sum of four uniforms, centred and scaled to unit variance: close
    // enough to a normal deviate for test data.
    double Deviate()
    {
        const double s = Uniform() + Uniform() + Uniform() + Uniform();
        return (s - 2.0) * 1.7320508075688772;
    }

private:
    std::uint64_t state_;
};

struct GeneratedFiles {
    std::string landmarks; // .zel
    std::string variables; // .qmt
};

// Writes <dir>/outline-<N>x<n>.zel and <dir>/outline-<N>x<n>-vars.qmt unless
// both exist already; returns their names.
GeneratedFiles WriteGeneratedData(const std::string& dir, int nSpecimens, int nLandmarks);

} // namespace korvane::bench
