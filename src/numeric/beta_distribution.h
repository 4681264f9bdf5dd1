#pragma once
// The beta distribution: its cumulative distribution function (the
// regularized incomplete beta function) and its quantiles, as the exact
// binomial confidence interval of a proportion needs them.
//
// The distribution function follows the continued fraction of the incomplete
// beta function (evaluated by the modified Lentz method), taken on the side of
// the mean where it converges fast; the quantile is found by Newton steps
// kept inside a bracket that bisection narrows whenever a step would leave
// it, so it converges for every shape and probability.

namespace korvane {

// I_x(a, b) = P(X <= x) for X ~ Beta(a, b), a > 0, b > 0: 0 for x <= 0,
// 1 for x >= 1. Not a number when a or b is not positive or any argument is
// not a number.
double RegularizedIncompleteBeta(double x, double a, double b);

// The x in [0, 1] with I_x(a, b) = prob: 0 for prob <= 0, 1 for prob >= 1.
// Not a number when a or b is not positive or any argument is not a number.
double BetaQuantile(double prob, double a, double b);

// The exact (Clopper-Pearson) two-sided interval with the given coverage
// (0.95 for 95 %) for the probability of success, from `successes`
// successes in `trials` trials: the lower limit is the (1 - coverage)/2
// quantile of Beta(successes, trials - successes + 1), 0 when there was no
// success; the upper limit the (1 + coverage)/2 quantile of
// Beta(successes + 1, trials - successes), 1 when every trial succeeded.
// Both not a number when trials < 1 or successes is outside 0..trials.
struct ProportionInterval {
    double lower, upper;
};
ProportionInterval ClopperPearsonInterval(int successes, int trials, double coverage = 0.95);

} // namespace korvane
