// Singular value decomposition, heap sort and symmetric eigen decomposition:
// their conventions (ordering, signs, naming of reordered results, failure),
// machine-precision round trips on seeded random matrices, and bit-for-bit
// agreement with the plain textbook transcriptions of the algorithms.
#include "model/ezel_exception.h"
#include "numeric/decompositions.h"
#include "numeric/internal.h"
#include "numeric_test_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// The spacing of doubles at 1, 2^-52. The bounds below scale it by the matrix size and, for
// results that carry the size of the input, by the norm.
constexpr double kEps = std::numeric_limits<double>::epsilon();

// Owns the three factors of A = U diag(w) V'. For an m x n matrix u is m x n, while w and v have
// the order n, also when m < n.
struct SvdResult {
    std::unique_ptr<Tmatrix> u, v;
    std::unique_ptr<TVect> w;
};

// SVD turns its first argument into U and may even replace the matrix behind the pointer, so it
// works on a copy and the caller's matrix stays available for the comparison. The empty w and v
// make SVD create them.
SvdResult Decompose(const Tmatrix& a)
{
    SvdResult r;
    r.u = Copy(a);
    SVD(r.u, a.nRows(), a.nCols(), r.w, r.v);
    return r;
}

// max |A - U diag(w) V'| over all elements.
double ReconstructionError(const Tmatrix& a, const SvdResult& r)
{
    double worst = 0.0;
    for (int i = 1; i <= a.nRows(); ++i)
        for (int j = 1; j <= a.nCols(); ++j) {
            // Summing in long double keeps the rounding of the check itself out of the measured
            // error wherever that type is wider than double.
            long double s = 0.0L;
            for (int k = 1; k <= a.nCols(); ++k)
                s += static_cast<long double>(r.u->Getij(i, k)) * r.w->geti(k) * r.v->Getij(j, k);
            worst = std::max(worst, static_cast<double>(std::fabs(s - a.Getij(i, j))));
        }
    return worst;
}

// TVect elements are counted from 1 and the vector returned here from 0: geti(i) is found at index
// i - 1.
std::vector<double> Values(const TVect& v)
{
    return std::vector<double>(v.data(), v.data() + v.n());
}

std::vector<int> Values(const TiVect& v) { return std::vector<int>(v.data(), v.data() + v.n()); }

} // namespace

// --- SVD conventions ---------------------------------------------------------------

TEST(SVD, ReorderedValuesComeInNewlyNamedMatricesWithColumnsExchanged)
{
    // The zero stands before the 3 on the diagonal, so the descending order can only be reached by
    // exchanging columns, which is the case that creates new matrices.
    auto a = Literal(2, 2, {0, 0, 0, 3}, "caller");
    // Only the address is kept for the comparison. The matrix behind it may be gone once SVD has
    // put another one in its place, so it must not be read through this pointer.
    const Tmatrix* passed = a.get();
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    SVD(a, 2, 2, w, v);
    EXPECT_NE(a.get(), passed);
    EXPECT_EQ(a->comment(), "Left - sorted");
    EXPECT_EQ(v->comment(), "Right - sorted");
    EXPECT_EQ(a->nRows(), 2);
    EXPECT_EQ(a->nCols(), 2);
    EXPECT_EQ(v->nRows(), 2);
    EXPECT_EQ(Values(*w), (std::vector<double>{3.0, 0.0}));
    // The first pair of singular vectors now belongs to the 3 in row 2, column 2.
    EXPECT_EQ(a->Getij(1, 1), 0.0);
    // A pair of singular vectors may change sign together without changing the product U diag(w)
    // V', so each is checked in size only; the product of the two signs below is what is fixed,
    // here +1 for the positive 3.
    EXPECT_EQ(std::fabs(a->Getij(2, 1)), 1.0);
    EXPECT_EQ(v->Getij(1, 1), 0.0);
    EXPECT_EQ(std::fabs(v->Getij(2, 1)), 1.0);
    EXPECT_EQ(a->Getij(2, 1) * v->Getij(2, 1), 1.0);
}

