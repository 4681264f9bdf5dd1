// Box-Cox effect sizes against a direct computation written here without
// the program's code: the log-likelihood in its textbook form on the raw
// permuted values, (lambda - 1) sum ln v - N/2 ln var(y) (the Jacobian
// written out instead of the division by the geometric mean; the two differ
// by a constant), maximised over a dense grid and a finer one around its
// best point. Then the corners, the two-sample z and Holm's adjustment
// against values worked out by hand.
#include "common/test_support.h"
#include "pls/effect_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace korvane;
using namespace korvane::test;

namespace {

double LogLikelihood(double lambda, const std::vector<double>& x)
{
    const double n = static_cast<double>(x.size());
    double sumLog = 0.0, sum = 0.0;
    std::vector<double> y;
    for (double v : x) {
        sumLog += std::log(v);
        y.push_back(lambda == 0.0 ? std::log(v) : (std::pow(v, lambda) - 1.0) / lambda);
        sum += y.back();
    }
    double var = 0.0;
    for (double t : y)
        var += (t - sum / n) * (t - sum / n);
    return (lambda - 1.0) * sumLog - n / 2.0 * std::log(var / n);
}

struct Direct {
    double lambda, shift, d, s, z;
};

Direct DirectEffect(double observed, const std::vector<double>& permuted)
{
    std::vector<double> v{observed};
    v.insert(v.end(), permuted.begin(), permuted.end());
    const double lowest = *std::min_element(v.begin(), v.end());
    const double shift = lowest <= 0.0 ? -lowest + 0.0001 : 0.0;
    for (double& x : v)
        x += shift;
    const std::vector<double> p(v.begin() + 1, v.end());
    auto bestOn = [&](double from, double to, double step) {
        double best = from, bestL = -INFINITY;
        for (double l = from; l <= to + step / 2; l += step)
            if (double ll = LogLikelihood(l, p); ll > bestL) {
                bestL = ll;
                best = l;
            }
        return best;
    };
    double lambda = bestOn(-5.0, 5.0, 1e-4);
    lambda = bestOn(std::max(-5.0, lambda - 1e-4), std::min(5.0, lambda + 1e-4), 1e-7);
    if (std::abs(lambda) < 0.001)
        lambda = 0.0;
    std::vector<double> T;
    double mean = 0.0;
    for (double x : v) {
        T.push_back(lambda == 0.0 ? std::log(x) : (std::pow(x, lambda) - 1.0) / lambda);
        mean += T.back() / static_cast<double>(v.size());
    }
    double var = 0.0;
    for (double t : T)
        var += (t - mean) * (t - mean) / static_cast<double>(v.size());
    const double d = T[0] - mean, s = std::sqrt(var);
    return {lambda, shift, d, s, d / s};
}

// r-PLS-like values: bounded above by 1, a little skewed.
const std::vector<double> kRpls = {0.61, 0.55, 0.72, 0.48, 0.66, 0.59, 0.81, 0.52, 0.63, 0.70,
                                   0.57, 0.45, 0.68, 0.62, 0.74, 0.50, 0.58, 0.65, 0.77};
// Values with a zero and a negative one, so that all are shifted.
const std::vector<double> kWithNegative = {-0.2, 0.1, 0.35, 0.0, 0.8, 1.9, 0.05, 0.4, 0.22, 3.1, 0.6};
// Piled up against 1: the best lambda lies beyond 5, so the search stops at the bound.
const std::vector<double> kNearOne = {0.999, 0.998, 0.9995, 0.97, 0.9991, 0.9997, 0.995, 0.9993, 0.9999, 0.99};

} // namespace

TEST(BoxCoxEffect, HandMadeDistributionsEqualTheDirectComputation)
{
    struct Case {
        const char* name;
        double observed;
        const std::vector<double>& permuted;
        // From an independent script (plain Python, the same textbook
        // likelihood, golden section after a grid of 0.001).
        double lambda, z;
    };
    const Case cases[] = {
        {"r-PLS-like", 0.93, kRpls, 0.6177153053524536, 2.398799563660145},
        {"shifted", 1.5, kWithNegative, 0.3349415850271, 0.9490994599850153},
        {"at the bound", 0.9999, kNearOne, 5.0, 0.537101128872572},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxCoxEffect e = BoxCoxEffectSize(c.observed, c.permuted);
        const Direct direct = DirectEffect(c.observed, c.permuted);
        EXPECT_NEAR(e.lambda, direct.lambda, 2e-6);
        EXPECT_NEAR(e.lambda, c.lambda, 2e-6);
        EXPECT_EQ(e.shift, direct.shift);
        EXPECT_NEAR(e.d, direct.d, 1e-5 * std::abs(direct.d));
        EXPECT_NEAR(e.s, direct.s, 1e-5 * direct.s);
        EXPECT_NEAR(e.z, direct.z, 1e-5 * std::abs(direct.z));
        EXPECT_NEAR(e.z, c.z, 1e-5 * std::abs(c.z));
    }
    EXPECT_DOUBLE_EQ(BoxCoxEffectSize(1.5, kWithNegative).shift, 0.2001);
}

