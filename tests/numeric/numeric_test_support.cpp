/*
 * Builds test matrices from a seeded generator, measures matrices, lists the thread and
 * instruction-set settings to run under, and holds scalar versions of four matrix factorizations.
 * Matrices are read and written through 1-based element accessors, and the factorizations
 * overwrite the matrix they are given. Their vector arguments are 1-based too, so they need at
 * least n + 1 elements, with slot 0 unused. PlainTridiagonalize leaves its matrix, d and e in the
 * form PlainTridiagonalQL takes as input, so the two run in that order to get eigenvalues and
 * eigenvectors.
 */
#include "common/test_support.h"
#include "numeric_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvane::test {

std::uint64_t TestSeed() { return TestSeedOr(20250611u); }

std::string SeedNote() { return SeedNoteFor(TestSeed()); }

// Draws row by row from the caller's generator, so the contents depend on how many draws came
// before; reordering calls in a test changes its matrices.
std::unique_ptr<Tmatrix> RandomMatrix(std::mt19937_64& rng, int rows, int cols, const std::string& comment)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto a = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            a->Putij(i, j, u(rng));
    return a;
}

std::unique_ptr<Tmatrix> RandomSymmetric(std::mt19937_64& rng, int n, const std::string& comment)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto a = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, n, n);
    // Draws one value per pair, n(n+1)/2 in total (6 for n = 3), and writes it to both places, so
    // the symmetry is exact to the bit.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
            const double x = u(rng);
            a->Putij(i, j, x);
            a->Putij(j, i, x);
        }
    return a;
}

// Multiplies a rows x rank factor by a rank x cols factor, which bounds the rank of the exact
// product by the inner dimension. Rounding in the sums can still leave tiny nonzero singular
// values beyond it.
std::unique_ptr<Tmatrix> RandomOfRank(std::mt19937_64& rng, int rows, int cols, int rank)
{
    auto x = RandomMatrix(rng, rows, rank);
    auto y = RandomMatrix(rng, rank, cols);
    auto a = std::make_unique<Tmatrix>("low rank", Tkind::Rectangular, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            double s = 0.0;
            for (int k = 1; k <= rank; ++k)
                s += x->Getij(i, k) * y->Getij(k, j);
            a->Putij(i, j, s);
        }
    return a;
}

// Fills row by row, so {1, 2, 3, 4} as 2 x 2 puts 2 at (1, 2). The list must hold at least rows *
// cols values, because the iterator is advanced without comparing it to the end.
std::unique_ptr<Tmatrix> Literal(int rows, int cols, std::initializer_list<double> values, const std::string& comment,
                                 Tkind kind)
{
    auto a = std::make_unique<Tmatrix>(comment, kind, rows, cols);
    auto it = values.begin();
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            a->Putij(i, j, *it++);
    return a;
}

std::unique_ptr<Tmatrix> Transposed(const Tmatrix& a)
{
    // The target is created with swapped dimensions before TransposeTo fills it, and it is
    // Rectangular whatever the kind of the source.
    auto t = std::make_unique<Tmatrix>(a.comment() + "'", Tkind::Rectangular, a.nCols(), a.nRows());
    a.TransposeTo(*t);
    return t;
}

std::unique_ptr<Tmatrix> Copy(const Tmatrix& a)
{
    std::unique_ptr<Tmatrix> c;
    a.CopyTo(c);
    return c;
}

double FrobeniusNorm(const Tmatrix& a)
{
    double s = 0.0;
    for (int i = 1; i <= a.nRows(); ++i)
        for (int j = 1; j <= a.nCols(); ++j)
            s += a.Getij(i, j) * a.Getij(i, j);
    return std::sqrt(s);
}

// Looks at the leading rows x cols block, which may be smaller than the matrix; an empty block
// gives 0.
double MaxAbs(const Tmatrix& a, int rows, int cols)
{
    double m = 0.0;
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            m = std::max(m, std::fabs(a.Getij(i, j)));
    return m;
}

// Returns the largest entry of |Q'Q - I| over the leading block. A single column of length 2 has a
// dot product of 4 with itself and so reports 3.
double OrthonormalityError(const Tmatrix& q, int rows, int cols)
{
    double worst = 0.0;
    for (int a = 1; a <= cols; ++a)
        for (int b = 1; b <= cols; ++b) {
            // Summing in long double keeps the rounding of the measurement below that of the
            // columns where that type is wider than double.
            long double s = 0.0L;
            for (int k = 1; k <= rows; ++k)
                s += static_cast<long double>(q.Getij(k, a)) * q.Getij(k, b);
            worst = std::max(worst, static_cast<double>(std::fabs(s - (a == b ? 1.0L : 0.0L))));
        }
    return worst;
}

