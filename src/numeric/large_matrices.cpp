// LU decomposition, inverse columns, symmetric eigen decomposition and tall
// products through LAPACK and BLAS, for the matrices of large
// configurations.
//
// OpenBLAS runs every call on the calling thread (its own threads are
// switched off once, before the first call): a library that shares one call
// over its threads adds its partial sums in an order that depends on their
// number, and its threads spin badly on a busy machine. The parallel work is
// ours instead, cut into pieces of kPiece columns whose edges do not depend
// on the number of threads.
#include "numeric/large_matrices.h"

#include "model/ezel_exception.h"
#include "model/large_storage.h"
#include "numeric/internal.h"
#include "numeric/parallel_tasks.h"

#include <cblas.h>
#include <lapack.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <mutex>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace korvane {

using numeric_detail::Columns;
using numeric_detail::ColumnsOf;
using numeric_detail::RequireFull;
using numeric_detail::RequireLength;

namespace {

// Columns per piece of parallel work, and per panel of the LU decomposition
// (a multiple of the piece, so that the pieces right of every panel keep
// their edges).
constexpr int kPiece = 64;
constexpr int kPanel = 128;
// Relative difference of magnitudes below which the sign rule takes two
// components for equal (see FixSign).
constexpr double kSignTie = 1e-6;
// Reflectors per block when the orthogonal matrix of the reduction is applied.
constexpr int kReflectors = 32;

// OpenBLAS starts a thread for every core as soon as it is loaded, before
// main, although most analyses never call it; idle threads would also take
// their share of the signals sent to the program (the result files count on
// the thread that renames them holding the signals back). Where the memory
// the program may map is limited (ulimit -v, a batch system's memory limit)
// a machine with many cores has not enough of it for all of them, and
// OpenBLAS answers a thread it cannot start by raising SIGINT: the program
// would end before main, without a word. The library counts the cores the
// program may run on, so an entry of .preinit_array, which runs before any
// library's initialisation, lets the program run on one core while the
// libraries start (unless the user chose the library's threads), and the
// program gets all its cores back right after. (The environment cannot be
// changed that early: the C library sets it up only later.) Threads the
// user's choice started are stopped. The library starts its threads again at
// its first call that shares out work, which only the eigen decomposition of
// a large configuration makes.
cpu_set_t gCoresAtStart;
bool gOneCoreAtLoad = false;

void OneCoreWhileLibrariesStart(int, char**, char** environment)
{
    for (char** e = environment; e && *e; ++e)
        for (const char* chosen : {"OPENBLAS_NUM_THREADS=", "GOTO_NUM_THREADS=", "OMP_NUM_THREADS="})
            if (std::strncmp(*e, chosen, std::strlen(chosen)) == 0)
                return;
    if (sched_getaffinity(0, sizeof gCoresAtStart, &gCoresAtStart) != 0 || CPU_COUNT(&gCoresAtStart) <= 1)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &gCoresAtStart)) {
            CPU_SET(cpu, &one);
            break;
        }
    gOneCoreAtLoad = sched_setaffinity(0, sizeof one, &one) == 0;
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const oneCoreWhileLibrariesStart)(int, char**, char**) =
    &OneCoreWhileLibrariesStart;

// The first of the program's own initialisations, after the libraries':
// nothing of the program may start a thread on the one core first.
extern "C" void blas_thread_shutdown_(void);
[[gnu::constructor(101)]] void AllCoresOnceLibrariesStarted()
{
    if (gOneCoreAtLoad)
        sched_setaffinity(0, sizeof gCoresAtStart, &gCoresAtStart);
    openblas_set_num_threads(1);
    blas_thread_shutdown_();
}

void SingleThreadedLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
}

// The Householder reduction and the divide and conquer have long serial
// stretches of matrix-vector products that only the library can share out;
// it does so over a fixed number of threads, whatever the numeric threads
// and the machine's cores are, so that the sums and hence the results stay
// the same on every machine (a machine with fewer cores runs them in turn).
// Beyond four threads these memory-bound steps gain little, and on a busy
// machine the library's spinning threads lose much.
constexpr int kLibraryThreads = 4;

class LibraryThreads {
public:
    LibraryThreads()
    {
        SingleThreadedLibrary();
        openblas_set_num_threads(kLibraryThreads);
    }
    // The library's threads would spin on for a while, taking cores from the
    // work that follows: they are stopped.
    ~LibraryThreads()
    {
        openblas_set_num_threads(1);
        blas_thread_shutdown_();
    }
    LibraryThreads(const LibraryThreads&) = delete;
    LibraryThreads& operator=(const LibraryThreads&) = delete;
};

