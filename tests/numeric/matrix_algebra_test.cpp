// Matrix products, Kronecker product, LU decomposition, inverse and sweep:
// results, created and supplied result matrices, messages, pivoting rules,
// the extended-precision terms and the progress points.
#include "model/ezel_exception.h"
#include "numeric/matrix_algebra.h"
#include "numeric_test_support.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using namespace korvane;
using namespace korvane::test;

using korvane::test::MessageOf;

namespace {

// The spacing of doubles at 1. Bounds for computed inverses and solutions are multiples of it,
// while exact or bit-for-bit results are compared without any tolerance.
constexpr double kEps = std::numeric_limits<double>::epsilon();


// Small integer matrices: every product below is exact in double.
std::unique_ptr<Tmatrix> IntegerMatrix(std::mt19937_64& rng, int rows, int cols, const std::string& comment = "A")
{
    // With elements up to 9 in size, four terms of a product reach 324 at most and the triple
    // product below 16 * 729 = 11664, far under 2^53, where doubles stop holding every integer.
    std::uniform_int_distribution<int> u(-9, 9);
    auto a = std::make_unique<Tmatrix>(comment, Tkind::Rectangular, rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            a->Putij(i, j, u(rng));
    return a;
}

// The reference for one element, summed in plain double. It is exact only because the operands are
// small integers, and b must have at least as many rows as a has columns.
double ExactProduct(const Tmatrix& a, const Tmatrix& b, int i, int j)
{
    double s = 0.0;
    for (int k = 1; k <= a.nCols(); ++k)
        s += a.Getij(i, k) * b.Getij(k, j);
    return s;
}

} // namespace

// --- products ----------------------------------------------------------------------

TEST(Products, IntegerProductsAreExactAndSymmetricOnesMirrored)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    auto a = IntegerMatrix(rng, 5, 4);
    auto b = IntegerMatrix(rng, 4, 3);
    // The transposes let the same product be reached by two routes: A*B must equal A*B' computed
    // with the transposed B.
    auto bt = Transposed(*b);
    auto at = Transposed(*a);
    std::unique_ptr<Tmatrix> ab, abt, ata, aat;
    MultAB(*a, *b, ab);
    MultABt(*a, *bt, abt);
    MultAtA(*a, ata);
    MultAAt(*a, aat);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(ab->Getij(i, j), ExactProduct(*a, *b, i, j));
            EXPECT_EQ(abt->Getij(i, j), ab->Getij(i, j));
        }
    // The loops run over the full square, so the mirrored triangle of a symmetric result is tested
    // as well as the computed one.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_EQ(ata->Getij(i, j), ExactProduct(*at, *a, i, j));
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(aat->Getij(i, j), ExactProduct(*a, *at, i, j));

    // A*B*A' with a symmetric B, against the two plain products.
    auto s = IntegerMatrix(rng, 4, 4);
    // Copies the lower triangle onto the upper one.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j < i; ++j)
            s->Putij(j, i, s->Getij(i, j));
    std::unique_ptr<Tmatrix> abat, as, expected;
    MultABAt(*a, *s, abat);
    MultAB(*a, *s, as);
    MultABt(*as, *a, expected);
    EXPECT_TRUE(SameBits(*abat, *expected, 5, 5));
}

TEST(Products, SymmetricFormsAgreeBitForBitWithThePlainProducts)
{
    // Same terms in the same order: the symmetric shortcuts change nothing.
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    // Random elements make the sums round, so a change in the order of the terms would show in the
    // bits. The uneven 37 x 23 also exposes rows and columns taken for each other.
    auto a = RandomMatrix(rng, 37, 23);
    auto at = Transposed(*a);
    std::unique_ptr<Tmatrix> ata, atA, aat, aAt, abt, aBt;
    MultAtA(*a, ata);
    MultAB(*at, *a, atA);
    EXPECT_TRUE(SameBits(*ata, *atA, 23, 23));
    MultAAt(*a, aat);
    MultABt(*a, *a, aAt);
    EXPECT_TRUE(SameBits(*aat, *aAt, 37, 37));
    auto b = RandomMatrix(rng, 19, 23);
    auto bt = Transposed(*b);
    MultABt(*a, *b, abt);
    MultAB(*a, *bt, aBt);
    EXPECT_TRUE(SameBits(*abt, *aBt, 37, 19));
}