TEST(SVD, OrderedValuesKeepTheMatricesPassedIn)
{
    // The values 3 and 1 are in order already, so no column moves and the caller's matrix, with
    // its comment, must come back as the result.
    auto a = Literal(2, 2, {3, 0, 0, 1}, "caller");
    const Tmatrix* passed = a.get();
    {
        std::unique_ptr<TVect> w;
        std::unique_ptr<Tmatrix> v;
        SVD(a, 2, 2, w, v);
        EXPECT_EQ(a.get(), passed);
        EXPECT_EQ(a->comment(), "caller");
        EXPECT_EQ(v->comment(), "Right");
        EXPECT_EQ(v->kind(), Tkind::Rectangular);
        EXPECT_EQ(Values(*w), (std::vector<double>{3.0, 1.0}));
    }
    // Supplied results are used as they are.
    auto b = Literal(2, 2, {3, 0, 0, 1}, "caller");
    auto w = std::make_unique<TVect>(2);
    const TVect* wPassed = w.get();
    std::unique_ptr<Tmatrix> v = std::make_unique<Tmatrix>("mine", Tkind::Rectangular, 2, 2);
    const Tmatrix* vPassed = v.get();
    SVD(b, 2, 2, w, v);
    EXPECT_EQ(w.get(), wPassed);
    EXPECT_EQ(v.get(), vPassed);
    EXPECT_EQ(v->comment(), "mine");
}

TEST(SVD, NegativeDiagonalElementGivesPositiveValueAndOppositeVectors)
{
    // For a diagonal matrix every pair of singular vectors is +-e_k; their
    // product u_k * v_k carries the sign of the element.
    auto a = Literal(3, 3, {2, 0, 0, 0, -5, 0, 0, 0, 1});
    const auto r = Decompose(*a);
    // The element -5 gives the value 5, which then moves to the front of 2 and 1.
    EXPECT_EQ(Values(*r.w), (std::vector<double>{5.0, 2.0, 1.0}));
    // For column c of the ordered result, row[c - 1] is the row of its only non-zero element and
    // sign[c - 1] the sign of the matrix element it came from: column 1 belongs to the -5 in row
    // 2, so its product is -1.
    const int row[3] = {2, 1, 3};
    const double sign[3] = {-1.0, 1.0, 1.0};
    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(std::fabs(r.u->Getij(row[c - 1], c)), 1.0);
        EXPECT_EQ(std::fabs(r.v->Getij(row[c - 1], c)), 1.0);
        EXPECT_EQ(r.u->Getij(row[c - 1], c) * r.v->Getij(row[c - 1], c), sign[c - 1]);
    }
    // Exactly zero, not merely small: the vectors hold only 0 and +-1 and the values are small
    // integers, so no step of the sum rounds.
    EXPECT_EQ(ReconstructionError(*a, r), 0.0);
}

TEST(SVD, WideMatrixIsDecomposedWithoutAddedRows)
{
    auto a = Literal(2, 3, {1, 2, 3, 4, 5, 6});
    const auto r = Decompose(*a);
    // U keeps the two rows of the input and gets a column for each of the three values.
    EXPECT_EQ(r.u->nRows(), 2);
    EXPECT_EQ(r.u->nCols(), 3);
    EXPECT_EQ(r.w->n(), 3);
    // A matrix with two rows has rank 2 at most, so the third value must vanish. Its left column
    // carries no meaning, which is why the check of U further down stops at two columns.
    EXPECT_EQ(r.w->geti(3), 0.0);
    EXPECT_GT(r.w->geti(2), 0.0);
    EXPECT_LE(ReconstructionError(*a, r), 10 * kEps * FrobeniusNorm(*a));
    EXPECT_LE(OrthonormalityError(*r.v, 3, 3), 10 * kEps);
    EXPECT_LE(OrthonormalityError(*r.u, 2, 2), 10 * kEps);
}