bool SameBits(const Tmatrix& a, const Tmatrix& b, int rows, int cols)
{
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            const double x = a.Getij(i, j), y = b.Getij(i, j);
            // Comparing bytes is stricter than ==: 0.0 and -0.0 differ here, while two NaNs with
            // the same bits match.
            if (std::memcmp(&x, &y, sizeof x) != 0)
                return false;
        }
    return true;
}

const std::vector<Execution>& Executions()
{
    using numeric_detail::VectorIsa;
    // Varies the thread count at the widest instruction set first, then the instruction set at two
    // threads.
    static const std::vector<Execution> all = {{1, VectorIsa::Avx512}, {2, VectorIsa::Avx512},
                                               {3, VectorIsa::Avx512}, {2, VectorIsa::Avx2},
                                               {2, VectorIsa::Baseline}};
    return all;
}

std::string Execution::Name() const
{
    // Indexed by the enumerator's value, so the order must follow VectorIsa, and a new enumerator
    // needs an entry here.
    const char* names[] = {"baseline", "avx2", "avx512"};
    return std::to_string(threads) + " threads, up to " + names[static_cast<int>(isa)];
}

// --- plain transcriptions ----------------------------------------------------------

namespace {

using Ext = long double;

// Gives the magnitude of b the sign of a; a zero a counts as positive, even -0.0.
double Sign(double a, double b) { return a >= 0.0 ? std::fabs(b) : -std::fabs(b); }

// Divides by the larger magnitude so that squaring cannot overflow early: 3 and 4 give 4 * sqrt(1
// + 0.5625) = 5. The zero test avoids 0/0 when both are zero.
double Hypot(double a, double b)
{
    const double absa = std::fabs(a), absb = std::fabs(b);
    if (absa >= absb)
        return absa == 0.0 ? 0.0 : absa * std::sqrt(1.0 + (absb / absa) * (absb / absa));
    return absb * std::sqrt(1.0 + (absa / absb) * (absa / absb));
}

// True when adding |x| leaves ref unchanged in long double, so the tolerance follows the size of
// ref. With ref = 0 it holds just for x = 0.
bool Small(double x, double ref) { return static_cast<Ext>(std::fabs(x)) + static_cast<Ext>(ref) == static_cast<Ext>(ref); }

// Accessor shorthands: the checked element accessors, 1-based.
struct M {
    // Being a reference, it lets put stay const while still writing to the caller's matrix.
    Tmatrix& t;
    double get(int i, int j) const { return t.Getij(i, j); }
    void put(int i, int j, double x) const { t.Putij(i, j, x); }
};

} // namespace