TEST(Products, EveryTermIsFormedInExtendedPrecision)
{
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60 is exact in extended precision only;
    // the first term cancels 1 + 2^-29 and leaves 2^-60 (0 in double).
    const double x = 1.0 + std::ldexp(1.0, -30);
    // In double x * x rounds to 1 + 2^-29 and the sum would be 0. The exact square needs 61
    // significant bits, which the 64 of extended precision can hold and the 53 of a double cannot.
    auto a = Literal(1, 2, {1.0, x});
    auto b = Literal(2, 1, {-(1.0 + std::ldexp(1.0, -29)), x});
    std::unique_ptr<Tmatrix> c;
    MultAB(*a, *b, c);
    EXPECT_EQ(c->Getij(1, 1), std::ldexp(1.0, -60));

    // The accumulator itself is a double: it is rounded after every term.
    // 1 + 2^-60 rounds to 1 before the next term takes 1 away again.
    auto p = Literal(1, 3, {1.0, std::ldexp(1.0, -60), -1.0});
    // An extended accumulator would carry the 2^-60 through to the end and return it, so this case
    // and the one above together fix where the precision changes.
    auto q = Literal(3, 1, {1.0, 1.0, 1.0});
    c.reset();
    MultAB(*p, *q, c);
    EXPECT_EQ(c->Getij(1, 1), 0.0);
}

TEST(Products, CreatedResultsAreNamedAndSized)
{
    std::mt19937_64 rng(TestSeed());
    auto a = IntegerMatrix(rng, 2, 3);
    auto b = IntegerMatrix(rng, 3, 4);
    auto b2 = IntegerMatrix(rng, 5, 3);
    auto s = IntegerMatrix(rng, 3, 3);
    struct Case {
        // Hides the differing argument lists, so that one loop can test all six functions on an
        // empty result pointer.
        std::function<void(std::unique_ptr<Tmatrix>&)> run;
        const char* comment;
        int rows, cols;
    } cases[] = {
        {[&](auto& c) { MultAB(*a, *b, c); }, "A*B=C", 2, 4},
        {[&](auto& c) { MultABt(*a, *b2, c); }, "A*Bt=C", 2, 5},
        {[&](auto& c) { MultAtA(*a, c); }, "At*A=C", 3, 3},
        {[&](auto& c) { MultAAt(*a, c); }, "A*At=C", 2, 2},
        {[&](auto& c) { MultABAt(*a, *s, c); }, "A*B*At=C", 2, 2},
        {[&](auto& c) { Kron(*a, *b, c); }, "kron(A,B)", 6, 12},
    };
    for (auto& c : cases) {
        // Empty on purpose: this is what asks the function to create the result.
        std::unique_ptr<Tmatrix> result;
        c.run(result);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->comment(), c.comment);
        EXPECT_EQ(result->kind(), Tkind::Rectangular);
        EXPECT_EQ(result->nRows(), c.rows) << c.comment;
        EXPECT_EQ(result->nCols(), c.cols) << c.comment;
    }
}

TEST(Products, SuppliedResultsAreUsedUnchanged)
{
    std::mt19937_64 rng(TestSeed());
    auto a = IntegerMatrix(rng, 2, 3);
    auto b = IntegerMatrix(rng, 3, 2);
    // A larger result keeps its name and the elements outside the product.
    auto big = std::make_unique<Tmatrix>("mine", Tkind::Rectangular, 3, 3);
    // The 7 marks elements that are not written. The product is 2 x 2, so row 3 and column 3 must
    // still show it.
    big->fill(7.0);
    const Tmatrix* passed = big.get();
    MultAB(*a, *b, big);
    EXPECT_EQ(big.get(), passed);
    EXPECT_EQ(big->comment(), "mine");
    EXPECT_EQ(big->Getij(1, 1), ExactProduct(*a, *b, 1, 1));
    EXPECT_EQ(big->Getij(3, 3), 7.0);
    EXPECT_EQ(big->Getij(1, 3), 7.0);
    // A too small one fails on its first out-of-range store, row by row.
    auto small = std::make_unique<Tmatrix>("small", Tkind::Rectangular, 2, 1);
    // The result has one column only: element (1, 1) is stored, then (1, 2) fails. The two checks
    // below confirm that the first store remains and that row 2 was never reached.
    EXPECT_EQ(MessageOf([&] { MultAB(*a, *b, small); }),
              "subscript out of bounds in\nTMatrix.Putij: 1 2. comment = small");
    EXPECT_EQ(small->Getij(1, 1), ExactProduct(*a, *b, 1, 1));
    EXPECT_EQ(small->Getij(2, 1), 0.0);
    // A symmetric result stored as a packed lower triangle.
    auto packed = std::make_unique<Tmatrix>("packed", Tkind::HalfsSymmetric, 3, 3);
    // Only one triangle is stored here, yet reading any element must give the same bits as the
    // full matrix.
    MultAtA(*a, packed);
    std::unique_ptr<Tmatrix> full;
    MultAtA(*a, full);
    EXPECT_TRUE(SameBits(*packed, *full, 3, 3));
}