TEST(BoxCoxEffect, ALambdaNearZeroBecomesTheLogarithm)
{
    // Logarithms symmetric about their mean: the likelihood is symmetric in
    // lambda, so its maximum is at 0 and the values are transformed by ln.
    std::vector<double> permuted;
    for (double q : {-1.5, -0.9, -0.5, -0.2, 0.0, 0.2, 0.5, 0.9, 1.5})
        permuted.push_back(std::exp(0.3 + q));
    const double observed = std::exp(2.6);
    const BoxCoxEffect e = BoxCoxEffectSize(observed, permuted);
    EXPECT_EQ(e.lambda, 0.0);
    std::vector<double> logs{std::log(observed)};
    for (double p : permuted)
        logs.push_back(std::log(p));
    double mean = 0.0, var = 0.0;
    for (double l : logs)
        mean += l / 10.0;
    for (double l : logs)
        var += (l - mean) * (l - mean) / 10.0;
    EXPECT_NEAR(e.d, logs[0] - mean, 1e-12);
    EXPECT_NEAR(e.s, std::sqrt(var), 1e-12);
    EXPECT_NEAR(e.z, (logs[0] - mean) / std::sqrt(var), 1e-12);
}

TEST(BoxCoxEffect, Corners)
{
    // All N + 1 values equal, positive or not: no spread, z = 0.
    for (double value : {0.7, 0.0, -3.0}) {
        const BoxCoxEffect e = BoxCoxEffectSize(value, std::vector<double>(20, value));
        EXPECT_EQ(e.z, 0.0) << value;
        EXPECT_EQ(e.s, 0.0) << value;
        EXPECT_EQ(e.d, 0.0) << value;
    }
    // No permuted values at all.
    EXPECT_EQ(BoxCoxEffectSize(0.7, {}).z, 0.0);
    EXPECT_EQ(BoxCoxEffectSize(0.7, {}).s, 0.0);
    // Permuted values without spread leave nothing to fit: lambda = 1, and
    // one value apart from N equal ones lies sqrt(N) standard deviations out.
    const BoxCoxEffect apart = BoxCoxEffectSize(0.9, std::vector<double>(16, 0.4));
    EXPECT_EQ(apart.lambda, 1.0);
    EXPECT_NEAR(apart.z, 4.0, 1e-12);
    EXPECT_NEAR(BoxCoxEffectSize(0.1, std::vector<double>(16, 0.4)).z, -4.0, 1e-12);
    // A value that is not finite gives no effect size.
    for (double bad : {NAN, INFINITY}) {
        EXPECT_TRUE(std::isnan(BoxCoxEffectSize(bad, kRpls).z));
        std::vector<double> permuted = kRpls;
        permuted[3] = bad;
        const BoxCoxEffect e = BoxCoxEffectSize(0.9, permuted);
        EXPECT_TRUE(std::isnan(e.z) && std::isnan(e.d) && std::isnan(e.s) && std::isnan(e.lambda));
    }
}

TEST(BoxCoxEffect, ZDoesNotDependOnTheUnitOfTheValues)
{
    // lambda is fitted to v / geometric mean, and a common factor c turns
    // T into c^lambda T + const: the same lambda and z for every c > 0.
    const std::uint64_t seed = TestSeedOr(20260101);
    SCOPED_TRACE(SeedNoteFor(seed));
    std::mt19937_64 rng(seed);
    auto uniform = [&] { return static_cast<double>(rng() >> 11) * 0x1.0p-53; };
    for (int round = 0; round < 40; ++round) {
        std::vector<double> permuted(5 + rng() % 60);
        for (double& p : permuted)
            p = 0.05 + std::pow(uniform(), 0.3 + 3 * uniform());
        const double observed = 0.05 + uniform();
        const double c = std::exp(8 * uniform() - 4);
        std::vector<double> scaled;
        for (double p : permuted)
            scaled.push_back(c * p);
        const BoxCoxEffect a = BoxCoxEffectSize(observed, permuted), b = BoxCoxEffectSize(c * observed, scaled);
        EXPECT_NEAR(a.lambda, b.lambda, 1e-5) << "round " << round;
        EXPECT_NEAR(a.z, b.z, 1e-5 * std::max(1.0, std::abs(a.z))) << "round " << round;
    }
}