// Address space a call of the library takes for its work (a buffer of
// OpenBLAS, 128 MB on x86-64, kept for the next call), and the share of the
// program's limit on its address space (ulimit -v; none: every core) the
// buffers of the pieces run side by side may take. OpenBLAS waits for ever
// for a buffer it cannot get, so with a limit fewer pieces run at once.
constexpr long long kLibraryCallBytes = 128LL << 20;
constexpr long long kLimitForLibraryCalls = 2; // one part in

int LibraryCallThreads()
{
    static const int most = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 0;
        const long long share = static_cast<long long>(limit.rlim_cur) / kLimitForLibraryCalls;
        return static_cast<int>(std::clamp<long long>(share / kLibraryCallBytes, 1, 1 << 16));
    }();
    return most;
}

// Runs task(first, count) over the columns [begin, end) in pieces of
// kPiece columns, aligned at multiples of kPiece from `origin`.
template <typename Task>
void OverColumns(int origin, int begin, int end, double multiplyAdds, Progress& progress, const Task& task)
{
    if (end <= begin)
        return;
    const int p0 = (begin - origin) / kPiece;
    const int p1 = (end - origin + kPiece - 1) / kPiece;
    numeric_detail::RunTasks(
        p1 - p0,
        [&](int p) {
            const int c0 = std::max(begin, origin + (p0 + p) * kPiece);
            const int c1 = std::min(end, origin + (p0 + p + 1) * kPiece);
            task(c0, c1 - c0);
        },
        [&] { CancelPoint(progress); }, multiplyAdds, LibraryCallThreads());
}

// vectors := Q vectors, Q the orthogonal matrix of dsytrd's reduction of the
// upper triangle (h and tau as dsytrd leaves them): what dormtr does, with
// the triangular factors of the block reflectors formed once beforehand and
// the columns of `vectors` shared out in pieces. (dormtr itself may not run
// on one h from several threads: it writes into h while it works.)
void ApplyReflectors(const double* h, int n, const double* tau, double* vectors, int ldv, Progress& progress)
{
    // Q = H(n-1) ... H(1) on rows 1..n-1: reflector i is 1 in row i, zero
    // below, and h(1..i-1, i+1) above; blocks of kReflectors from the first.
    const int k = n - 1;
    if (k <= 0)
        return;
    const std::size_t ldh = static_cast<std::size_t>(n);
    const double* V = h + ldh; // column i of V: column i + 1 of h
    const int blocks = (k + kReflectors - 1) / kReflectors;
    std::vector<double> factors(static_cast<std::size_t>(blocks) * kReflectors * kReflectors, 0.0);
    for (int b = 0; b < blocks; ++b) {
        const int i = b * kReflectors; // 0-based first reflector
        lapack_int rows = i + std::min(kReflectors, k - i), ib = std::min(kReflectors, k - i), lv = n,
                   lt = kReflectors;
        const char direct = 'B', storev = 'C';
        LAPACK_dlarft(&direct, &storev, &rows, &ib, V + static_cast<std::size_t>(i) * ldh, &lv,
                      tau + i, factors.data() + static_cast<std::size_t>(b) * kReflectors * kReflectors, &lt);
    }
    OverColumns(0, 0, n, 2.0 * static_cast<double>(n) * n * n, progress, [&](int c0, int cols) {
        std::vector<double> work(static_cast<std::size_t>(cols) * kReflectors);
        double* c = vectors + static_cast<std::ptrdiff_t>(c0) * ldv;
        for (int b = 0; b < blocks; ++b) {
            const int i = b * kReflectors;
            lapack_int rows = i + std::min(kReflectors, k - i), nc = cols, ib = std::min(kReflectors, k - i),
                       lv = n, lt = kReflectors, lc = ldv, lw = cols;
            const char side = 'L', trans = 'N', direct = 'B', storev = 'C';
            LAPACK_dlarfb(&side, &trans, &direct, &storev, &rows, &nc, &ib,
                          V + static_cast<std::size_t>(i) * ldh, &lv,
                          factors.data() + static_cast<std::size_t>(b) * kReflectors * kReflectors, &lt, c, &lc,
                          work.data(), &lw);
        }
    });
}