TEST(Products, PackedOperandsGiveTheSameBits)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    auto a = RandomMatrix(rng, 6, 4);
    auto s = RandomSymmetric(rng, 4);
    auto packed = std::make_unique<Tmatrix>("packed", Tkind::HalfsSymmetric, 4, 4);
    // Stores the lower triangle only, j <= i; the upper elements are served from it by symmetry.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= i; ++j)
            packed->Putij(i, j, s->Getij(i, j));
    std::unique_ptr<Tmatrix> fromFull, fromPacked;
    MultABAt(*a, *s, fromFull);
    MultABAt(*a, *packed, fromPacked);
    EXPECT_TRUE(SameBits(*fromFull, *fromPacked, 6, 6));
    // Without the reset the 6 x 6 results would count as supplied ones for the next products,
    // which are 4 x 6.
    fromFull.reset();
    fromPacked.reset();
    auto at = Transposed(*a);
    // Now the packed matrix is the left operand, where its rows are run through, instead of the
    // middle one.
    MultAB(*s, *at, fromFull);
    MultAB(*packed, *at, fromPacked);
    EXPECT_TRUE(SameBits(*fromFull, *fromPacked, 4, 6));
}

TEST(Products, MismatchedOperandsAreRefused)
{
    // The shapes are chosen so that each product breaks one rule: A*B needs as many rows in B as A
    // has columns (3 against 2), and A*B' needs equal numbers of columns (3 against 4).
    auto a23 = std::make_unique<Tmatrix>("A", Tkind::Rectangular, 2, 3);
    auto b23 = std::make_unique<Tmatrix>("B", Tkind::Rectangular, 2, 3);
    auto b24 = std::make_unique<Tmatrix>("B", Tkind::Rectangular, 2, 4);
    std::unique_ptr<Tmatrix> c;
    EXPECT_EQ(MessageOf([&] { MultAB(*a23, *b23, c); }), "Matrix operation (A*B) not defined");
    // The operands are tested before a result is created, so the pointer stays empty.
    EXPECT_FALSE(c);
    EXPECT_EQ(MessageOf([&] { MultABt(*a23, *b24, c); }), "Matrix operation (A*Bt) not defined");
    EXPECT_EQ(MessageOf([&] { MultABAt(*a23, *b24, c); }), "Matrix operation (A*B*At) not defined");
    // The pair that A*B refuses is a valid A*B'.
    MultABt(*a23, *b23, c);
    EXPECT_EQ(c->nRows(), 2);
    EXPECT_EQ(c->nCols(), 2);
}

