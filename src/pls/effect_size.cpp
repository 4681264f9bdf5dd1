#include "pls/effect_size.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace korvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double kLambdaLow = -5.0, kLambdaHigh = 5.0;
constexpr double kLambdaTolerance = 1e-6;
constexpr double kLambdaZero = 0.001;
constexpr double kShiftAbove = 0.0001;

// (x^lambda - 1) / lambda from ln x; expm1 keeps the digits that the
// subtraction would lose for small lambda, and the limit at 0 is ln x.
double BoxCox(double logValue, double lambda)
{
    return lambda == 0.0 ? logValue : std::expm1(lambda * logValue) / lambda;
}

// The sum of squared deviations from the mean, in two passes.
template <class F>
double SumOfSquares(std::size_t n, F value)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += value(i);
    const double mean = sum / static_cast<double>(n);
    double ss = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = value(i) - mean;
        ss += e * e;
    }
    return ss;
}

// -N/2 ln sum (t - mean t)^2 of the values whose logarithms, centred on their
// mean (u = v / geometric mean), are logU; -infinity where the powers
// overflow or the sum vanishes.
double ProfileLogLikelihood(const std::vector<double>& logU, double lambda)
{
    const double ss = SumOfSquares(logU.size(), [&](std::size_t i) { return BoxCox(logU[i], lambda); });
    if (!(ss > 0.0) || !std::isfinite(ss))
        return -std::numeric_limits<double>::infinity();
    return -0.5 * static_cast<double>(logU.size()) * std::log(ss);
}

// The lambda of largest likelihood on [-5, 5] by golden section: each step
// keeps the part of the interval that holds the better of its two inner
// points, so one new evaluation per step shrinks it by 0.618.
double FitLambda(const std::vector<double>& logU)
{
    const double shrink = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = kLambdaLow, b = kLambdaHigh;
    double c = b - shrink * (b - a), d = a + shrink * (b - a);
    double fc = ProfileLogLikelihood(logU, c), fd = ProfileLogLikelihood(logU, d);
    while (b - a > kLambdaTolerance) {
        if (fc >= fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - shrink * (b - a);
            fc = ProfileLogLikelihood(logU, c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + shrink * (b - a);
            fd = ProfileLogLikelihood(logU, d);
        }
    }
    const double lambda = 0.5 * (a + b);
    return std::abs(lambda) < kLambdaZero ? 0.0 : lambda;
}

} // namespace

BoxCoxEffect BoxCoxEffectSize(double observed, const std::vector<double>& permuted)
{
    std::vector<double> v;
    v.reserve(permuted.size() + 1);
    v.push_back(observed);
    v.insert(v.end(), permuted.begin(), permuted.end());
    if (!std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }))
        return {kNaN, kNaN, kNaN, kNaN, kNaN};

    const auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
    BoxCoxEffect e{1.0, 0.0, 0.0, 0.0, 0.0};
    if (*lowest <= 0.0)
        e.shift = -*lowest + kShiftAbove;
    if (*lowest == *highest)
        return e;

    std::vector<double> logV(v.size());
    std::transform(v.begin(), v.end(), logV.begin(), [&](double x) { return std::log(x + e.shift); });

    // The fit sees the permuted values only, centred on their mean logarithm.
    const std::size_t nPerms = permuted.size();
    std::vector<double> logU(logV.begin() + 1, logV.end());
    const double meanLog = nPerms == 0 ? 0.0 : std::accumulate(logU.begin(), logU.end(), 0.0) / static_cast<double>(nPerms);
    for (double& l : logU)
        l -= meanLog;
    const bool permutedVary = nPerms >= 2 && std::any_of(permuted.begin(), permuted.end(),
                                                         [&](double x) { return x != permuted.front(); });
    e.lambda = permutedVary ? FitLambda(logU) : 1.0;

    std::vector<double> T(v.size());
    std::transform(logV.begin(), logV.end(), T.begin(), [&](double l) { return BoxCox(l, e.lambda); });
    const double n = static_cast<double>(T.size());
    const double mean = std::accumulate(T.begin(), T.end(), 0.0) / n;
    e.d = T.front() - mean;
    e.s = std::sqrt(SumOfSquares(T.size(), [&](std::size_t i) { return T[i]; }) / n);
    e.z = e.s > 0.0 ? e.d / e.s : 0.0;
    return e;
}

TwoSampleZ CompareEffects(const BoxCoxEffect& a, const BoxCoxEffect& b)
{
    const double pooled = std::sqrt(a.s * a.s + b.s * b.s);
    if (pooled == 0.0)
        return {0.0, 1.0};
    const double z = std::abs(a.d - b.d) / pooled;
    // 2 (1 - Phi(z)) = erfc(z / sqrt 2), without the cancellation for large z.
    return {z, std::erfc(z / std::sqrt(2.0))};
}

std::vector<double> HolmAdjusted(const std::vector<double>& p)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i]))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(p.size(), kNaN);
    const std::size_t m = order.size();
    double running = 0.0;
    for (std::size_t k = 0; k < m; ++k) {
        running = std::max(running, std::min(1.0, static_cast<double>(m - k) * p[order[k]]));
        adjusted[order[k]] = running;
    }
    return adjusted;
}

} // namespace korvane