// The sign of an eigenvector: its first component whose magnitude is within
// kSignTie of the largest is made positive. (Magnitudes that differ by less
// count as equal, so that rounding cannot choose between them; mirror-image
// landmarks of a symmetric configuration give exactly equal ones.)
void FixSign(double* v, int n)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(v[i]));
    for (int i = 0; i < n; ++i)
        if (std::fabs(v[i]) >= (1.0 - kSignTie) * largest) {
            if (v[i] < 0.0)
                for (int k = 0; k < n; ++k)
                    v[k] = -v[k];
            return;
        }
}

[[noreturn]] void Singular() { throw EzelException("LUDCMP: Problem in calculation - matrix is singular"); }

} // namespace

void LargeLUDecomposition(Tmatrix& a, int n, TiVect& indx, Progress& progress)
{
    RequireFull(a, n, n);
    RequireLength(indx, n);
    if (n <= 0)
        return;
    SingleThreadedLibrary();
    double* A = a.data();
    const int lda = static_cast<int>(a.ld());
    auto at = [&](int i, int j) -> double& { return A[static_cast<std::ptrdiff_t>(j) * lda + i]; };
    // A zero row fails as in LUDCMP, before any work: each piece of columns
    // marks the rows it has a non-zero of.
    const int pieces = (n + kPiece - 1) / kPiece;
    std::vector<char> nonzero(static_cast<std::size_t>(pieces) * static_cast<std::size_t>(n), 0);
    OverColumns(0, 0, n, static_cast<double>(n) * n, progress, [&](int c0, int cols) {
        char* mark = nonzero.data() + static_cast<std::size_t>(c0 / kPiece) * static_cast<std::size_t>(n);
        for (int j = c0; j < c0 + cols; ++j)
            for (int i = 0; i < n; ++i)
                if (at(i, j) != 0.0)
                    mark[i] = 1;
    });
    for (int i = 0; i < n; ++i) {
        bool any = false;
        for (int piece = 0; piece < pieces && !any; ++piece)
            any = nonzero[static_cast<std::size_t>(piece) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)];
        if (!any)
            Singular();
    }

    std::int32_t* ipiv = indx.data();
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int jb = std::min(kPanel, n - j0);
        // The panel: columns j0..j0+jb-1, rows j0..n-1.
        lapack_int m = n - j0, nb = jb, ld = lda, info = 0;
        LAPACK_dgetrf(&m, &nb, &at(j0, j0), &ld, ipiv + j0, &info);
        if (info != 0)
            Singular();
        for (int i = j0; i < j0 + jb; ++i)
            ipiv[i] += j0;
        // The panel's interchanges on the columns left of it, then on those
        // right of it with the triangular solve and the update, in pieces.
        lapack_int k1 = j0 + 1, k2 = j0 + jb, one = 1;
        OverColumns(0, 0, j0, static_cast<double>(jb) * n, progress, [&](int c0, int count) {
            lapack_int cols = count, ldl = lda;
            LAPACK_dlaswp(&cols, &at(0, c0), &ldl, &k1, &k2, ipiv, &one);
        });
        const int rest = n - j0 - jb;
        OverColumns(0, j0 + jb, n, 2.0 * jb * (n - j0) * (n - j0 - jb), progress, [&](int c0, int count) {
            lapack_int cols = count, ldl = lda;
            LAPACK_dlaswp(&cols, &at(0, c0), &ldl, &k1, &k2, ipiv, &one);
            cblas_dtrsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, jb, count, 1.0, &at(j0, j0),
                        lda, &at(j0, c0), lda);
            if (rest > 0)
                cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rest, count, jb, -1.0, &at(j0 + jb, j0), lda,
                            &at(j0, c0), lda, 1.0, &at(j0 + jb, c0), lda);
        });
        CancelPoint(progress);
    }
}

