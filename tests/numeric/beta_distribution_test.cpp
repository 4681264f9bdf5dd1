// The beta distribution function and its quantiles, and the exact binomial
// interval built on them: against values computed independently (SciPy 1.10,
// scipy.special.betainc and scipy.stats.beta.ppf, in a one-off step; SciPy is
// not a dependency), against closed forms, and as round trips.
#include "numeric/beta_distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvane;

namespace {

// Relative agreement, also for the tiny limits of a rare event.
void ExpectRelative(double actual, double expected, double tol)
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << "expected " << expected;
}

} // namespace

TEST(BetaDistribution, DistributionFunctionMatchesIndependentValues)
{
    struct Case {
        double x, a, b, expected;
    } cases[] = {
        // scipy.special.betainc(a, b, x)
        {0.5, 2, 3, 0.6875},
        {0.1, 0.5, 0.5, 0.2048327646991335},
        {0.9, 5, 1, 0.59049000000000007},
        {0.3, 10, 20, 0.36400408107194371},
        {0.001, 1, 9999, 0.99995478143545868},
        {0.999, 500, 3, 0.98551738013564216},
        {0.02, 3, 200, 0.77065317626138685},
        {0.6, 7.5, 2.25, 0.11050714474095419},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " a " << c.a << " b " << c.b);
        ExpectRelative(RegularizedIncompleteBeta(c.x, c.a, c.b), c.expected, 1e-11);
    }
    // Closed forms: I_x(1, b) = 1 - (1 - x)^b and I_x(a, 1) = x^a.
    for (double x : {1e-9, 0.01, 0.3, 0.77, 0.999999}) {
        ExpectRelative(RegularizedIncompleteBeta(x, 1.0, 37.0), -std::expm1(37.0 * std::log1p(-x)), 1e-12);
        ExpectRelative(RegularizedIncompleteBeta(x, 4.5, 1.0), std::pow(x, 4.5), 1e-12);
    }
}

TEST(BetaDistribution, QuantilesMatchIndependentValuesAndInvertTheDistribution)
{
    struct Case {
        double prob, a, b, expected;
    } cases[] = {
        // scipy.stats.beta.ppf(prob, a, b)
        {0.025, 1, 99, 0.00025570273666596153},
        {0.975, 1, 99, 0.036575744983478937},
        {0.025, 5, 96, 0.016431879182052155},
        {0.975, 6, 95, 0.11283491110546275},
        {0.025, 50, 950, 0.037372999199469237},
        {0.975, 51, 949, 0.065455410795347974},
        {0.5, 2, 3, 0.38572756813238951},
        {0.025, 999, 1, 0.99631423713426059},
        {0.975, 1, 9999, 0.0003688567934951887},
        {1e-06, 2, 2, 0.00057746143379203987},
        {0.999999, 30, 2, 0.99995360530870803},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.prob << " a " << c.a << " b " << c.b);
        ExpectRelative(BetaQuantile(c.prob, c.a, c.b), c.expected, 1e-10);
    }
    // Round trips over shapes from tiny to large and probabilities from the
    // far tails: the exact quantile lies within a few units of the last
    // place of the one found (near 1 the density may be so steep that no
    // double gives I_x = p closer).
    for (double a : {0.3, 1.0, 2.5, 40.0, 3000.0})
        for (double b : {0.7, 1.0, 9.0, 800.0})
            for (double prob : {1e-12, 1e-4, 0.025, 0.5, 0.975, 1 - 1e-9}) {
                SCOPED_TRACE(testing::Message() << "a " << a << " b " << b << " p " << prob);
                const double x = BetaQuantile(prob, a, b);
                ASSERT_TRUE(x > 0.0 && x < 1.0);
                const double step = 8.0 * std::numeric_limits<double>::epsilon() * x;
                EXPECT_LE(RegularizedIncompleteBeta(x - step, a, b), prob * (1 + 1e-11));
                EXPECT_GE(RegularizedIncompleteBeta(std::min(1.0, x + step), a, b), prob * (1 - 1e-11));
            }
}

TEST(BetaDistribution, EndsAndInvalidArguments)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(RegularizedIncompleteBeta(0.0, 2, 3), 0.0);
    EXPECT_EQ(RegularizedIncompleteBeta(-1.0, 2, 3), 0.0);
    EXPECT_EQ(RegularizedIncompleteBeta(1.0, 2, 3), 1.0);
    EXPECT_EQ(BetaQuantile(0.0, 2, 3), 0.0);
    EXPECT_EQ(BetaQuantile(1.0, 2, 3), 1.0);
    EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(0.5, 0.0, 3)));
    EXPECT_TRUE(std::isnan(RegularizedIncompleteBeta(nan, 1, 3)));
    EXPECT_TRUE(std::isnan(BetaQuantile(0.5, 2, -1)));
    EXPECT_TRUE(std::isnan(BetaQuantile(nan, 2, 1)));
}

TEST(ClopperPearsonInterval, PublishedAndIndependentLimits)
{
    // The two published examples, to their four printed decimals.
    const ProportionInterval none = ClopperPearsonInterval(0, 99);
    EXPECT_EQ(none.lower, 0.0);
    EXPECT_NEAR(none.upper, 0.0366, 0.00005);
    const ProportionInterval five = ClopperPearsonInterval(5, 100);
    EXPECT_NEAR(five.lower, 0.0164, 0.00005);
    EXPECT_NEAR(five.upper, 0.1128, 0.00005);

    struct Case {
        int successes, trials;
        double lower, upper;
    } cases[] = {
        // from scipy.stats.beta.ppf as defined in the header
        {0, 99, 0, 0.036575744983478937},
        {5, 100, 0.016431879182052155, 0.11283491110546275},
        {1, 999, 2.5342830000483428e-05, 0.0055644760407140724},
        {24, 999, 0.01545189484754541, 0.035535964443735635},
        {999, 999, 0.99631423713426059, 1},
        {500, 1000, 0.46854917297179216, 0.53145082702820789},
        {0, 9999, 0, 0.0003688567934951887},
        {3, 19, 0.033826249001764667, 0.39578455126667428},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.successes << " of " << c.trials);
        const ProportionInterval ci = ClopperPearsonInterval(c.successes, c.trials);
        ExpectRelative(ci.lower, c.lower, 1e-10);
        ExpectRelative(ci.upper, c.upper, 1e-10);
    }
    // With no success the upper limit solves (1 - u)^N = 0.025; with all, the lower one u^N = 0.025.
    for (int n : {1, 19, 99, 999, 9999}) {
        ExpectRelative(ClopperPearsonInterval(0, n).upper, -std::expm1(std::log(0.025) / n), 1e-12);
        ExpectRelative(ClopperPearsonInterval(n, n).lower, std::exp(std::log(0.025) / n), 1e-12);
    }
    const ProportionInterval bad = ClopperPearsonInterval(3, 2);
    EXPECT_TRUE(std::isnan(bad.lower) && std::isnan(bad.upper));
}
