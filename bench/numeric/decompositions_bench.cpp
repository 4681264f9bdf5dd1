// Speed of the two decompositions against the reference LAPACK:
//   SVD                          vs dgesvd (JOBU = JOBVT = 'A')
//   Tridiagonalize + TridiagonalQL vs dsyev (JOBZ = 'V')
// on random square matrices of order 50, 100, 200 and 400. Every timed
// iteration starts from a fresh copy of the same matrix. After the runs the
// program prints, per order, our time divided by LAPACK's (median CPU time of
// the repetitions); the target is a ratio of at most 2.
//
// Run it through bench/numeric/run.sh, which links Debian's reference
// LAPACK/BLAS (not an optimised BLAS) and shows which libraries are loaded.
#include "model/matrix.h"
#include "model/vectors.h"
#include "numeric/decompositions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
// Fortran interfaces; the trailing arguments are the hidden lengths of the
// character arguments.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t jobuLength, std::size_t jobvtLength);
// Each character argument is passed as one letter, so the callers give 1 for both hidden lengths.
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, std::size_t jobzLength, std::size_t uploLength);
}

namespace {

using korvane::Tkind;
using korvane::Tmatrix;
using korvane::TVect;

// Column-major n x n, uniform in [-1, 1); symmetric when asked.
std::vector<double> RandomSquare(int n, bool symmetric, unsigned seed)
{
    // The seed alone decides the matrix, so two benchmarks that pass the same seed and order work
    // on identical input.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (auto& x : a)
        x = u(rng);
    // The lower triangle is copied over the upper one, which makes the two agree exactly. With n =
    // 3, j = 2 and i = 0, a[6] (row 0, column 2) takes the value of a[2] (row 2, column 0).
    if (symmetric)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < j; ++i)
                a[static_cast<std::size_t>(j) * n + i] = a[static_cast<std::size_t>(i) * n + j];
    return a;
}

// Copies the n * n values in storage order. A matrix and its transpose have the same singular
// values, and a symmetric matrix is its own transpose, so the checks on the values do not depend
// on row or column order.
std::unique_ptr<Tmatrix> ToMatrix(const std::vector<double>& a, int n)
{
    auto m = std::make_unique<Tmatrix>("A", Tkind::Rectangular, n, n);
    std::copy(a.begin(), a.end(), m->data());
    return m;
}

// The matrix is rebuilt inside the timed loop, so its allocation and copy count in the measured
// time. w and v start out null and keep the previous iteration's results afterwards; SVD must have
// set w by the time it is dereferenced.
void KorvaneSVD(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // LapackSVD uses the same seed formula, so both sides decompose the same matrix: order 50 uses
    // seed 1284 in each. Change the two together or the ratio compares different problems.
    const auto source = RandomSquare(n, false, 1234u + static_cast<unsigned>(n));
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    for (auto _ : state) {
        auto a = ToMatrix(source, n);
        korvane::SVD(a, n, n, w, v);
        benchmark::DoNotOptimize(a->data());
        benchmark::DoNotOptimize(w->data());
    }
}

void LapackSVD(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto source = RandomSquare(n, false, 1234u + static_cast<unsigned>(n));
    std::vector<double> a(source.size()), s(static_cast<std::size_t>(n)), u(source.size()), vt(source.size());
    // A work length of -1 makes this a workspace query: dgesvd only writes the best length into
    // size and decomposes nothing. That keeps the query and the allocation of work outside the
    // timed loop.
    int info = 0, query = -1;
    double size = 0.0;
    dgesvd_("A", "A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &size, &query, &info, 1, 1);
    const int lwork = static_cast<int>(size);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        // dgesvd destroys its input, so the copy is needed before each call. The sizes are equal,
        // so the assignment reuses the storage.
        a = source;
        dgesvd_("A", "A", &n, &n, a.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info, 1,
                1);
        benchmark::DoNotOptimize(u.data());
        benchmark::DoNotOptimize(s.data());
    }
    // Each iteration has the same input, so the status left by the last call stands for them all.
    if (info != 0)
        state.SkipWithError("dgesvd failed");
}

// The matrix is allocated once and refilled in each iteration, because the decomposition works in
// place. Tridiagonalize has to come first: TridiagonalQL takes over its d, e and transformed
// matrix, and leaves the eigenvalues in d.
void KorvaneEigen(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto source = RandomSquare(n, true, 4321u + static_cast<unsigned>(n));
    auto a = ToMatrix(source, n);
    TVect d(n), e(n);
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), a->data());
        korvane::Tridiagonalize(*a, n, d, e);
        korvane::TridiagonalQL(d, e, n, *a);
        benchmark::DoNotOptimize(a->data());
        benchmark::DoNotOptimize(d.data());
    }
}

void LapackEigen(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto source = RandomSquare(n, true, 4321u + static_cast<unsigned>(n));
    std::vector<double> a(source.size()), w(static_cast<std::size_t>(n));
    int info = 0, query = -1;
    double size = 0.0;
    // The same kind of workspace query as in LapackSVD. "L" makes dsyev read just the lower
    // triangle, which is enough for a symmetric matrix.
    dsyev_("V", "L", &n, a.data(), &n, w.data(), &size, &query, &info, 1, 1);
    const int lwork = static_cast<int>(size);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        // With "V" the eigenvectors replace the matrix, so the next call needs the source again.
        a = source;
        dsyev_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(w.data());
    }
    if (info != 0)
        state.SkipWithError("dsyev failed");
}

