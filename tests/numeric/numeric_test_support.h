#pragma once
// Helpers of the numeric tests: seeded random matrices, small literal
// matrices, norms, and plain textbook transcriptions of the algorithms.
//
// The seed of every random case comes from KORVANE_TEST_SEED when it is set
// (decimal), otherwise from a fixed default, and is printed with each failure.

#include "model/matrix.h"
#include "model/vectors.h"
#include "numeric/parallel.h"
#include "numeric/parallel_tasks.h"
#include "numeric/vector_variants.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace korvane::test {

std::uint64_t TestSeed();

// Limits the vector instructions of the numeric kernels for one scope, so
// that every variant the processor runs can be compared with the plain
// transcriptions.
struct VectorIsaScope {
    explicit VectorIsaScope(numeric_detail::VectorIsa widest) { numeric_detail::LimitVectorIsa(widest); }
    ~VectorIsaScope() { numeric_detail::LimitVectorIsa(numeric_detail::VectorIsa::Avx512); }
    VectorIsaScope(const VectorIsaScope&) = delete;
    VectorIsaScope& operator=(const VectorIsaScope&) = delete;
};

// Threads and vector instructions to run a bit-for-bit comparison under.
struct Execution {
    int threads;
    numeric_detail::VectorIsa isa;
    std::string Name() const;
};
const std::vector<Execution>& Executions();

// Sets the number of threads of the numeric routines for one scope; with
// more than one, even the small cases of the tests are shared out.
struct ThreadsScope {
    explicit ThreadsScope(int threads)
    {
        SetNumericThreads(threads);
        numeric_detail::threadedWorkFloor.store(threads > 1 ? 0.0 : numeric_detail::kWorthThreads);
    }
    ~ThreadsScope()
    {
        SetNumericThreads(0);
        numeric_detail::threadedWorkFloor.store(numeric_detail::kWorthThreads);
    }
    ThreadsScope(const ThreadsScope&) = delete;
    ThreadsScope& operator=(const ThreadsScope&) = delete;
};

std::string SeedNote(); // "seed = ..." for SCOPED_TRACE

// Elements uniform in [-1, 1).
std::unique_ptr<Tmatrix> RandomMatrix(std::mt19937_64& rng, int rows, int cols, const std::string& comment = "A");
// A random symmetric matrix (both triangles).
std::unique_ptr<Tmatrix> RandomSymmetric(std::mt19937_64& rng, int n, const std::string& comment = "S");
// A rows x cols matrix of rank r: the product of two random factors.
std::unique_ptr<Tmatrix> RandomOfRank(std::mt19937_64& rng, int rows, int cols, int rank);
// Rows given in reading order.
std::unique_ptr<Tmatrix> Literal(int rows, int cols, std::initializer_list<double> values,
                                 const std::string& comment = "A", Tkind kind = Tkind::Rectangular);
std::unique_ptr<Tmatrix> Transposed(const Tmatrix& a);
std::unique_ptr<Tmatrix> Copy(const Tmatrix& a);

double FrobeniusNorm(const Tmatrix& a);
// Largest |element| of the leading rows x cols block.
double MaxAbs(const Tmatrix& a, int rows, int cols);
// Largest |(Q'Q - I)[i][j]| over the first `cols` columns of Q (rows x ...).
double OrthonormalityError(const Tmatrix& q, int rows, int cols);
// True when the two matrices hold bit-identical leading rows x cols blocks.
bool SameBits(const Tmatrix& a, const Tmatrix& b, int rows, int cols);

// --- plain transcriptions ----------------------------------------------------------
// The algorithms as written in their textbook form, row by row through the
// checked accessors and with the straightforward loop order. The optimised
// routines walk the storage differently; these give the yardstick that their
// results are nevertheless bit-identical.

// Golub-Reinsch without the final ordering step; w has n + 1 slots (1-based).
void PlainGolubReinsch(Tmatrix& a, int m, int n, std::vector<double>& w, Tmatrix& v);
void PlainLUDCMP(Tmatrix& a, int n, std::vector<int>& indx, double& d);
void PlainTridiagonalize(Tmatrix& a, int n, std::vector<double>& d, std::vector<double>& e);
// Returns false instead of failing when an eigenvalue does not converge.
bool PlainTridiagonalQL(std::vector<double>& d, std::vector<double>& e, int n, Tmatrix& z);

} // namespace korvane::test