TEST(SVD, NeverFailsEvenOnNotANumber)
{
    auto a = Literal(3, 3, {1, 2, 3, 4, std::nan(""), 6, 7, 8, 9});
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    // Nothing is said about the values computed here, only that the call returns. TridiagonalQL
    // differs: a NaN on its diagonal makes it raise an exception.
    EXPECT_NO_THROW(SVD(a, 3, 3, w, v));
    auto inf = Literal(2, 2, {1, std::numeric_limits<double>::infinity(), 0, 1});
    // The results of the first call have the order 3. Left in place they would count as supplied
    // results for the 2 x 2 matrix and be used as they are.
    w.reset();
    v.reset();
    EXPECT_NO_THROW(SVD(inf, 2, 2, w, v));
}

TEST(SVD, TooSmallArgumentsRaiseTheIndexError)
{
    auto a = std::make_unique<Tmatrix>("small", Tkind::Rectangular, 2, 2);
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    try {
        // The call claims three rows for a matrix that has two. The expected text pins both the
        // routine that notices it, Getij, and the first element touched outside the matrix, row 3
        // and column 2.
        SVD(a, 3, 2, w, v);
        FAIL() << "no exception";
    } catch (const EzelException& e) {
        EXPECT_EQ(std::string(e.what()), "subscript out of bounds in\nTMatrix.Getij: 3 2. comment = small");
    }
}

// --- SVD on random matrices --------------------------------------------------------

struct Shape {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    int m, n;
    int rank;          // 0: full random
    int zeroColumns;   // columns 2, 4, ... set to exactly zero
};

// The fixture holds no state; what varies comes in through the Shape parameter, and each test
// seeds a generator of its own.
class SVDRandom : public ::testing::TestWithParam<Shape> {};

TEST_P(SVDRandom, ReconstructsWithOrthonormalVectorsAndOrderedValues)
{
    SCOPED_TRACE(SeedNote());
    const Shape s = GetParam();
    // The offset gives every shape listed below its own random stream, 35009 for 35 x 9 and 9035
    // for 9 x 35. A shape therefore sees the same matrices whether it runs alone or with the
    // others.
    std::mt19937_64 rng(TestSeed() + static_cast<std::uint64_t>(s.m * 1000 + s.n));
    for (int trial = 0; trial < 3; ++trial) {
        auto a = s.rank ? RandomOfRank(rng, s.m, s.n, s.rank) : RandomMatrix(rng, s.m, s.n);
        for (int c = 2, z = 0; c <= s.n && z < s.zeroColumns; c += 2, ++z)
            for (int i = 1; i <= s.m; ++i)
                a->Putij(i, c, 0.0);
        const auto r = Decompose(*a);
        const double size = std::max(s.m, s.n);
        // Taken after the columns have been cleared, so that the bounds fit the matrix that was
        // really decomposed.
        const double norm = FrobeniusNorm(*a);
        EXPECT_LE(ReconstructionError(*a, r), 8 * size * kEps * norm);
        EXPECT_LE(OrthonormalityError(*r.v, s.n, s.n), 8 * size * kEps);
        // The left vectors of the leading values are orthonormal. With m < n
        // the algorithm works on n columns of m rows, so the columns that go
        // with (numerically) zero values are mixtures of no significance; only
        // the columns of the non-zero values are checked there.
        const int rank = std::min({s.rank ? s.rank : s.n, s.m, s.n - s.zeroColumns});
        // Examples: 9 x 35 of full rank gives 9 columns to check and 8 x 20 of rank 3 gives 3. For
        // 20 x 15 of rank 4 all 15 are checked, because with m >= n the columns of the zero values
        // must be orthonormal too.
        const int leftColumns = s.m < s.n ? rank : std::min(s.m, s.n);
        EXPECT_LE(OrthonormalityError(*r.u, s.m, leftColumns), 8 * size * kEps);
        for (int k = 1; k <= s.n; ++k) {
            EXPECT_GE(r.w->geti(k), 0.0) << k;
            if (k > 1) {
                EXPECT_LE(r.w->geti(k), r.w->geti(k - 1)) << k;
            }
        }
        // Rounding leaves the values beyond the rank small but seldom exactly zero, so they are
        // bounded relative to the norm. For 14 x 9 with three cleared columns the rank is 6 and
        // the values 7 to 9 are tested.
        for (int k = rank + 1; k <= s.n; ++k)
            EXPECT_LE(r.w->geti(k), 8 * size * kEps * norm) << k;
    }
}