TEST(Products, LetTheInterfaceBreatheEvery200Rows)
{
    // The elements do not matter here, only the number of rows: 400 rows reach the 200 mark twice
    // and 399 only once.
    auto tall = std::make_unique<Tmatrix>("tall", Tkind::Rectangular, 400, 2);
    auto tall399 = std::make_unique<Tmatrix>("tall", Tkind::Rectangular, 399, 2);
    auto wide = std::make_unique<Tmatrix>("wide", Tkind::Rectangular, 2, 400);
    auto b = std::make_unique<Tmatrix>("B", Tkind::Rectangular, 2, 2);
    struct Case {
        std::function<void(Progress&)> run;
        // The number of cancel checks. It follows the rows of the result, not of the operand: A'A
        // of a 2 x 400 matrix has 400 rows and gives 2, that of a 400 x 2 matrix has only 2 and
        // gives 0.
        int expected;
        const char* name;
    } cases[] = {
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultAB(*tall, *b, c, p); }, 2, "MultAB"},
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultAB(*tall399, *b, c, p); }, 1, "MultAB 399"},
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultABt(*tall, *b, c, p); }, 2, "MultABt"},
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultAAt(*tall, c, p); }, 2, "MultAAt"},
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultAtA(*wide, c, p); }, 2, "MultAtA"},
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultAtA(*tall, c, p); }, 0, "MultAtA narrow"},
        {[&](Progress& p) { std::unique_ptr<Tmatrix> c; MultABAt(*tall, *b, c, p); }, 2, "MultABAt"},
    };
    for (auto& c : cases) {
        // A new recorder for each case, so the counts do not add up.
        RecordingProgress progress;
        c.run(progress);
        EXPECT_EQ(progress.cancelChecks, c.expected) << c.name;
    }
}

// --- Kronecker product -------------------------------------------------------------

TEST(Kron, IdentityWithARowGivesBlockDiagonal)
{
    auto i2 = Literal(2, 2, {1, 0, 0, 1}, "I2");
    auto row = Literal(1, 3, {1, 2, 3});
    std::unique_ptr<Tmatrix> c;
    Kron(*i2, *row, c);
    ASSERT_EQ(c->nRows(), 2);
    ASSERT_EQ(c->nCols(), 6);
    // Each element of the first matrix is replaced by itself times the row: the ones give copies
    // of 1 2 3, the zeros give three zeros.
    const double expected[2][6] = {{1, 2, 3, 0, 0, 0}, {0, 0, 0, 1, 2, 3}};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 6; ++j)
            EXPECT_EQ(c->Getij(i, j), expected[i - 1][j - 1]);
    // One column short of the 2 x 6 needed. Kron refuses this with a message of its own, whereas
    // MultAB goes on until a store falls outside the matrix.
    auto wrong = std::make_unique<Tmatrix>("wrong", Tkind::Rectangular, 2, 5);
    EXPECT_EQ(MessageOf([&] { Kron(*i2, *row, wrong); }), "Result matrix wrong size (A kron B).");
}

TEST(Kron, GeneralBlocks)
{
    std::mt19937_64 rng(TestSeed());
    auto a = IntegerMatrix(rng, 3, 2);
    auto b = IntegerMatrix(rng, 2, 4);
    auto c = std::make_unique<Tmatrix>("supplied", Tkind::Rectangular, 6, 8);
    Kron(*a, *b, c);
    EXPECT_EQ(c->comment(), "supplied");
    // Block (i, j) starts after (i - 1) * 2 rows and (j - 1) * 4 columns. The last element, with i
    // = 3, j = 2, k = 2 and l = 4, lands at (6, 8), the corner of the result.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            for (int k = 1; k <= 2; ++k)
                for (int l = 1; l <= 4; ++l)
                    EXPECT_EQ(c->Getij((i - 1) * 2 + k, (j - 1) * 4 + l), a->Getij(i, j) * b->Getij(k, l));
}

// --- LU decomposition and back-substitution ----------------------------------------