void LargeSolveUnitColumns(const Tmatrix& lu, int n, const TiVect& indx, int first, int last, Tmatrix& X,
                           Progress& progress)
{
    RequireFull(lu, n, n);
    RequireLength(indx, n);
    if (n <= 0 || last < first)
        return;
    RequireFull(X, n, last - first + 1);
    if (first < 1 || last > n) {
        TVect unit(n);
        unit.Puti(first < 1 ? first : last, 1.0); // raises
    }
    const std::int32_t* ipiv = indx.data();
    for (int i = 0; i < n; ++i)
        if (ipiv[i] < 1 || ipiv[i] > n) {
            TVect b(n);
            (void)b.geti(ipiv[i]); // raises
        }
    for (int i = 1; i <= n; ++i)
        if (lu.data()[static_cast<std::ptrdiff_t>(i - 1) * lu.ld() + (i - 1)] == 0.0)
            throw EzelException("Error in lubksb: matrix singular, unable to invert.");
    SingleThreadedLibrary();
    const int count = last - first + 1;
    const int ldx = static_cast<int>(X.ld());
    const int ldl = static_cast<int>(lu.ld());
    OverColumns(0, 0, count, static_cast<double>(n) * n * count, progress, [&](int c0, int cols) {
        double* x = X.data() + static_cast<std::ptrdiff_t>(c0) * ldx;
        for (int c = 0; c < cols; ++c) {
            double* xc = x + static_cast<std::ptrdiff_t>(c) * ldx;
            std::fill(xc, xc + n, 0.0);
            xc[first - 1 + c0 + c] = 1.0;
        }
        lapack_int nn = n, nrhs = cols, la = ldl, lx = ldx, info = 0;
        const char trans = 'N';
        LAPACK_dgetrs(&trans, &nn, &nrhs, lu.data(), &la, ipiv, x, &lx, &info);
    });
}

void LargeSymmetricEigen(const Tmatrix& a, int n, TVect& values, Tmatrix& vectors, Progress& progress)
{
    RequireFull(a, n, n);
    RequireFull(vectors, n, n);
    RequireLength(values, n);
    if (n <= 0)
        return;
    SingleThreadedLibrary();
    const std::size_t nn = static_cast<std::size_t>(n);
    // The reduction reads the upper triangle: mirror a's lower one into it.
    LargeVector<double> h(nn * nn);
    const auto src = ColumnsOf(a);
    // (In tiles, so that the rows read stay in the cache, and in pieces of
    // columns of h over the numeric threads.)
    constexpr int kTile = 64;
    OverColumns(0, 0, n, 0.5 * static_cast<double>(n) * n, progress, [&](int c0, int cols) {
        for (int j0 = c0 + 1; j0 <= c0 + cols; j0 += kTile) {
            const int j1 = std::min(j0 + kTile, c0 + cols + 1);
            for (int i0 = 1; i0 < j1; i0 += kTile)
                for (int i = i0; i < std::min(i0 + kTile, j1); ++i) {
                    const double* column = src.col(i);
                    for (int j = std::max(j0, i); j < j1; ++j)
                        h[static_cast<std::size_t>(j - 1) * nn + static_cast<std::size_t>(i - 1)] = column[j - 1];
                }
        }
    });
    // Householder reduction of the last column first, as Tridiagonalize:
    // the same reflectors, so the same tridiagonal matrix and the same
    // orthogonal matrix, to rounding.
    std::vector<double> d(nn), e(nn), tau(nn);
    std::vector<double> w;
    lapack_int ln = n, info = 0, lwork = -1;
    std::optional<LibraryThreads> library(std::in_place);
    const char upper = 'U';
    double query = 0.0;
    LAPACK_dsytrd(&upper, &ln, h.data(), &ln, d.data(), e.data(), tau.data(), &query, &lwork, &info);
    lwork = std::max<lapack_int>(1, static_cast<lapack_int>(query));
    std::vector<double> work(static_cast<std::size_t>(lwork));
    LAPACK_dsytrd(&upper, &ln, h.data(), &ln, d.data(), e.data(), tau.data(), work.data(), &lwork, &info);
    CancelPoint(progress);

    // Divide and conquer on the tridiagonal matrix, its eigenvectors straight
    // into `vectors` (in increasing order of their values).
    w = d;
    std::vector<double> off(e.begin(), e.end() - 1);
    const int ldv = static_cast<int>(vectors.ld());
    {
        lapack_int lw = -1, liw = -1, iq = 0, lz = ldv;
        const char compz = 'I';
        double q = 0.0;
        LAPACK_dstedc(&compz, &ln, w.data(), off.data(), vectors.data(), &lz, &q, &lw, &iq, &liw, &info);
        lw = static_cast<lapack_int>(q);
        liw = iq;
        // (About n x n numbers: their pages are filled beforehand, as the
        // other large arrays'.)
        LargeVector<double> wk(static_cast<std::size_t>(std::max<lapack_int>(1, lw)));
        std::vector<lapack_int> iwk(static_cast<std::size_t>(std::max<lapack_int>(1, liw)));
        LAPACK_dstedc(&compz, &ln, w.data(), off.data(), vectors.data(), &lz, wk.data(), &lw, iwk.data(), &liw,
                      &info);
        if (info != 0)
            throw EzelException("problem in computation - solution does not converge");
    }
    library.reset();
    CancelPoint(progress);

    // Column j of vectors := the j-th largest eigenvector of the tridiagonal
    // matrix: the columns in reverse order, in pieces of column pairs; then
    // the reflectors and the signs, in pieces of columns.
    for (int j = 1; j <= n; ++j)
        values.data()[j - 1] = w[static_cast<std::size_t>(n - j)];
    const int half = n / 2;
    OverColumns(0, 0, half, static_cast<double>(n) * half, progress, [&](int c0, int cols) {
        for (int j = c0; j < c0 + cols; ++j) {
            double* left = vectors.data() + static_cast<std::ptrdiff_t>(j) * ldv;
            double* right = vectors.data() + static_cast<std::ptrdiff_t>(n - 1 - j) * ldv;
            std::swap_ranges(left, left + n, right);
        }
    });
    ApplyReflectors(h.data(), n, tau.data(), vectors.data(), ldv, progress);
    OverColumns(0, 0, n, 2.0 * n * n, progress, [&](int c0, int cols) {
        for (int j = c0; j < c0 + cols; ++j)
            FixSign(vectors.data() + static_cast<std::ptrdiff_t>(j) * ldv, n);
    });
}