// The shapes lie on both sides of m = n, with and without loss of rank, down to a single element.
// The function at the end turns each shape's name into the name of its test.
INSTANTIATE_TEST_SUITE_P(Shapes, SVDRandom,
                         ::testing::Values(Shape{"one", 1, 1, 0, 0}, Shape{"square", 7, 7, 0, 0},
                                           Shape{"squareLarger", 40, 40, 0, 0}, Shape{"tall", 35, 9, 0, 0},
                                           Shape{"wide", 9, 35, 0, 0}, Shape{"wideByOne", 5, 6, 0, 0},
                                           Shape{"rankDeficient", 20, 15, 4, 0}, Shape{"rankOne", 12, 12, 1, 0},
                                           Shape{"wideRankDeficient", 8, 20, 3, 0},
                                           Shape{"zeroColumns", 14, 9, 0, 3}),
                         [](const ::testing::TestParamInfo<Shape>& p) { return std::string(p.param.name); });

// The plain transcription runs once per shape and serves as the reference. SVD must then give the
// same doubles for every combination of thread count and vector instruction set, so work may be
// divided differently but no sum may be formed in another order.
TEST(SVD, IsBitIdenticalToThePlainTranscription)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    // Up to several blocks of rows of the rotated vectors.
    const int shapes[][2] = {{1, 1}, {2, 2}, {5, 5}, {13, 13}, {23, 11}, {11, 23}, {4, 9}, {30, 30}, {150, 40}, {90, 70}};
    for (const auto& shape : shapes) {
        const int m = shape[0], n = shape[1];
        auto a = RandomMatrix(rng, m, n);
        auto plainA = Copy(*a);
        Tmatrix plainV("V", Tkind::Rectangular, n, n);
        // One element longer than n because the transcription counts from 1; element 0 is not
        // read.
        std::vector<double> plainW(static_cast<std::size_t>(n) + 1);
        PlainGolubReinsch(*plainA, m, n, plainW, plainV);
        // The ordering step, with the heap sort under test elsewhere.
        TVect sorted(n);
        // Starts as 1..n and is carried along by the sort, so that afterwards idx(k) names the
        // unsorted column that belongs in place k.
        TiVect idx(n);
        for (int k = 1; k <= n; ++k) {
            sorted.Puti(k, plainW[static_cast<std::size_t>(k)]);
            idx.Puti(k, k);
        }
        SortDescending(sorted, idx, n);

        // The thread count and the instruction set are held by objects that live for one pass of
        // this loop, so the reference above is computed outside their reach.
        for (const Execution& execution : Executions()) {
            SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n) + ", " + execution.Name());
            ThreadsScope threads(execution.threads);
            VectorIsaScope isa(execution.isa);
            const auto r = Decompose(*a);
            for (int k = 1; k <= n; ++k) {
                // The reference keeps its columns where they arose and only the values were
                // sorted, hence column k of the result is compared with column from of the
                // reference.
                const int from = idx.geti(k);
                EXPECT_EQ(r.w->geti(k), sorted.geti(k)) << k;
                // ASSERT rather than EXPECT for the elements: one mismatch usually means many, and
                // U alone has 6000 elements at 150 x 40.
                for (int i = 1; i <= m; ++i)
                    ASSERT_EQ(r.u->Getij(i, k), plainA->Getij(i, from)) << i << "," << k;
                for (int i = 1; i <= n; ++i)
                    ASSERT_EQ(r.v->Getij(i, k), plainV.Getij(i, from)) << i << "," << k;
            }
        }
    }
}

// --- heap sort ---------------------------------------------------------------------

struct SortCase {
    std::vector<double> x;
    std::vector<double> sorted;
    // The expected positions, counted from 1, that the sorted values had in x.
    std::vector<int> idx;
};