TEST(LUDCMP, ZeroRowFailsAndEqualRowsGetATinyPivot)
{
    // Pivots are compared relative to the largest element of their row. A row of zeros has no such
    // scale, so it is reported as singular.
    auto zeroRow = Literal(3, 3, {1, 2, 3, 0, 0, 0, 4, 5, 7});
    TiVect indx(3);
    double d = 0.0;
    EXPECT_EQ(MessageOf([&] { LUDCMP(*zeroRow, 3, indx, d); }), "LUDCMP: Problem in calculation - matrix is singular");

    auto equalRows = Literal(2, 2, {1, 2, 1, 2});
    TiVect indx2(2);
    EXPECT_NO_THROW(LUDCMP(*equalRows, 2, indx2, d));
    // Subtracting row 1 from the equal row 2 leaves exactly 0 as the last pivot, and 1e-20 is put
    // in its place. Such a matrix therefore passes without an exception although it is singular,
    // and callers cannot rely on one.
    EXPECT_EQ(equalRows->Getij(2, 2), 1e-20);
    EXPECT_EQ(equalRows->Getij(2, 1), 1.0);

    // An inner pivot that comes out exactly zero, with nothing better below
    // it, is replaced before the column below it is divided by it.
    auto inner = Literal(3, 3, {1, 1, 1, 1, 1, 2, 1, 1, 3});
    TiVect indx3(3);
    LUDCMP(*inner, 3, indx3, d);
    // After the first step rows 2 and 3 are left with (0, 1) and (0, 2). Both candidates for the
    // second pivot are 0, so row 2 stays, and 0 / 1e-20 gives a multiplier of 0 that leaves the 2
    // untouched.
    EXPECT_EQ(indx3.geti(2), 2);
    EXPECT_EQ(inner->Getij(2, 2), 1e-20);
    EXPECT_EQ(inner->Getij(3, 2), 0.0);
    EXPECT_EQ(inner->Getij(3, 3), 2.0);
}

TEST(LUDCMP, TiesKeepTheUpperRow)
{
    // Column 1: every scaled candidate is 1/2 -> no interchange, d stays +1.
    auto tie = Literal(3, 3, {2, 1, 0, 2, -1, 1, -2, 0, 1});
    TiVect indx(3);
    double d = 0.0;
    LUDCMP(*tie, 3, indx, d);
    EXPECT_EQ(indx.geti(1), 1);
    EXPECT_EQ(d, 1.0);
    // Rows 2 and 3 tie above row 1: the first of them (row 2) is the pivot.
    auto lower = Literal(3, 3, {1, 4, 0, 4, 0, 1, 4, 1, 0});
    TiVect indx2(3);
    double d2 = 0.0;
    LUDCMP(*lower, 3, indx2, d2);
    EXPECT_EQ(indx2.geti(1), 2);
    // The sign flips with each interchange, and this matrix needs just one.
    EXPECT_EQ(d2, -1.0);
    // No candidate above zero: the diagonal row stays.
    auto zeroColumn = Literal(2, 2, {0, 1, 0, 2});
    TiVect indx3(2);
    double d3 = 0.0;
    LUDCMP(*zeroColumn, 2, indx3, d3);
    EXPECT_EQ(indx3.geti(1), 1);
    EXPECT_EQ(d3, 1.0);
}

TEST(LUDCMP, IsBitIdenticalToThePlainTranscription)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    // Up to several blocks of columns; a symmetric matrix with a zero
    // diagonal (like the spline's L) interchanges rows at most steps.
    for (int n : {1, 2, 5, 17, 40, 70, 131}) {
        for (bool zeroDiagonal : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (zeroDiagonal ? " zero diagonal" : ""));
            // A single element with a zero diagonal would be a zero matrix, which LUDCMP refuses,
            // so n = 1 uses the random matrix in both passes.
            auto a = zeroDiagonal && n > 1 ? RandomSymmetric(rng, n) : RandomMatrix(rng, n, n);
            if (zeroDiagonal && n > 1)
                for (int i = 1; i <= n; ++i)
                    a->Putij(i, i, 0.0);
            // LUDCMP overwrites its matrix with the factors. The reference and each run below
            // therefore start from their own copy of a.
            auto plain = Copy(*a);
            double plainD = 0.0;
            std::vector<int> plainIndx(static_cast<std::size_t>(n) + 1);
            PlainLUDCMP(*plain, n, plainIndx, plainD);
            // The reference stays the same for all thread counts: the division of work must not
            // reach the factors, the interchanges or the sign.
            for (int threads : {1, 2, 3}) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                ThreadsScope scope(threads);
                auto lu = Copy(*a);
                TiVect indx(n);
                double d = 0.0;
                LUDCMP(*lu, n, indx, d);
                EXPECT_TRUE(SameBits(*lu, *plain, n, n));
                EXPECT_EQ(d, plainD);
                for (int i = 1; i <= n; ++i)
                    EXPECT_EQ(indx.geti(i), plainIndx[static_cast<std::size_t>(i)]);
            }
        }
    }
}