// Factors the m x n matrix as U * diag(w) * V'. On return at holds U and vt holds V itself, not
// its transpose; w is not sorted. It reduces to bidiagonal form, accumulates V and then U, and
// finally iterates the off-diagonal away.
void PlainGolubReinsch(Tmatrix& at, int m, int n, std::vector<double>& w, Tmatrix& vt)
{
    const M a{at}, v{vt};
    std::vector<double> rv1(static_cast<std::size_t>(n) + 2, 0.0);
    double g = 0.0, scale = 0.0, anorm = 0.0, s = 0.0, f = 0.0, h = 0.0;
    int l = 0;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // Stores the superdiagonal left by the previous row step, so it must run before the reset
        // below. At i = 1 it stores 0, which later stops the search for a split.
        rv1[i] = scale * g;
        g = s = scale = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k)
                scale += std::fabs(a.get(k, i));
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    a.put(k, i, a.get(k, i) / scale);
                    s += a.get(k, i) * a.get(k, i);
                }
                f = a.get(i, i);
                // Taking the sign opposite to f makes f - g an addition of magnitudes, without
                // cancellation. For the column (3, 4), scale is 7, g is -5/7 and w becomes -5.
                g = -Sign(f, std::sqrt(s));
                h = f * g - s;
                a.put(i, i, f - g);
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = i; k <= m; ++k)
                        s += a.get(k, i) * a.get(k, j);
                    f = s / h;
                    for (int k = i; k <= m; ++k)
                        a.put(k, j, a.get(k, j) + f * a.get(k, i));
                }
                // Undoes the scaling but keeps the reflection vector in the column, where the
                // accumulation of U reads it.
                for (int k = i; k <= m; ++k)
                    a.put(k, i, a.get(k, i) * scale);
            }
        }
        w[i] = scale * g;
        g = s = scale = 0.0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k)
                scale += std::fabs(a.get(i, k));
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    a.put(i, k, a.get(i, k) / scale);
                    s += a.get(i, k) * a.get(i, k);
                }
                f = a.get(i, l);
                g = -Sign(f, std::sqrt(s));
                h = f * g - s;
                a.put(i, l, f - g);
                // Slots from l on are free as scratch here, since each gets its final
                // superdiagonal value in a later pass.
                for (int k = l; k <= n; ++k)
                    rv1[k] = a.get(i, k) / h;
                for (int j = l; j <= m; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k)
                        s += a.get(j, k) * a.get(i, k);
                    for (int k = l; k <= n; ++k)
                        a.put(j, k, a.get(j, k) + s * rv1[k]);
                }
                for (int k = l; k <= n; ++k)
                    a.put(i, k, a.get(i, k) * scale);
            }
        }
        // The largest sum of a diagonal and its superdiagonal entry becomes the reference against
        // which later entries are judged negligible.
        const double candidate = std::fabs(w[i]) + std::fabs(rv1[i]);
        anorm = anorm > candidate ? anorm : candidate;
    }
    // Runs backwards so that each reflection touches just the trailing block built so far. On
    // entry to step i, g holds rv1[i + 1] from the previous step.
    for (int i = n; i >= 1; --i) {
        l = i + 1;
        if (i < n) {
            if (g != 0.0) {
                // The product a(i, l) * g stands in for h, which was not kept; dividing in two
                // steps avoids underflow in that product.
                for (int j = l; j <= n; ++j)
                    v.put(j, i, (a.get(i, j) / a.get(i, l)) / g);
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k)
                        s += a.get(i, k) * v.get(k, j);
                    for (int k = l; k <= n; ++k)
                        v.put(k, j, v.get(k, j) + s * v.get(k, i));
                }
            }
            for (int j = l; j <= n; ++j) {
                v.put(i, j, 0.0);
                v.put(j, i, 0.0);
            }
        }
        v.put(i, i, 1.0);
        g = rv1[i];
    }
    // Builds U in place. It must follow the V loop, because clearing the row to the right of the
    // diagonal destroys the vectors V is made from.
    for (int i = std::min(m, n); i >= 1; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j <= n; ++j)
            a.put(i, j, 0.0);
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                s = 0.0;
                for (int k = l; k <= m; ++k)
                    s += a.get(k, i) * a.get(k, j);
                f = (s / a.get(i, i)) * g;
                for (int k = i; k <= m; ++k)
                    a.put(k, j, a.get(k, j) + f * a.get(k, i));
            }
            for (int j = i; j <= m; ++j)
                a.put(j, i, a.get(j, i) * g);
        } else {
            for (int j = i; j <= m; ++j)
                a.put(j, i, 0.0);
        }
        // Completes the column. Continuing (3, 4): the stored vector (8, 4) divided by -5 is
        // (-1.6, -0.8), and adding 1 gives (-0.6, -0.8), which times w = -5 restores (3, 4).
        a.put(i, i, a.get(i, i) + 1.0);
    }
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool flag = true;
            int nm = 0;
            // Searches upwards for a negligible superdiagonal entry, where the problem splits.
            // Since rv1[1] is 0, the search ends at l = 1 at the latest, before w[0] could be
            // used.
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (Small(rv1[l], anorm)) {
                    flag = false;
                    break;
                }
                if (l > 1 && Small(w[nm], anorm))
                    break;
            }
            // The scan stopped on a negligible w[l - 1] instead, so rv1[l] is rotated away, with
            // the same rotations applied to columns nm and i of U.
            if (flag) {
                double c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (Small(f, anorm))
                        break;
                    g = w[i];
                    h = Hypot(f, g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    for (int r = 1; r <= m; ++r) {
                        const double y = a.get(r, nm), z = a.get(r, i);
                        a.put(r, nm, y * c + z * s);
                        a.put(r, i, z * c - y * s);
                    }
                }
            }
            double z = w[k];
            if (l == k) {
                // The block has shrunk to one value. Negating w[k] together with its column of V
                // keeps the product unchanged and makes the singular value non-negative.
                if (z < 0.0) {
                    w[k] = -z;
                    for (int r = 1; r <= n; ++r)
                        v.put(r, k, -v.get(r, k));
                }
                break;
            }
            double x = w[l];
            double y = w[k - 1];
            g = rv1[k - 1];
            h = rv1[k];
            // Computes a shift from the trailing 2 x 2 part to speed convergence. Here l < k, so
            // index k - 1 is at least 1.
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(f, g))) - h)) / x;
            double c = 1.0;
            s = 1.0;
            // Chases the bulge down from l to k: each step rotates two columns of V, then the same
            // two columns of U.
            for (int j = l; j <= k - 1; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Hypot(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                for (int r = 1; r <= n; ++r) {
                    const double xx = v.get(r, j), zz = v.get(r, i);
                    v.put(r, j, xx * c + zz * s);
                    v.put(r, i, zz * c - xx * s);
                }
                z = Hypot(f, h);
                w[j] = z;
                // With z = 0 the angle is arbitrary, so the previous c and s are kept instead of
                // dividing by zero.
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int r = 1; r <= m; ++r) {
                    const double yy = a.get(r, j), zz = a.get(r, i);
                    a.put(r, j, yy * c + zz * s);
                    a.put(r, i, zz * c - yy * s);
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
}

// LU factorization with row pivoting, L below the diagonal with its unit diagonal implied and U on
// and above it. indx[j] records the row exchanged with row j, and d is 1 or -1 by the parity of
// the exchanges. For {1, 2; 3, 4} the rows swap, giving pivots 3 and 2/3 with d = -1, hence
// determinant -2.
void PlainLUDCMP(Tmatrix& at, int n, std::vector<int>& indx, double& d)
{
    const M a{at};
    std::vector<double> vv(static_cast<std::size_t>(n) + 1);
    d = 1.0;
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j)
            big = std::max(big, std::fabs(a.get(i, j)));
        vv[i] = 1.0 / big; // the tests never pass a zero row here
    }
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double sum = a.get(i, j);
            // Each step is rounded back to double before the next, so one long double accumulator
            // for the whole sum could give different bits.
            for (int k = 1; k < i; ++k)
                sum = static_cast<double>(static_cast<Ext>(sum) - static_cast<Ext>(a.get(i, k)) * a.get(k, j));
            a.put(i, j, sum);
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double sum = a.get(i, j);
            for (int k = 1; k < j; ++k)
                sum = static_cast<double>(static_cast<Ext>(sum) - static_cast<Ext>(a.get(i, k)) * a.get(k, j));
            a.put(i, j, sum);
            // Weighs the candidate by its row's largest original entry, so a row multiplied by a
            // big constant gains no advantage. The strict comparison keeps the upper row on a tie.
            const double dum = vv[i] * std::fabs(sum);
            if (dum > big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 1; k <= n; ++k) {
                const double dum = a.get(imax, k);
                a.put(imax, k, a.get(j, k));
                a.put(j, k, dum);
            }
            d = -d;
            // Row j's old scale factor moves with it; vv[j] is not read again.
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (j != n) {
            if (a.get(j, j) == 0.0)
                a.put(j, j, 1e-20);
            const double dum = 1.0 / a.get(j, j);
            for (int i = j + 1; i <= n; ++i)
                a.put(i, j, a.get(i, j) * dum);
        }
    }
    if (a.get(n, n) == 0.0)
        a.put(n, n, 1e-20);
}

