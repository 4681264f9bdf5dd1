// The parts of the fast permutation engine on their own: the bucket sort of
// the keys against the heap sort, every cross-product kernel against plain
// sums, the small symmetric eigen solver, and every kernel variant of the
// whole evaluation against the straightforward route.
#include "common/test_support.h"
#include "pls/cross_products.h"
#include "pls/permutation_engine.h"
#include "pls/permutation_source.h"
#include "pls/permutation_tests.h"
#include "pls/symmetric_eigen.h"
#include "pls_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvane;
using namespace korvane::pls_detail;
using namespace korvane::test;

TEST(PermutationSource, BucketAndHeapSortGiveTheSamePermutationsAndGeneratorState)
{
    for (int n : {1, 2, 3, 17, 256, 1000}) {
        SCOPED_TRACE(n);
        // Each source draws from its own generator, and both start at the same seed. Sharing one
        // would hand the two sorts different keys.
        RandomGenerator g1(12345), g2(12345);
        PermutationSource heap(n, g1, PermutationSource::Sort::Heap);
        PermutationSource bucket(n, g2, PermutationSource::Sort::Bucket);
        std::vector<std::int32_t> a(static_cast<std::size_t>(n)), b(a.size());
        for (int draw = 0; draw < 12; ++draw) {
            heap.Next(a.data());
            bucket.Next(b.data());
            ASSERT_EQ(a, b) << "draw " << draw;
            // Equal states after each draw show that both sorts consume the same number of keys,
            // so choosing one or the other does not shift later draws.
            ASSERT_EQ(g1.seed(), g2.seed());
        }
        // The first permutation is the identity; later ones are permutations of 0..n-1.
        std::vector<int> seen(static_cast<std::size_t>(n), 0);
        // Checks the last of the twelve draws. Since a draw reorders the one before it, an index
        // lost or doubled anywhere along the way would still be missing or double here.
        for (auto v : a)
            ++seen[static_cast<std::size_t>(v)];
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
    }
}

TEST(PermutationSource, StartsWithTheIdentityAndReordersThePreviousPermutation)
{
    // Keys sorted into non-increasing order reorder the current permutation:
    // the new element j is the old element at the position of the j-th largest key.
    RandomGenerator g(0), keys(0);
    // The source draws from g, while keys, started at the same seed, replays the sequence for the
    // expected result. The first call to Next returns the identity and must use up no keys, or the
    // two would be out of step in the loop.
    PermutationSource source(4, g, PermutationSource::Sort::Bucket);
    std::vector<std::int32_t> p(4), q(4);
    source.Next(p.data());
    EXPECT_EQ(p, (std::vector<std::int32_t>{0, 1, 2, 3}));
    for (int draw = 0; draw < 3; ++draw) {
        std::vector<std::pair<double, std::int32_t>> keyed;
        for (int i = 0; i < 4; ++i)
            keyed.emplace_back(keys.Next(), p[static_cast<std::size_t>(i)]);
        // Largest key first. With the keys 0.2, 0.9, 0.5, 0.7 attached to 0, 1, 2, 3, the new
        // order is 1, 3, 2, 0.
        std::sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) { return x.first > y.first; });
        source.Next(q.data());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(q[static_cast<std::size_t>(i)], keyed[static_cast<std::size_t>(i)].second);
        // Makes the new permutation the one that the next keys are attached to. Without the swap
        // the expectation would keep reordering the identity.
        std::swap(p, q);
    }
}