// The heap order is part of the contract, because the columns of a decomposition follow it. Three
// equal values give 2, 3, 1 and not 1, 2, 3: the root, 1, goes to the last place, then 3 takes
// over as root and goes to the second, and 2 is left for the first. A stable sort would fail here.
TEST(SortDescending, FollowsTheHeapOrderAlsoForEqualValues)
{
    // Ties: traced by hand through the min-heap (build from n div 2 + 1 down,
    // right child only when strictly smaller, sift only while strictly greater).
    const SortCase cases[] = {
        {{1, 3, 2}, {3, 2, 1}, {2, 3, 1}},
        {{2, 2, 2}, {2, 2, 2}, {2, 3, 1}},
        {{1, 2, 2}, {2, 2, 1}, {2, 3, 1}},
        {{7, 7, 7, 7}, {7, 7, 7, 7}, {2, 3, 4, 1}},
        {{5, 4}, {5, 4}, {1, 2}},
        {{4, 5}, {5, 4}, {2, 1}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.x.size());
        TVect x(n);
        TiVect idx(n);
        for (int i = 1; i <= n; ++i) {
            x.Puti(i, c.x[static_cast<std::size_t>(i - 1)]);
            idx.Puti(i, i);
        }
        SortDescending(x, idx, n);
        EXPECT_EQ(Values(x), c.sorted);
        EXPECT_EQ(Values(idx), c.idx);
    }
}

TEST(SortDescending, CarriesThePermutationOfRandomValuesWithManyTies)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    // Only five different values, so from n = 8 on ties are certain.
    std::uniform_int_distribution<int> small(0, 4);
    for (int n : {2, 3, 8, 31, 100}) {
        TVect x(n);
        TiVect idx(n);
        std::vector<double> original(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            original[static_cast<std::size_t>(i - 1)] = small(rng);
            x.Puti(i, original[static_cast<std::size_t>(i - 1)]);
            idx.Puti(i, i);
        }
        SortDescending(x, idx, n);
        std::vector<int> perm = Values(idx);
        for (int i = 1; i <= n; ++i) {
            // Each value must still be the one found at its recorded place in the input.
            EXPECT_EQ(x.geti(i), original[static_cast<std::size_t>(idx.geti(i) - 1)]);
            if (i > 1) {
                EXPECT_GE(x.geti(i - 1), x.geti(i));
            }
        }
        // The comparison with 1..n shows that no index was lost or doubled. The check above would
        // miss that, since two equal values could both point to the same place.
        std::sort(perm.begin(), perm.end());
        std::vector<int> identity(static_cast<std::size_t>(n));
        std::iota(identity.begin(), identity.end(), 1);
        EXPECT_EQ(perm, identity);
    }
}

TEST(SortDescending, ShortInputsAndTheTailBeyondNAreLeftAlone)
{
    TVect x(4);
    TiVect idx(4);
    for (int i = 1; i <= 4; ++i) {
        // Ascending input is the reverse of the wanted order, so any unwanted sorting would show.
        x.Puti(i, i);
        idx.Puti(i, i);
    }
    SortDescending(x, idx, 1);
    SortDescending(x, idx, 0);
    EXPECT_EQ(Values(x), (std::vector<double>{1, 2, 3, 4}));
    // Only the first three take part: the 4 stays last although it is the largest.
    SortDescending(x, idx, 3);
    EXPECT_EQ(Values(x), (std::vector<double>{3, 2, 1, 4}));
    EXPECT_EQ(Values(idx), (std::vector<int>{3, 2, 1, 4}));
}

// --- symmetric eigen decomposition -------------------------------------------------