// Reduces a symmetric matrix to tridiagonal form by reflections, taking its input from the lower
// triangle. On return d holds the diagonal, e[2..n] the subdiagonal with e[1] = 0, and the matrix
// the accumulated orthogonal transformation.
void PlainTridiagonalize(Tmatrix& at, int n, std::vector<double>& d, std::vector<double>& e)
{
    const M a{at};
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        double h = 0.0, scale = 0.0;
        if (l > 1) {
            for (int k = 1; k <= l; ++k)
                scale += std::fabs(a.get(i, k));
            if (scale == 0.0) {
                e[i] = a.get(i, l);
            } else {
                for (int k = 1; k <= l; ++k) {
                    a.put(i, k, a.get(i, k) / scale);
                    h += a.get(i, k) * a.get(i, k);
                }
                double f = a.get(i, l);
                double g = -Sign(f, std::sqrt(h));
                e[i] = scale * g;
                h -= f * g;
                a.put(i, l, f - g);
                f = 0.0;
                for (int j = 1; j <= l; ++j) {
                    // Keeps the vector divided by h in the unused upper triangle, for the
                    // accumulation loop.
                    a.put(j, i, a.get(i, j) / h);
                    g = 0.0;
                    for (int k = 1; k <= j; ++k)
                        g += a.get(j, k) * a.get(i, k);
                    // Beyond the diagonal the entry is read as (k, j), because just the lower
                    // triangle is kept up to date.
                    for (int k = j + 1; k <= l; ++k)
                        g += a.get(k, j) * a.get(i, k);
                    // Slots up to l serve as scratch; each gets its final value when the outer
                    // loop reaches its row.
                    e[j] = g / h;
                    f += e[j] * a.get(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    f = a.get(i, j);
                    // e[j] must be updated before the inner loop, which uses the new e[k] for
                    // every k up to j.
                    e[j] = g = e[j] - hh * f;
                    for (int k = 1; k <= j; ++k)
                        a.put(j, k, a.get(j, k) - (f * e[k] + g * a.get(i, k)));
                }
            }
        } else {
            e[i] = a.get(i, l);
        }
        // Holds h for now: a nonzero value tells the second loop that row i had a reflection.
        d[i] = h;
    }
    d[1] = 0.0;
    e[1] = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int l = i - 1;
        if (d[i] != 0.0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0.0;
                for (int k = 1; k <= l; ++k)
                    g += a.get(i, k) * a.get(k, j);
                for (int k = 1; k <= l; ++k)
                    a.put(k, j, a.get(k, j) - g * a.get(k, i));
            }
        }
        // Takes the diagonal before the row and column are reset to the identity, which the next
        // pass needs as its starting block.
        d[i] = a.get(i, i);
        a.put(i, i, 1.0);
        for (int j = 1; j <= l; ++j) {
            a.put(j, i, 0.0);
            a.put(i, j, 0.0);
        }
    }
}