// The argument becomes state.range(0) and also the "/50" part of the run's name, by which
// RatioReporter finds the times. A new order must be added to the list in Finalize too, or it gets
// no ratio line.
void Orders(benchmark::internal::Benchmark* b)
{
    for (int n : {50, 100, 200, 400})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

// The function names registered here are the strings Finalize looks up, so renaming a benchmark
// means changing them there as well.
BENCHMARK(KorvaneSVD)->Apply(Orders);
BENCHMARK(LapackSVD)->Apply(Orders);
BENCHMARK(KorvaneEigen)->Apply(Orders);
BENCHMARK(LapackEigen)->Apply(Orders);

// Both libraries must agree on the values before their times mean anything.
bool SameValues(int n)
{
    // Fixed seeds make the check repeatable: it gives the same verdict on each start of the same
    // build.
    const auto general = RandomSquare(n, false, 99u);
    auto a = ToMatrix(general, n);
    std::unique_ptr<TVect> w;
    std::unique_ptr<Tmatrix> v;
    korvane::SVD(a, n, n, w, v);
    std::vector<double> la = general, s(static_cast<std::size_t>(n)), u(general.size()), vt(general.size());
    int info = 0, query = -1;
    double size = 0.0;
    dgesvd_("A", "A", &n, &n, la.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &size, &query, &info, 1, 1);
    int lwork = static_cast<int>(size);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgesvd_("A", "A", &n, &n, la.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info, 1, 1);
    // The singular values are compared index by index without sorting. dgesvd returns them in
    // descending order, so SVD must do the same to pass.
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(s[static_cast<std::size_t>(i)] - w->data()[i]));

    const auto symmetric = RandomSquare(n, true, 98u);
    auto sm = ToMatrix(symmetric, n);
    TVect d(n), e(n);
    korvane::Tridiagonalize(*sm, n, d, e);
    korvane::TridiagonalQL(d, e, n, *sm);
    // Sorted copies are compared here, so TridiagonalQL may leave its eigenvalues in any order;
    // dsyev returns them ascending.
    std::vector<double> ours(d.data(), d.data() + n);
    std::sort(ours.begin(), ours.end());
    std::vector<double> ls = symmetric, ev(static_cast<std::size_t>(n));
    dsyev_("V", "L", &n, ls.data(), &n, ev.data(), &size, &query, &info, 1, 1);
    lwork = static_cast<int>(size);
    // The buffer is resized for dsyev, whose needs differ from those of dgesvd; the zeros
    // themselves do not matter.
    work.assign(static_cast<std::size_t>(lwork), 0.0);
    dsyev_("V", "L", &n, ls.data(), &n, ev.data(), work.data(), &lwork, &info, 1, 1); // ascending
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(ev[static_cast<std::size_t>(i)] - ours[static_cast<std::size_t>(i)]));
    std::printf("Largest difference from LAPACK in the values (order %d): %.3g\n", n, worst);
    // The limit is an absolute difference, not one relative to the size of the values.
    return info == 0 && worst < 1e-10;
}

// The console report, then the ratios of the median CPU times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    // Stores one time per benchmark and order under a key such as "KorvaneSVD/50". With
    // repetitions the median aggregate is taken and the single runs are passed over; without them
    // there is no aggregate, so the one run supplies the time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median_[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                median_[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
    }

    // Prints the table after the last run, when median_ is complete. Times of 6 ms and 3 ms give a
    // ratio of 2.00, just within the target.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        out << "\nKorvane time / reference LAPACK time (median CPU time; target <= 2):\n";
        char line[160];
        std::snprintf(line, sizeof line, "%6s %10s %10s %8s   %10s %10s %8s\n", "order", "SVD ms", "dgesvd ms", "ratio",
                      "eigen ms", "dsyev ms", "ratio");
        out << line;
        // The orders are text because they form part of the lookup key.
        for (const char* n : {"50", "100", "200", "400"}) {
            const double s1 = Get("KorvaneSVD", n), s2 = Get("LapackSVD", n);
            const double e1 = Get("KorvaneEigen", n), e2 = Get("LapackEigen", n);
            // A filter on the command line can leave benchmarks out. An order without any LAPACK
            // time is skipped; if one of the two is absent, its ratio is printed as 0.00 instead
            // of dividing by zero.
            if (s2 <= 0 && e2 <= 0)
                continue;
            std::snprintf(line, sizeof line, "%6s %10.3f %10.3f %8.2f   %10.3f %10.3f %8.2f\n", n, s1, s2,
                          s2 > 0 ? s1 / s2 : 0.0, e1, e2, e2 > 0 ? e1 / e2 : 0.0);
            out << line;
        }
    }

private:
    double Get(const std::string& function, const std::string& n) const
    {
        // A missing entry gives 0.0, which Finalize takes to mean that the benchmark did not run.
        const auto it = median_.find(function + "/" + n);
        return it == median_.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> median_;
};

} // namespace

// Initialize removes the options it knows from argv, so whatever remains is reported as an error.
// The agreement check comes before the timing, and a failure there ends the program with status 1.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!SameValues(60)) {
        std::fprintf(stderr, "LAPACK and Korvane disagree: the comparison would be meaningless\n");
        return 1;
    }
    // Colours only on a terminal, so that a saved report stays readable.
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
