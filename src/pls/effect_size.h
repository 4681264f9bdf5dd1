#pragma once
// Effect sizes of a permutation test as standard deviates of a Box-Cox
// transformed permutation distribution, and the two-sample test that
// compares two such effects (Adams & Collyer 2016, Evolution 70:2623,
// in the form geomorph's compare.pls computes), so that the numbers can be
// set beside published ones. Holm's step-down adjustment goes with the
// pairwise tests.
//
// The distribution of a statistic such as the r-PLS under permutation is
// skewed and bounded; transforming it towards a normal one before taking a
// standard deviate makes deviates of different samples comparable. The
// transformation is fitted to the permuted values alone, so that the
// observed value cannot pull the fit towards itself.

#include <vector>

namespace korvane {

// The Box-Cox effect size of an observed value v0 against permuted values
// v1 ... vN:
//  - when any of the N + 1 values is <= 0, every value is shifted by
//    -min + 0.0001 (shift; 0 otherwise);
//  - lambda maximises the profile log-likelihood of the N permuted values,
//    -N/2 ln sum (t_i - mean t)^2 with t_i = (u_i^lambda - 1)/lambda
//    (ln u_i at lambda = 0) and u = v / the geometric mean of the permuted
//    values (which takes the Jacobian into the sum), searched on [-5, 5]
//    by golden section to an interval of 1e-6; |lambda| < 0.001 becomes 0;
//    when the permuted values do not vary (N < 2 included) the likelihood is
//    flat and lambda = 1, the transformation that changes nothing but the
//    origin;
//  - all N + 1 values are transformed, T_i = (v_i^lambda - 1)/lambda (ln v_i
//    at lambda = 0; not divided by the geometric mean), d = T_0 - mean T,
//    s = the standard deviation of T with divisor N + 1, and z = d / s.
// When all N + 1 values are equal (or the transformation leaves no spread),
// s = 0 and z = 0. A value that is not finite makes lambda, d, s and z not
// numbers.
struct BoxCoxEffect {
    double lambda;
    double shift; // added to every value before the fit (0 when all were > 0)
    double d;     // T_0 - mean T
    double s;     // standard deviation of T, divisor N + 1
    double z;     // d / s
};
BoxCoxEffect BoxCoxEffectSize(double observed, const std::vector<double>& permuted);

// The two-sample test of two effects a and b: z = |d_a - d_b| /
// sqrt(s_a^2 + s_b^2), two-sided p = 2 (1 - Phi(z)). Two effects without
// spread (s_a = s_b = 0) give z = 0, p = 1.
struct TwoSampleZ {
    double z;
    double p;
};
TwoSampleZ CompareEffects(const BoxCoxEffect& a, const BoxCoxEffect& b);

// Holm's step-down adjustment of m p-values, returned in their given
// order: the i-th smallest becomes max over j <= i of min(1, (m - j + 1)
// p_(j)). Values that are not numbers stay so and are not counted in m.
std::vector<double> HolmAdjusted(const std::vector<double>& p);

} // namespace korvane