TEST(LUDCMP, SolvesRandomSystems)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    for (int n : {1, 3, 12, 50}) {
        SCOPED_TRACE(n);
        auto a = RandomMatrix(rng, n, n);
        for (int i = 1; i <= n; ++i) // diagonally dominant: well conditioned
            a->Putij(i, i, a->Getij(i, i) + n);
        // The original is kept, because the residuals below have to be formed with a and not with
        // its factors.
        auto lu = Copy(*a);
        TiVect indx(n);
        double d = 0.0;
        LUDCMP(*lu, n, indx, d);
        // Before any use in a determinant, d is only the parity of the row interchanges.
        EXPECT_EQ(std::fabs(d), 1.0);
        TVect x(n);
        std::vector<double> b(static_cast<std::size_t>(n));
        std::uniform_real_distribution<double> u(-1, 1);
        for (int i = 1; i <= n; ++i) {
            // lubksb replaces the right-hand side in x by the solution, so b keeps the original
            // for the residual.
            b[static_cast<std::size_t>(i - 1)] = u(rng);
            x.Puti(i, b[static_cast<std::size_t>(i - 1)]);
        }
        lubksb(*lu, n, indx, x);
        for (int i = 1; i <= n; ++i) {
            // Starts at -b(i) and adds row i of A times x, which leaves the residual of the
            // equation.
            double r = -b[static_cast<std::size_t>(i - 1)];
            for (int j = 1; j <= n; ++j)
                r += a->Getij(i, j) * x.geti(j);
            // For n = 50 the bound is 40000 kEps, about 8.9e-12.
            EXPECT_LE(std::fabs(r), 16 * n * kEps * n);
        }
    }
}

TEST(lubksb, ZeroOnTheDiagonalFails)
{
    // Taken as a finished decomposition, with interchanges that change nothing. The zero at (2, 2)
    // would be the first divisor of the back-substitution.
    auto a = Literal(2, 2, {1, 0, 0, 0});
    TiVect indx(2);
    indx.Puti(1, 1);
    indx.Puti(2, 2);
    TVect b(2);
    b.Puti(1, 1.0);
    EXPECT_EQ(MessageOf([&] { lubksb(*a, 2, indx, b); }), "Error in lubksb: matrix singular, unable to invert.");
}

// --- many unit right-hand sides ----------------------------------------------------

namespace {

// The factors of a random matrix; `zeroDiagonal` gives a symmetric matrix
// with a zero diagonal, like the spline's L, whose decomposition interchanges
// many rows.
struct Factors {
    // Holds the matrix itself at first; the constructor's body then overwrites it with its
    // factors.
    std::unique_ptr<Tmatrix> lu;
    // The row interchanges of the decomposition. They belong to these factors, and every solution
    // needs both.
    TiVect indx;

    Factors(std::mt19937_64& rng, int n, bool zeroDiagonal)
        : lu(zeroDiagonal ? RandomSymmetric(rng, n) : RandomMatrix(rng, n, n)), indx(n)
    {
        // Needs n > 1: for a single element this would leave a zero row, and LUDCMP would throw
        // out of the constructor. The test below skips that combination.
        if (zeroDiagonal)
            for (int i = 1; i <= n; ++i)
                lu->Putij(i, i, 0.0);
        double d = 0.0;
        LUDCMP(*lu, n, indx, d);
    }
};

// Column u - first + 1 of X against lubksb on e_u, bit for bit.
void ExpectSameAsLubksb(const Factors& f, int n, int first, int last, const Tmatrix& X)
{
    TVect b(n);
    for (int u = first; u <= last; ++u) {
        // The previous solution is still in b, so it is cleared before the next unit vector is
        // set.
        b.Zero();
        b.Puti(u, 1.0);
        lubksb(*f.lu, n, f.indx, b);
        for (int i = 1; i <= n; ++i) {
            // X holds only the requested range: for first = 4 the solution for e_6 is in column 3.
            const double x = X.Getij(i, u - first + 1), y = b.geti(i);
            // Comparing the bytes tells 0 from -0 and accepts a NaN with the same bits, neither of
            // which == would do. The ASSERT leaves only this helper; the calling test goes on with
            // its next range.
            ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "u = " << u << ", i = " << i << ": " << x << " vs " << y;
        }
    }
}

} // namespace