namespace {

// Eigenpairs in descending order of the values.
struct Eigen {
    std::unique_ptr<Tmatrix> vectors; // column j belongs to values[j]
    std::unique_ptr<TVect> values;
};

// Tridiagonalize, TridiagonalQL, then SortDescending with the columns
// following their values.
Eigen SymmetricEigen(const Tmatrix& s)
{
    const int n = s.nRows();
    // The reduction overwrites its matrix, so it gets a copy and the caller can still test the
    // pairs against s.
    auto work = Copy(s);
    Eigen r;
    r.values = std::make_unique<TVect>(n);
    TVect e(n);
    // The order of the two calls matters: the first leaves the transformation in work and the
    // tridiagonal form in the values and e, and the second needs all three to turn work into the
    // eigenvectors.
    Tridiagonalize(*work, n, *r.values, e);
    TridiagonalQL(*r.values, e, n, *work);
    TiVect idx(n);
    for (int i = 1; i <= n; ++i)
        idx.Puti(i, i);
    SortDescending(*r.values, idx, n);
    r.vectors = std::make_unique<Tmatrix>("vectors", Tkind::Rectangular, n, n);
    // The sort has moved the values only. Column j is fetched from column idx(j) of work, into a
    // second matrix because copying in place would overwrite columns still needed.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            r.vectors->Putij(i, j, work->Getij(i, idx.geti(j)));
    return r;
}

// X X' for a random n x rank X, exactly symmetric.
std::unique_ptr<Tmatrix> RandomGram(std::mt19937_64& rng, int n, int rank)
{
    auto x = RandomMatrix(rng, n, rank);
    auto p = std::make_unique<Tmatrix>("XX'", Tkind::Rectangular, n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
            // Each sum is formed once and stored in both triangles, which makes the symmetry exact
            // and not just good to rounding.
            double t = 0.0;
            for (int k = 1; k <= rank; ++k)
                t += x->Getij(i, k) * x->Getij(j, k);
            p->Putij(i, j, t);
            p->Putij(j, i, t);
        }
    return p;
}

} // namespace

TEST(SymmetricEigen, TwoByTwoExample)
{
    // The eigenvalues of this matrix are 2 + 1 and 2 - 1.
    auto s = Literal(2, 2, {2, 1, 1, 2});
    const auto r = SymmetricEigen(*s);
    EXPECT_THAT(r.values->geti(1), NearRel(3.0, 4 * kEps));
    EXPECT_THAT(r.values->geti(2), NearRel(1.0, 4 * kEps));
    const double h = 1.0 / std::sqrt(2.0);
    // (1, 1)/sqrt2 and (1, -1)/sqrt2, each up to sign.
    EXPECT_THAT(std::fabs(r.vectors->Getij(1, 1)), NearRel(h, 4 * kEps));
    // The product of the two components does not depend on the sign of the vector: (1, 1)/sqrt2
    // and its negative both give 0.5.
    EXPECT_THAT(r.vectors->Getij(1, 1) * r.vectors->Getij(2, 1), NearRel(0.5, 4 * kEps));
    EXPECT_THAT(std::fabs(r.vectors->Getij(1, 2)), NearRel(h, 4 * kEps));
    EXPECT_THAT(r.vectors->Getij(1, 2) * r.vectors->Getij(2, 2), NearRel(-0.5, 4 * kEps));
}

TEST(SymmetricEigen, DiagonalMatrixIsLeftAsItIs)
{
    // The values are deliberately out of order: without SortDescending they must stay in their
    // places, and with nothing to rotate the vectors are exactly the identity.
    auto s = Literal(3, 3, {4, 0, 0, 0, -1, 0, 0, 0, 2.5});
    auto work = Copy(*s);
    TVect d(3), e(3);
    Tridiagonalize(*work, 3, d, e);
    TridiagonalQL(d, e, 3, *work);
    EXPECT_EQ(Values(d), (std::vector<double>{4, -1, 2.5})); // unsorted
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(work->Getij(i, j), i == j ? 1.0 : 0.0);
}