TEST(CrossKernels, EveryVariantFormsThePlainSums)
{
    std::mt19937_64 rng(PlsTestSeed());
    for (KernelChoice choice : {KernelChoice::Best, KernelChoice::Avx2, KernelChoice::Baseline}) {
        const CrossKernel kernel = SelectCrossKernel(choice);
        SCOPED_TRACE(kernel.name);
        for (int n : {1, 5, 64, 65, 130}) {
            const int panelsA = 2, panelsB = 3;
            // The panel width of B depends on the kernel chosen, so the buffers are sized inside
            // the loop. The A side uses kPanelA for all variants.
            const int widthA = panelsA * kPanelA, widthB = panelsB * kernel.widthB;
            std::vector<double> A(static_cast<std::size_t>(widthA * n)), B(static_cast<std::size_t>(widthB * n));
            for (auto& x : A)
                x = Uniform(rng);
            for (auto& x : B)
                x = Uniform(rng);
            // Filled with a value that is not zero, so a cell the kernel skips, or one where it
            // adds to what was there, shows up as an error.
            std::vector<double> out(static_cast<std::size_t>(widthA * widthB), -7.0);
            kernel.run(A.data(), panelsA, B.data(), panelsB, n, out.data());
            for (int a = 0; a < widthA; ++a)
                for (int b = 0; b < widthB; ++b) {
                    long double s = 0;
                    // Data lie in panels: a panel holds n groups, one per specimen, of as many
                    // neighbouring values as the panel is wide. If the width were 4, with n = 5,
                    // column 6 would be lane 2 of panel 1, and its value for specimen 3 would
                    // stand at 1 * 5 * 4 + 3 * 4 + 2 = 34.
                    for (int i = 0; i < n; ++i)
                        s += static_cast<long double>(A[static_cast<std::size_t>((a / kPanelA) * n * kPanelA + i * kPanelA + a % kPanelA)]) *
                             B[static_cast<std::size_t>((b / kernel.widthB) * n * kernel.widthB + i * kernel.widthB + b % kernel.widthB)];
                    EXPECT_NEAR(out[static_cast<std::size_t>(a * widthB + b)], static_cast<double>(s), 1e-13 * n)
                        << "n " << n << " a " << a << " b " << b;
                }
        }
    }
}

TEST(SymmetricEigen, DecomposesRandomAndDegenerateMatrices)
{
    std::mt19937_64 rng(PlsTestSeed());
    // The matrix is taken by value because the solver overwrites it with the eigenvectors, row j
    // holding the j-th. The checks therefore need the copy kept in original.
    auto check = [](std::vector<double> a, int n, const char* what) {
        SCOPED_TRACE(what);
        const std::vector<double> original = a;
        std::vector<double> d(static_cast<std::size_t>(n)), e(static_cast<std::size_t>(n));
        ASSERT_TRUE(SymmetricEigen(a.data(), n, n, d.data(), e.data()));
        // Starts at 1 so that the tolerance does not shrink to nothing for the zero matrix, and
        // grows with the largest element of the others.
        double scale = 1.0;
        for (double x : original)
            scale = std::max(scale, std::fabs(x));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double av = 0.0, vv = 0.0;
                for (int t = 0; t < n; ++t) {
                    // Reads column i of the original where the product calls for row i, which is
                    // the same thing because the matrix is symmetric.
                    av += original[static_cast<std::size_t>(t * n + i)] * a[static_cast<std::size_t>(j * n + t)];
                    vv += a[static_cast<std::size_t>(i * n + t)] * a[static_cast<std::size_t>(j * n + t)];
                }
                // A v_j = d_j v_j and V'V = I
                EXPECT_NEAR(av, d[static_cast<std::size_t>(j)] * a[static_cast<std::size_t>(j * n + i)], 1e-13 * n * scale);
                EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, 1e-13 * n);
            }
    };
    for (int n : {1, 2, 3, 7, 20, 33}) {
        std::vector<double> a(static_cast<std::size_t>(n * n));
        // Each drawn value is written to both triangles, which keeps the matrix exactly symmetric.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
                a[static_cast<std::size_t>(i * n + j)] = a[static_cast<std::size_t>(j * n + i)] = Uniform(rng);
        check(a, n, "random");
        std::vector<double> gram(static_cast<std::size_t>(n * n), 0.0); // rank 1: one eigenvalue, the rest 0
        std::vector<double> u(static_cast<std::size_t>(n));
        for (auto& x : u)
            x = Uniform(rng);
        // The product of u with itself has the single non-zero eigenvalue u'u. The repeated zeros
        // leave the other eigenvectors undetermined, which is why the check tests A v = d v and
        // orthonormality and does not compare with particular vectors.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                gram[static_cast<std::size_t>(i * n + j)] = u[static_cast<std::size_t>(i)] * u[static_cast<std::size_t>(j)];
        check(gram, n, "rank one");
        check(std::vector<double>(static_cast<std::size_t>(n * n), 0.0), n, "zero");
    }
}