// lubksb, called once per unit vector, is the reference. Solving many columns together or on
// several threads must not change a single bit, nor may it touch terms that lubksb passes over.
TEST(SolveUnitColumns, GiveTheBitsOfLubksbOnEveryUnitVectorWithAnyNumberOfThreads)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    for (int n : {1, 2, 5, 33, 70, 131}) {
        for (bool zeroDiagonal : {false, true}) {
            if (zeroDiagonal && n == 1)
                continue;
            SCOPED_TRACE(std::to_string(n) + (zeroDiagonal ? " zero diagonal" : " random"));
            Factors f(rng, n, zeroDiagonal);
            // For n = 33 the infinity goes to (32, 16), below the diagonal and so among the
            // multipliers used in the forward step.
            if (n > 30) {
                // A term that lubksb skips (before a right-hand side's first
                // non-zero) must stay skipped: inf * 0 would give NaN.
                f.lu->Putij(n - 1, n / 2, std::numeric_limits<double>::infinity());
            }
            // All columns, a range starting in the middle, the last few and a single one. For n =
            // 33 these are 1..33, 12..33, 31..33 and 1..1; for the smallest n some of them
            // coincide.
            const int ranges[][2] = {{1, n}, {n / 3 + 1, n}, {std::max(1, n - 2), n}, {1, 1}};
            for (const auto& range : ranges) {
                for (int threads : {1, 2, 3}) {
                    SCOPED_TRACE(std::to_string(range[0]) + ".." + std::to_string(range[1]) + ", " +
                                 std::to_string(threads) + " threads");
                    ThreadsScope scope(threads);
                    Tmatrix X("X", Tkind::Rectangular, n, range[1] - range[0] + 1);
                    SolveUnitColumns(*f.lu, n, f.indx, range[0], range[1], X);
                    ExpectSameAsLubksb(f, n, range[0], range[1], X);
                }
            }
        }
    }
}

TEST(SolveUnitColumns, FailLikeLubksbBeforeStoringAnything)
{
    auto a = Literal(2, 2, {1, 0, 0, 0});
    TiVect indx(2);
    indx.Puti(1, 1);
    indx.Puti(2, 2);
    Tmatrix X("X", Tkind::Rectangular, 2, 2);
    // The 7 shows afterwards that no element of X was written before the failure.
    X.fill(7.0);
    EXPECT_EQ(MessageOf([&] { SolveUnitColumns(*a, 2, indx, 1, 2, X); }),
              "Error in lubksb: matrix singular, unable to invert.");
    EXPECT_EQ(X.Getij(1, 1), 7.0);

    auto b = Literal(2, 2, {1, 0, 0, 1});
    indx.Puti(2, 3); // an interchange with a row that does not exist
    TVect e(2);
    e.Puti(1, 1.0);
    // The expected text is taken from lubksb itself, so the two must fail alike whatever the
    // wording. The next line makes sure that there was a failure to compare with.
    const std::string expected = MessageOf([&] { lubksb(*b, 2, indx, e); });
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(MessageOf([&] { SolveUnitColumns(*b, 2, indx, 1, 2, X); }), expected);
    EXPECT_EQ(X.Getij(2, 2), 7.0);
}

// --- inverse -----------------------------------------------------------------------

TEST(Inverse, OneByOneAndTheNameOfACreatedResult)
{
    auto a = Literal(1, 1, {4}, "Four");
    std::unique_ptr<Tmatrix> b;
    Inverse(*a, b);
    EXPECT_EQ(b->Getij(1, 1), 0.25);
    // The name of a created inverse is built from the comment of the operand.
    EXPECT_EQ(b->comment(), "Four-inverse");
    EXPECT_EQ(b->kind(), Tkind::Rectangular);
    // The failure comes from the decomposition inside Inverse and must pass through with its text
    // unchanged.
    auto zeroRow = Literal(2, 2, {1, 2, 0, 0});
    std::unique_ptr<Tmatrix> c;
    EXPECT_EQ(MessageOf([&] { Inverse(*zeroRow, c); }), "LUDCMP: Problem in calculation - matrix is singular");
    EXPECT_TRUE(c); // created before the failure, and the caller's
}