TEST(SymmetricEigen, RandomMatricesGiveEigenpairsToMachinePrecision)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    for (int n : {1, 2, 3, 4, 10, 41}) {
        SCOPED_TRACE(n);
        // n = 10: a Gram matrix of rank 3, whose zero eigenvalue is repeated.
        auto s = n == 10 ? RandomGram(rng, n, 3) : RandomSymmetric(rng, n);
        const auto r = SymmetricEigen(*s);
        const double norm = FrobeniusNorm(*s);
        // The norm gives the scale of the residuals, and the floor of 1 keeps the bound from
        // collapsing for a matrix of small elements. For n = 10 and a norm below 1 it is 80 kEps,
        // about 1.8e-14.
        const double tol = 8 * n * kEps * std::max(norm, 1.0);
        // The eigenvalues of a matrix add up to its trace, a check of the values that makes no use
        // of the vectors.
        double trace = 0.0, sum = 0.0;
        for (int j = 1; j <= n; ++j) {
            trace += s->Getij(j, j);
            sum += r.values->geti(j);
            if (j > 1) {
                EXPECT_GE(r.values->geti(j - 1), r.values->geti(j));
            }
            for (int i = 1; i <= n; ++i) {
                // Row i of S times vector j, to be compared with the eigenvalue times component i
                // of that vector.
                long double av = 0.0L;
                for (int k = 1; k <= n; ++k)
                    av += static_cast<long double>(s->Getij(i, k)) * r.vectors->Getij(k, j);
                EXPECT_LE(std::fabs(static_cast<double>(av) - r.values->geti(j) * r.vectors->Getij(i, j)), tol)
                    << i << "," << j;
            }
        }
        EXPECT_NEAR(sum, trace, tol);
        EXPECT_LE(OrthonormalityError(*r.vectors, n, n), 8 * n * kEps);
    }
}

TEST(SymmetricEigen, IsBitIdenticalToThePlainTranscription)
{
    SCOPED_TRACE(SeedNote());
    // The offset gives this test other matrices than the one above, which starts from the plain
    // seed.
    std::mt19937_64 rng(TestSeed() + 1);
    // Sizes beyond the blocks of rows and columns the routines work in.
    for (int n : {1, 2, 3, 7, 16, 33, 70, 150, 230}) {
        SCOPED_TRACE(n);
        auto s = RandomSymmetric(rng, n);
        auto plain = Copy(*s);
        std::vector<double> pd(static_cast<std::size_t>(n) + 1), pe(static_cast<std::size_t>(n) + 1);
        PlainTridiagonalize(*plain, n, pd, pe);
        // The second plain step overwrites pd, pe and the matrix, so the state between the two
        // steps is saved here. It lets the loop below compare the reduction on its own and tell
        // which step a difference comes from.
        auto plainReduced = Copy(*plain);
        const std::vector<double> pdReduced = pd, peReduced = pe;
        ASSERT_TRUE(PlainTridiagonalQL(pd, pe, n, *plain));
        for (const Execution& execution : Executions()) {
            SCOPED_TRACE(execution.Name());
            ThreadsScope threads(execution.threads);
            VectorIsaScope isa(execution.isa);
            auto work = Copy(*s);
            TVect d(n), e(n);
            Tridiagonalize(*work, n, d, e);
            for (int i = 1; i <= n; ++i) {
                ASSERT_EQ(d.geti(i), pdReduced[static_cast<std::size_t>(i)]) << i;
                ASSERT_EQ(e.geti(i), peReduced[static_cast<std::size_t>(i)]) << i;
            }
            // Stops the test on a difference, as the second step would only carry it further.
            ASSERT_TRUE(SameBits(*work, *plainReduced, n, n));
            TridiagonalQL(d, e, n, *work);
            for (int i = 1; i <= n; ++i)
                EXPECT_EQ(d.geti(i), pd[static_cast<std::size_t>(i)]) << i;
            EXPECT_TRUE(SameBits(*work, *plain, n, n));
        }
    }
}