void LargeThinSVD(const Tmatrix& c, int p, int q, TVect& w, Tmatrix& U, Tmatrix& V)
{
    const int r = std::min(p, q);
    RequireFull(c, p, q);
    RequireFull(U, p, r);
    RequireFull(V, q, r);
    RequireLength(w, r);
    if (r <= 0)
        return;
    SingleThreadedLibrary();
    std::vector<double> a(static_cast<std::size_t>(p) * static_cast<std::size_t>(q));
    for (int j = 1; j <= q; ++j)
        std::copy_n(c.data() + static_cast<std::ptrdiff_t>(j - 1) * c.ld(), p,
                    a.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(p));
    std::vector<double> vt(static_cast<std::size_t>(r) * static_cast<std::size_t>(q));
    std::vector<lapack_int> iwork(8 * static_cast<std::size_t>(r));
    const char jobz = 'S';
    lapack_int m = p, n = q, lda = p, ldu = static_cast<lapack_int>(U.ld()), ldvt = r, lwork = -1, info = 0;
    double query = 0.0;
    LAPACK_dgesdd(&jobz, &m, &n, a.data(), &lda, w.data(), U.data(), &ldu, vt.data(), &ldvt, &query, &lwork,
                  iwork.data(), &info);
    lwork = std::max<lapack_int>(1, static_cast<lapack_int>(query));
    std::vector<double> work(static_cast<std::size_t>(lwork));
    LAPACK_dgesdd(&jobz, &m, &n, a.data(), &lda, w.data(), U.data(), &ldu, vt.data(), &ldvt, work.data(), &lwork,
                  iwork.data(), &info);
    if (info != 0)
        throw EzelException("problem in computation - solution does not converge");
    for (int l = 1; l <= r; ++l) {
        double* v = V.data() + static_cast<std::ptrdiff_t>(l - 1) * V.ld();
        for (int j = 0; j < q; ++j)
            v[j] = vt[static_cast<std::size_t>(j) * static_cast<std::size_t>(r) + static_cast<std::size_t>(l - 1)];
    }
    for (int l = r + 1; l <= w.n(); ++l)
        w.data()[l - 1] = 0.0;
}

void LargeProductAtB(int m, int n, int k, const double* A, int lda, const double* B, int ldb, double* C, int ldc)
{
    if (m <= 0 || n <= 0)
        return;
    SingleThreadedLibrary();
    OverColumns(0, 0, n, static_cast<double>(m) * n * k, NoProgress(), [&](int c0, int cols) {
        cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, m, cols, k, 1.0, A, lda,
                    B + static_cast<std::ptrdiff_t>(c0) * ldb, ldb, 0.0, C + static_cast<std::ptrdiff_t>(c0) * ldc,
                    ldc);
    });
}

} // namespace korvane