TEST(Inverse, TimesTheMatrixIsTheIdentity)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    for (int n : {2, 6, 25, 60}) {
        SCOPED_TRACE(n);
        // X'X + n I: symmetric and well conditioned.
        auto x = RandomMatrix(rng, n + 3, n);
        std::unique_ptr<Tmatrix> s;
        MultAtA(*x, s);
        for (int i = 1; i <= n; ++i)
            s->Putij(i, i, s->Getij(i, i) + n);
        std::unique_ptr<Tmatrix> inv, product;
        Inverse(*s, inv);
        MultAB(*inv, *s, product);
        // The bound grows with n: for n = 60 it is 480 kEps, about 1.1e-13.
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                EXPECT_NEAR(product->Getij(i, j), i == j ? 1.0 : 0.0, 8 * n * kEps);
    }
    // A non-symmetric matrix gets the transpose of its inverse: A * B' = I.
    auto a = Literal(2, 2, {2, 1, 0, 4});
    std::unique_ptr<Tmatrix> b;
    Inverse(*a, b);
    EXPECT_EQ(b->Getij(1, 1), 0.5);
    EXPECT_EQ(b->Getij(2, 1), -0.125);
    EXPECT_EQ(b->Getij(1, 2), 0.0);
    EXPECT_EQ(b->Getij(2, 2), 0.25);
}

// --- sweep -------------------------------------------------------------------------

TEST(Sweep, ColumnOfOnesGivesTheCentringMatrix)
{
    const int n = 5;
    auto ones = std::make_unique<Tmatrix>("ones", Tkind::Rectangular, n, 1);
    ones->fill(1.0);
    std::unique_ptr<Tmatrix> c;
    Sweep(*ones, c);
    EXPECT_EQ(c->comment(), "sweep matrix");
    // The result is I - A (A'A)^-1 A'. For five ones A'A is 5, which gives 0.8 on the diagonal and
    // -0.2 elsewhere.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            EXPECT_THAT(c->Getij(i, j), NearRel(i == j ? 1.0 - 1.0 / n : -1.0 / n, 4 * kEps));
}

TEST(Sweep, WrongSizesAreRefused)
{
    // More columns than rows are refused before any result is created or computed.
    auto wide = std::make_unique<Tmatrix>("A", Tkind::Rectangular, 2, 3);
    std::unique_ptr<Tmatrix> c;
    EXPECT_EQ(MessageOf([&] { Sweep(*wide, c); }), "Matrix wrong size (sweep A).");
    auto tall = Literal(3, 2, {1, 0, 0, 1, 1, 1});
    // For three rows the result has to be 3 x 3, so two columns are too few.
    auto wrong = std::make_unique<Tmatrix>("C", Tkind::Rectangular, 3, 2);
    EXPECT_EQ(MessageOf([&] { Sweep(*tall, wrong); }), "Result matrix wrong size (sweep A).");
}

TEST(Sweep, ProjectsOntoTheComplementOfTheColumns)
{
    SCOPED_TRACE(SeedNote());
    std::mt19937_64 rng(TestSeed());
    const int n = 12, p = 4;
    auto a = RandomMatrix(rng, n, p);
    // Created with four columns, of which only the first three may count. Everything below, from
    // the products to the trace, depends on the reduced number being respected.
    a->setNCols(3); // a matrix cut down to its leading columns
    std::unique_ptr<Tmatrix> c, cc, ca;
    Sweep(*a, c);
    MultAB(*c, *c, cc);
    MultAB(*c, *a, ca);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            // The symmetry must be exact, while the other properties hold only up to rounding:
            // applying the projection twice changes nothing, and it takes the columns of A to
            // zero.
            EXPECT_EQ(c->Getij(i, j), c->Getij(j, i));
            EXPECT_NEAR(cc->Getij(i, j), c->Getij(i, j), 64 * kEps);
        }
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(ca->Getij(i, j), 0.0, 64 * kEps);
    }
    double trace = 0.0;
    for (int i = 1; i <= n; ++i)
        trace += c->Getij(i, i);
    // The trace of a projection is the dimension it projects onto, here 12 - 3 = 9. With the
    // fourth column still counted it would be 8.
    EXPECT_NEAR(trace, n - 3, 64 * kEps);
}