TEST(TwoSampleZ, IdenticalSetsDifferByNothing)
{
    const BoxCoxEffect a = BoxCoxEffectSize(0.93, kRpls), b = BoxCoxEffectSize(0.93, kRpls);
    const TwoSampleZ t = CompareEffects(a, b);
    EXPECT_EQ(t.z, 0.0);
    EXPECT_EQ(t.p, 1.0);
}

TEST(TwoSampleZ, HandValuesAndTheCaseWithoutSpread)
{
    // |1 - (-0.2)| / sqrt(0.6^2 + 0.8^2) = 1.2; 2 (1 - Phi(1.2)) = 0.2301393404434166.
    const BoxCoxEffect a{1.0, 0.0, 1.0, 0.6, 1.0 / 0.6}, b{1.0, 0.0, -0.2, 0.8, -0.25};
    for (const TwoSampleZ& t : {CompareEffects(a, b), CompareEffects(b, a)}) {
        EXPECT_NEAR(t.z, 1.2, 1e-15);
        EXPECT_NEAR(t.p, 0.2301393404434166, 1e-15);
    }
    // It compares the transformed differences, not the two z.
    const BoxCoxEffect c{1.0, 0.0, 2.0, 2.0, 1.0}, e{1.0, 0.0, 0.5, 0.5, 1.0};
    EXPECT_NEAR(CompareEffects(c, e).z, 1.5 / std::sqrt(4.25), 1e-15);
    // Two groups whose values are all equal: no evidence of a difference.
    const BoxCoxEffect flat1 = BoxCoxEffectSize(0.5, std::vector<double>(9, 0.5)),
                       flat2 = BoxCoxEffectSize(0.8, std::vector<double>(9, 0.8));
    EXPECT_EQ(CompareEffects(flat1, flat2).z, 0.0);
    EXPECT_EQ(CompareEffects(flat1, flat2).p, 1.0);
    // A large z keeps its small p (no 1 - Phi cancellation to 0).
    const BoxCoxEffect far{1.0, 0.0, 40.0, 1.0, 40.0}, near{1.0, 0.0, 0.0, 1.0, 0.0};
    EXPECT_GT(CompareEffects(far, near).p, 0.0);
    EXPECT_LT(CompareEffects(far, near).p, 1e-100);
}

TEST(Holm, AdjustedValuesByHand)
{
    struct Case {
        std::vector<double> p, adjusted;
    };
    const Case cases[] = {
        // Sorted 0.005, 0.01, 0.03, 0.04 times 4, 3, 2, 1: 0.02, 0.03, 0.06,
        // 0.04 -> 0.06 (never below an earlier step), in the given order.
        {{0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}},
        // Capped at 1.
        {{0.1, 0.6, 0.7}, {0.3, 1.0, 1.0}},
        // Ties: both get the larger factor's value of the first.
        {{0.02, 0.02, 0.5}, {0.06, 0.06, 0.5}},
        // A missing value is left out of m.
        {{0.01, NAN, 0.04}, {0.02, NAN, 0.04}},
        {{0.3}, {0.3}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> adjusted = HolmAdjusted(c.p);
        ASSERT_EQ(adjusted.size(), c.adjusted.size());
        for (std::size_t i = 0; i < adjusted.size(); ++i) {
            if (std::isnan(c.adjusted[i]))
                EXPECT_TRUE(std::isnan(adjusted[i])) << i;
            else
                EXPECT_NEAR(adjusted[i], c.adjusted[i], 1e-15) << i;
        }
    }
}

TEST(Holm, NeverBelowTheRawValueAndInTheirOrder)
{
    const std::uint64_t seed = TestSeedOr(424242);
    SCOPED_TRACE(SeedNoteFor(seed));
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 100; ++round) {
        std::vector<double> p(1 + rng() % 12);
        for (double& x : p)
            x = static_cast<double>(rng() % 1000) / 1000.0;
        const std::vector<double> adjusted = HolmAdjusted(p);
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_GE(adjusted[i], p[i]);
            EXPECT_LE(adjusted[i], 1.0);
            EXPECT_LE(adjusted[i], std::min(1.0, static_cast<double>(p.size()) * p[i]) + 1e-15);
            for (std::size_t j = 0; j < p.size(); ++j) {
                if (p[i] < p[j]) {
                    EXPECT_LE(adjusted[i], adjusted[j]);
                }
            }
        }
    }
}