namespace {

// The counts of one run of the engine, counted as the permutation tests count.
std::vector<int> CountsOf(const std::vector<double>& stats, int width)
{
    // Counting starts at 1 because the observed analysis in row 0 counts as reaching itself. The
    // loop accordingly begins at row 1.
    std::vector<int> counts(static_cast<std::size_t>(width), 1);
    const std::size_t iterations = stats.size() / static_cast<std::size_t>(width);
    for (std::size_t t = 1; t < iterations; ++t)
        for (int j = 0; j < width; ++j)
            if (ReachesObserved(stats[t * static_cast<std::size_t>(width) + static_cast<std::size_t>(j)],
                                stats[static_cast<std::size_t>(j)]))
                ++counts[static_cast<std::size_t>(j)];
    return counts;
}

} // namespace

TEST(FastEvaluation, EveryKernelVariantAgreesWithTheStraightforwardRoute)
{
    // The cases cover q above p, p above q, both blocks wider than the number of specimens (n =
    // 9), and dimensions equal to both widths (all 6).
    struct Shape {
        int n, p, q, k;
    } shapes[] = {{30, 4, 11, 3}, {25, 9, 5, 4}, {9, 12, 14, 3}, {14, 6, 6, 6}};
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(testing::Message() << "n " << sh.n << " p " << sh.p << " q " << sh.q);
        std::mt19937_64 rng(PlsTestSeed() + static_cast<std::uint64_t>(sh.p));
        const BlockPair pair = CorrelatedBlocks(rng, sh.n, sh.p, sh.q, 2, 1.0);
        const PreparedBlocks b = Prepare(*pair.block1, *pair.block2, sh.k);
        // The number of singular-value rows. It is one less than the dimensions when these fill
        // nLargerBlock: with both at 3 it would be 2.
        const int G = b.nDims < b.nLargerBlock ? b.nDims : b.nDims - 1;
        // The covariance matrix joins both blocks, so the part within block 1 starts at (0, 0)
        // with size p and the part within block 2 at (p, p) with size q. The problem refers to
        // matrices owned by b, which has to stay alive through the runs.
        const PermutationProblem problem{*b.Block1, *b.Block2, sh.n, b.p, b.q, b.nDims, G,
                                         DenseBlock(*b.AllCovariances, 0, 0, b.p, b.p),
                                         DenseBlock(*b.AllCovariances, b.p, b.p, b.q, b.q)};
        RunSettings plainSettings;
        // The reference run sorts with the heap, and the fast runs keep the default sort.
        // Agreement thus also depends on both sorts giving the same permutations.
        plainSettings.sort = PermutationSource::Sort::Heap;
        RandomGenerator g0(0);
        const auto plain = RunPermutations(
            problem, 120, g0, [&] { return MakeStraightforwardEvaluator(problem); }, plainSettings, NoProgress());
        for (KernelChoice choice : {KernelChoice::Best, KernelChoice::Avx2, KernelChoice::Baseline}) {
            const FastSetupPtr setup = MakeFastSetup(problem, choice);
            ASSERT_TRUE(setup);
            SCOPED_TRACE(FastKernelName(*setup));
            // Sizes that do not divide evenly, 120 by 16 or 16 by 3, on two threads, so that the
            // results must still be put together in the right order.
            RunSettings settings;
            settings.threads = 2;
            settings.batch = 16;
            settings.grain = 3;
            // Restarted at seed 0 for every kernel. Continuing the generator of the previous
            // kernel would compare different permutations.
            RandomGenerator g(0);
            const auto fast = RunPermutations(
                problem, 120, g, [&] { return MakeFastEvaluator(*setup, problem); }, settings, NoProgress());
            EXPECT_EQ(g.seed(), g0.seed());
            ASSERT_EQ(fast.size(), plain.size());
            for (std::size_t i = 0; i < fast.size(); ++i)
                ASSERT_THAT(fast[i], NearRel(plain[i], 1e-9)) << "value " << i;
            // The values may differ by rounding, but the counts have to be identical. That works
            // because ReachesObserved treats values within its relative tolerance as ties.
            EXPECT_EQ(CountsOf(fast, problem.width()), CountsOf(plain, problem.width()));
        }
    }
}
