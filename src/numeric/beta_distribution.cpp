#include "numeric/beta_distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Keeps the denominators of the Lentz iteration away from zero.
constexpr double kTiny = 1e-300;

bool ValidShape(double a, double b) { return a > 0.0 && b > 0.0 && std::isfinite(a) && std::isfinite(b); }

// ln Gamma(x) - (Stirling's approximation) for x >= 10: the asymptotic
// series sum of B_2j / (2j (2j - 1) x^(2j - 1)), whose eighth term is below
// 1e-17 there.
double StirlingCorrection(double x)
{
    static const double kCoefficients[] = {1.0 / 12,    -1.0 / 360,  1.0 / 1260,  -1.0 / 1680,
                                           1.0 / 1188,  -691.0 / 360360, 1.0 / 156, -3617.0 / 122400};
    const double x2 = x * x;
    double sum = 0.0, power = x;
    for (double c : kCoefficients) {
        sum += c / power;
        power *= x2;
    }
    return sum;
}

constexpr double kHalfLogTwoPi = 0.918938533204672741780329736406;

// ln B(a, b). Summing ln Gamma of large arguments would lose the small
// difference between them (ln Gamma(10000) is about 82,000, so its rounding
// alone is 1e-11): for large arguments the Stirling terms are combined
// analytically and only their small corrections are added, as in the
// classical algorithm of the statistical libraries. (std::lgamma writes the
// sign to a global on some platforms; this file is only used on the thread
// that runs a command.)
double LogBeta(double a, double b)
{
    const double small = std::min(a, b), large = std::max(a, b), sum = a + b;
    if (small >= 10.0) {
        const double corr = StirlingCorrection(small) + StirlingCorrection(large) - StirlingCorrection(sum);
        return -0.5 * std::log(large) + kHalfLogTwoPi + corr + (small - 0.5) * std::log(small / sum) +
               large * std::log1p(-small / sum);
    }
    if (large >= 10.0) {
        const double corr = StirlingCorrection(large) - StirlingCorrection(sum);
        return std::lgamma(small) + corr + small - small * std::log(sum) + (large - 0.5) * std::log1p(-small / sum);
    }
    return std::lgamma(a) + std::lgamma(b) - std::lgamma(sum);
}

// The continued fraction of I_x(a, b) / (x^a (1 - x)^b / (a B(a, b))),
// which converges quickly for x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double x, double a, double b)
{
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < kTiny)
        d = kTiny;
    d = 1.0 / d;
    double h = d;
    // One step of the modified Lentz method with the partial numerator aa;
    // returns the factor it applied to h.
    auto step = [&](double aa) {
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        return delta;
    };
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        step(m * (b - m) * x / ((qam + m2) * (a + m2)));                           // the even step
        const double delta = step(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))); // the odd step
        if (std::fabs(delta - 1.0) <= kEpsilon)
            break;
    }
    return h;
}

// ln of the density's kernel x^a (1 - x)^b / B(a, b), for 0 < x < 1.
double LogFront(double x, double a, double b)
{
    return a * std::log(x) + b * std::log1p(-x) - LogBeta(a, b);
}

} // namespace

double RegularizedIncompleteBeta(double x, double a, double b)
{
    if (std::isnan(x) || !ValidShape(a, b))
        return kNaN;
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    const double front = std::exp(LogFront(x, a, b));
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * BetaContinuedFraction(x, a, b) / a;
    // The symmetry I_x(a, b) = 1 - I_{1-x}(b, a) keeps the fraction on its fast side.
    return 1.0 - front * BetaContinuedFraction(1.0 - x, b, a) / b;
}

double BetaQuantile(double prob, double a, double b)
{
    if (std::isnan(prob) || !ValidShape(a, b))
        return kNaN;
    if (prob <= 0.0)
        return 0.0;
    if (prob >= 1.0)
        return 1.0;

    // The root of f(x) = I_x(a, b) - prob, which rises from -prob at 0 to
    // 1 - prob at 1, bracketed by [lo, hi] throughout.
    double lo = 0.0, hi = 1.0;
    double x = a / (a + b); // the mean
    const double logB = LogBeta(a, b);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        const double f = RegularizedIncompleteBeta(x, a, b) - prob;
        if (f == 0.0)
            return x;
        if (f < 0.0)
            lo = x;
        else
            hi = x;
        // The density at x, the derivative of f.
        const double density = std::exp((a - 1.0) * std::log(x) + (b - 1.0) * std::log1p(-x) - logB);
        double next = x - f / density;
        if (!(next > lo && next < hi) || !std::isfinite(next)) {
            // Bisect, geometrically while the bracket spans orders of
            // magnitude near 0 so that tiny quantiles are reached quickly.
            next = (lo > 0.0 && hi / lo > 16.0) ? std::sqrt(lo * hi) : 0.5 * (lo + hi);
            if (lo == 0.0 && hi < 0.25)
                next = hi / 16.0;
        }
        if (std::fabs(next - x) <= 2.0 * kEpsilon * x || hi - lo <= 2.0 * kEpsilon * hi)
            return next;
        x = next;
    }
    return x;
}

ProportionInterval ClopperPearsonInterval(int successes, int trials, double coverage)
{
    if (trials < 1 || successes < 0 || successes > trials || !(coverage > 0.0 && coverage < 1.0))
        return {kNaN, kNaN};
    const double tail = (1.0 - coverage) / 2.0;
    const double x = successes, n = trials;
    const double lower = successes == 0 ? 0.0 : BetaQuantile(tail, x, n - x + 1.0);
    const double upper = successes == trials ? 1.0 : BetaQuantile(1.0 - tail, x + 1.0, n - x);
    return {lower, upper};
}

} // namespace korvane