// Turns d into the eigenvalues, unsorted, and destroys e. The columns of zt are rotated along:
// starting from PlainTridiagonalize's matrix they become eigenvectors of the original matrix,
// starting from the identity those of the tridiagonal one. On false, all three are left partly
// processed.
bool PlainTridiagonalQL(std::vector<double>& d, std::vector<double>& e, int n, Tmatrix& zt)
{
    const M z{zt};
    // Shifts e down so that e[i] couples d[i] and d[i + 1].
    for (int i = 2; i <= n; ++i)
        e[i - 1] = e[i];
    e[n] = 0.0;
    for (int l = 1; l <= n; ++l) {
        int iter = 0;
        int m = 0;
        do {
            // If no negligible entry is found, m ends at n; m == l means d[l] has converged.
            for (m = l; m <= n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (Small(e[m], dd))
                    break;
            }
            if (m != l) {
                // Allows 30 sweeps per eigenvalue and gives up when a 31st is needed.
                if (iter++ == 30)
                    return false;
                // e[l] cannot be zero here, since the scan would have stopped at l. For d = (2, 2)
                // and e = 1 the shifted g is 1, and one sweep yields eigenvalues 1 and 3.
                double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
                double r = std::sqrt(g * g + 1.0);
                g = d[m] - d[l] + e[l] / (g + Sign(g, r));
                double s = 1.0, c = 1.0, p = 0.0;
                for (int i = m - 1; i >= l; --i) {
                    const double f = s * e[i];
                    const double b = c * e[i];
                    // Dividing by the larger of the two keeps the ratio at most 1 in magnitude, so
                    // its square cannot overflow.
                    if (std::fabs(f) >= std::fabs(g)) {
                        c = g / f;
                        r = std::sqrt(c * c + 1.0);
                        e[i + 1] = f * r;
                        s = 1.0 / r;
                        c *= s;
                    } else {
                        s = f / g;
                        r = std::sqrt(s * s + 1.0);
                        e[i + 1] = g * r;
                        c = 1.0 / r;
                        s *= c;
                    }
                    g = d[i + 1] - p;
                    r = (d[i] - g) * s + 2.0 * c * b;
                    p = s * r;
                    d[i + 1] = g + p;
                    g = c * r - b;
                    for (int k = 1; k <= n; ++k) {
                        const double t = z.get(k, i + 1);
                        z.put(k, i + 1, s * z.get(k, i) + c * t);
                        z.put(k, i, c * z.get(k, i) - s * t);
                    }
                }
                d[l] = d[l] - p;
                e[l] = g;
                e[m] = 0.0;
            }
        } while (m != l);
    }
    return true;
}

} // namespace korvane::test