TEST(SymmetricEigen, NonConvergenceRaisesItsMessage)
{
    TVect d(3), e(3);
    // The NaN in the middle keeps the iteration from converging. In this algorithm e(i) couples
    // rows i - 1 and i, so e(1) has no partner and is left unset.
    d.Puti(1, 1.0);
    d.Puti(2, std::nan(""));
    d.Puti(3, 2.0);
    e.Puti(2, 0.5);
    e.Puti(3, 0.5);
    Tmatrix z("z", Tkind::Rectangular, 3, 3);
    try {
        TridiagonalQL(d, e, 3, z);
        FAIL() << "no exception";
    } catch (const EzelException& ex) {
        EXPECT_EQ(std::string(ex.what()), "problem in computation - solution does not converge");
    }

    // The rotations made before the failure have reached the vectors.
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    const int n = 90;
    auto s = RandomSymmetric(rng, n);
    TVect dn(n), en(n);
    Tridiagonalize(*s, n, dn, en);
    // The NaN goes in after the reduction, at place 85 of 90, and before the copies are made, so
    // both versions start from the same numbers.
    dn.Puti(n - 5, std::nan(""));
    auto plain = Copy(*s);
    std::vector<double> pd(dn.data(), dn.data() + n), pe(en.data(), en.data() + n);
    // The transcription counts from 1: a dummy in front moves element i to index i.
    pd.insert(pd.begin(), 0.0);
    pe.insert(pe.begin(), 0.0);
    EXPECT_FALSE(PlainTridiagonalQL(pd, pe, n, *plain));
    EXPECT_THROW(TridiagonalQL(dn, en, n, *s), EzelException);
    // The vectors may contain NaN by now, and since a NaN is unequal even to itself, they have to
    // be compared by their bits.
    EXPECT_TRUE(SameBits(*s, *plain, n, n));
}

TEST(SymmetricEigen, LetsTheInterfaceBreathe)
{
    std::mt19937_64 rng(TestSeed());
    auto s = RandomSymmetric(rng, 200);
    TVect d(200), e(200);
    RecordingProgress progress;
    Tridiagonalize(*s, 200, d, e, progress);
    EXPECT_EQ(progress.cancelChecks, 2); // once in the reduction, once in the accumulation
    TridiagonalQL(d, e, 200, *s, progress);
    // The counter is not reset between the calls, so the 200 / 50 = 4 checks come on top of the
    // first two.
    EXPECT_EQ(progress.cancelChecks, 2 + 4); // every 50 eigenvalues
}

// --- scalar helpers and the precision of the tests ---------------------------------

TEST(ScalarHelpers, PythagSignOfAndFMax)
{
    EXPECT_EQ(Pythag(0.0, 0.0), 0.0);
    EXPECT_EQ(Pythag(3.0, -4.0), 5.0);
    EXPECT_EQ(Pythag(-4.0, 3.0), 5.0);
    // Squaring 1e300 directly would pass the largest double, about 1.8e308; in the next case the
    // squares would underflow to zero. Both results show that the arguments are scaled first.
    EXPECT_EQ(Pythag(1e300, 1e300), 1e300 * std::sqrt(2.0)); // no overflow
    EXPECT_EQ(Pythag(3e-300, 4e-300), 5e-300);
    // The sign comes from the first argument and the size from the second, with zero counted as
    // positive. Some libraries define such a function with the arguments the other way round.
    EXPECT_EQ(SignOf(2.0, -3.0), 3.0);
    EXPECT_EQ(SignOf(0.0, -3.0), 3.0);
    EXPECT_EQ(SignOf(-0.5, 3.0), -3.0);
    EXPECT_EQ(FMax(1.0, 2.0), 2.0);
    EXPECT_EQ(FMax(2.0, 1.0), 2.0);
}

TEST(ScalarHelpers, NegligibleMeansBelowTheExtendedPrecisionOfTheReference)
{
    using numeric_detail::Negligible;
    // 1e-17 vanishes against 1 in double arithmetic but not in extended.
    EXPECT_EQ(1.0 + 1e-17, 1.0);
    // Extended precision has 64 significant bits, so a term is lost next to 1 only below about
    // 2^-64 = 5.4e-20 (half that when it is subtracted). Hence 1e-17 and 1e-19 still count, while
    // 2e-20 does not.
    EXPECT_FALSE(Negligible(1e-17, 1.0));
    EXPECT_FALSE(Negligible(-1e-19, 1.0));
    EXPECT_TRUE(Negligible(2e-20, 1.0));
    EXPECT_TRUE(Negligible(0.0, 0.0));
    // Next to zero nothing is too small to count, except zero itself.
    EXPECT_FALSE(Negligible(1e-300, 0.0));
}
