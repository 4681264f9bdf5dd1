/*
 * Sums products of the columns of two packed matrices over their n rows, one tile of the output at
 * a time, with a portable kernel and, where the x86 variants are built, two vector ones. Both
 * inputs come as panels, a few columns wide, stored row by row; the output is row-major, with a
 * row per column of A and a column per column of B. SelectCrossKernel picks a kernel by the
 * caller's choice and what the processor supports, and returns it with its B panel width. B has to
 * be packed to that width before the kernel is called, because the kernel derives every offset
 * from it.
 */
#include "pls/cross_products.h"

#include <algorithm>
#include <cstddef>

#ifdef KORVANE_PLS_X86_VARIANTS
#include <immintrin.h>
#endif

namespace korvane::pls_detail {

namespace {

// Rows per block: a block of one B panel (widthB columns) and of every A
// panel stays in the first-level cache while all (A, B) panel pairs use it.
constexpr int kRowsPerBlock = 64;

// The portable kernel: four columns of A against four of B per tile; the
// compiler keeps the tile in vector registers.
constexpr int kBaselineWidthB = 4;

// Works on whole panels, so each panel must hold n full rows, and out must have room for panelsA *
// kPanelA rows of ld numbers, including any columns that only fill up a last panel. When n is 0
// nothing is written to out.
void CrossBaseline(const double* A, int panelsA, const double* B, int panelsB, int n, double* out)
{
    const std::ptrdiff_t ld = static_cast<std::ptrdiff_t>(panelsB) * kBaselineWidthB;
    const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(n) * kPanelA;
    const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(n) * kBaselineWidthB;
    // With n = 150 the blocks are rows 0..63, 64..127 and 128..149. Each element still adds its
    // products in row order, since the partial sums go through out between blocks, so the block
    // size does not change the order of summation.
    for (int i0 = 0; i0 < n; i0 += kRowsPerBlock) {
        const int i1 = std::min(n, i0 + kRowsPerBlock);
        for (int pb = 0; pb < panelsB; ++pb) {
            const double* bp = B + pb * panelSizeB;
            for (int pa = 0; pa < panelsA; ++pa) {
                const double* ap = A + pa * panelSizeA;
                // The tile's top left element: with panelsB = 3, ld is 12, and pa = 1, pb = 2
                // gives out + 4 * 12 + 8 when kPanelA is 4, which is row 4, column 8.
                double* o = out + static_cast<std::ptrdiff_t>(pa) * kPanelA * ld + pb * kBaselineWidthB;
                double acc[kPanelA][kBaselineWidthB] = {};
                // The first block starts from zero and overwrites whatever out held, so the caller
                // need not clear it; later blocks continue from the sums stored by the block
                // before.
                if (i0 > 0)
                    for (int c = 0; c < kPanelA; ++c)
                        for (int j = 0; j < kBaselineWidthB; ++j)
                            acc[c][j] = o[c * ld + j];
                for (int i = i0; i < i1; ++i) {
                    const double* x = ap + i * kPanelA;
                    const double* y = bp + i * kBaselineWidthB;
                    for (int c = 0; c < kPanelA; ++c)
                        for (int j = 0; j < kBaselineWidthB; ++j)
                            acc[c][j] += x[c] * y[j];
                }
                for (int c = 0; c < kPanelA; ++c)
                    for (int j = 0; j < kBaselineWidthB; ++j)
                        o[c * ld + j] = acc[c][j];
            }
        }
    }
}

#ifdef KORVANE_PLS_X86_VARIANTS

// Four columns of A (broadcast) against two vectors of B columns per tile:
// eight accumulators, two loads and four broadcasts per row.
constexpr int kAvx2WidthB = 8;

// The target attribute lets this one function use AVX2 and FMA whatever the rest of the file is
// compiled for, so it may run only after HasAvx2 has returned true. The tile is written out for
// exactly four columns of A: a different kPanelA needs new code here. A fused multiply-add rounds
// once, so the last bits can differ from the baseline's.
__attribute__((target("avx2,fma"))) void CrossAvx2(const double* A, int panelsA, const double* B, int panelsB,
                                                    int n, double* out)
{
    const std::ptrdiff_t ld = static_cast<std::ptrdiff_t>(panelsB) * kAvx2WidthB;
    const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(n) * kPanelA;
    const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(n) * kAvx2WidthB;
    for (int i0 = 0; i0 < n; i0 += kRowsPerBlock) {
        const int i1 = std::min(n, i0 + kRowsPerBlock);
        for (int pb = 0; pb < panelsB; ++pb) {
            const double* bp = B + pb * panelSizeB;
            for (int pa = 0; pa < panelsA; ++pa) {
                const double* ap = A + pa * panelSizeA;
                double* o = out + static_cast<std::ptrdiff_t>(pa) * kPanelA * ld + pb * kAvx2WidthB;
                // In cRV, R is the column of A and V the half of the B panel: c21 holds column 2
                // of A against B columns 4..7.
                __m256d c00 = _mm256_setzero_pd(), c01 = c00, c10 = c00, c11 = c00;
                __m256d c20 = c00, c21 = c00, c30 = c00, c31 = c00;
                if (i0 > 0) {
                    // Unaligned loads and stores are used throughout, so neither the panels nor
                    // out need 32-byte alignment.
                    c00 = _mm256_loadu_pd(o);
                    c01 = _mm256_loadu_pd(o + 4);
                    c10 = _mm256_loadu_pd(o + ld);
                    c11 = _mm256_loadu_pd(o + ld + 4);
                    c20 = _mm256_loadu_pd(o + 2 * ld);
                    c21 = _mm256_loadu_pd(o + 2 * ld + 4);
                    c30 = _mm256_loadu_pd(o + 3 * ld);
                    c31 = _mm256_loadu_pd(o + 3 * ld + 4);
                }
                for (int i = i0; i < i1; ++i) {
                    const double* x = ap + i * kPanelA;
                    const double* y = bp + i * kAvx2WidthB;
                    const __m256d y0 = _mm256_loadu_pd(y), y1 = _mm256_loadu_pd(y + 4);
                    // One register is reused for the four broadcasts, so the loop needs eight
                    // sums, two B vectors and this one: 11 of the 16 AVX2 registers, with no
                    // spilling forced.
                    __m256d a = _mm256_broadcast_sd(x);
                    c00 = _mm256_fmadd_pd(y0, a, c00);
                    c01 = _mm256_fmadd_pd(y1, a, c01);
                    a = _mm256_broadcast_sd(x + 1);
                    c10 = _mm256_fmadd_pd(y0, a, c10);
                    c11 = _mm256_fmadd_pd(y1, a, c11);
                    a = _mm256_broadcast_sd(x + 2);
                    c20 = _mm256_fmadd_pd(y0, a, c20);
                    c21 = _mm256_fmadd_pd(y1, a, c21);
                    a = _mm256_broadcast_sd(x + 3);
                    c30 = _mm256_fmadd_pd(y0, a, c30);
                    c31 = _mm256_fmadd_pd(y1, a, c31);
                }
                _mm256_storeu_pd(o, c00);
                _mm256_storeu_pd(o + 4, c01);
                _mm256_storeu_pd(o + ld, c10);
                _mm256_storeu_pd(o + ld + 4, c11);
                _mm256_storeu_pd(o + 2 * ld, c20);
                _mm256_storeu_pd(o + 2 * ld + 4, c21);
                _mm256_storeu_pd(o + 3 * ld, c30);
                _mm256_storeu_pd(o + 3 * ld + 4, c31);
            }
        }
    }
}

// The same tile with vectors of eight.
constexpr int kAvx512WidthB = 16;

// Follows the same steps as CrossAvx2, but B panels are 16 columns wide and the second vector
// starts at offset 8. It too is fixed to four columns of A and may run only where HasAvx512 holds.
__attribute__((target("avx512f"))) void CrossAvx512(const double* A, int panelsA, const double* B, int panelsB,
                                                     int n, double* out)
{
    const std::ptrdiff_t ld = static_cast<std::ptrdiff_t>(panelsB) * kAvx512WidthB;
    const std::ptrdiff_t panelSizeA = static_cast<std::ptrdiff_t>(n) * kPanelA;
    const std::ptrdiff_t panelSizeB = static_cast<std::ptrdiff_t>(n) * kAvx512WidthB;
    for (int i0 = 0; i0 < n; i0 += kRowsPerBlock) {
        const int i1 = std::min(n, i0 + kRowsPerBlock);
        for (int pb = 0; pb < panelsB; ++pb) {
            const double* bp = B + pb * panelSizeB;
            for (int pa = 0; pa < panelsA; ++pa) {
                const double* ap = A + pa * panelSizeA;
                double* o = out + static_cast<std::ptrdiff_t>(pa) * kPanelA * ld + pb * kAvx512WidthB;
                __m512d c00 = _mm512_setzero_pd(), c01 = c00, c10 = c00, c11 = c00;
                __m512d c20 = c00, c21 = c00, c30 = c00, c31 = c00;
                if (i0 > 0) {
                    c00 = _mm512_loadu_pd(o);
                    c01 = _mm512_loadu_pd(o + 8);
                    c10 = _mm512_loadu_pd(o + ld);
                    c11 = _mm512_loadu_pd(o + ld + 8);
                    c20 = _mm512_loadu_pd(o + 2 * ld);
                    c21 = _mm512_loadu_pd(o + 2 * ld + 8);
                    c30 = _mm512_loadu_pd(o + 3 * ld);
                    c31 = _mm512_loadu_pd(o + 3 * ld + 8);
                }
                for (int i = i0; i < i1; ++i) {
                    const double* x = ap + i * kPanelA;
                    const double* y = bp + i * kAvx512WidthB;
                    const __m512d y0 = _mm512_loadu_pd(y), y1 = _mm512_loadu_pd(y + 8);
                    __m512d a = _mm512_set1_pd(x[0]);
                    c00 = _mm512_fmadd_pd(y0, a, c00);
                    c01 = _mm512_fmadd_pd(y1, a, c01);
                    a = _mm512_set1_pd(x[1]);
                    c10 = _mm512_fmadd_pd(y0, a, c10);
                    c11 = _mm512_fmadd_pd(y1, a, c11);
                    a = _mm512_set1_pd(x[2]);
                    c20 = _mm512_fmadd_pd(y0, a, c20);
                    c21 = _mm512_fmadd_pd(y1, a, c21);
                    a = _mm512_set1_pd(x[3]);
                    c30 = _mm512_fmadd_pd(y0, a, c30);
                    c31 = _mm512_fmadd_pd(y1, a, c31);
                }
                _mm512_storeu_pd(o, c00);
                _mm512_storeu_pd(o + 8, c01);
                _mm512_storeu_pd(o + ld, c10);
                _mm512_storeu_pd(o + ld + 8, c11);
                _mm512_storeu_pd(o + 2 * ld, c20);
                _mm512_storeu_pd(o + 2 * ld + 8, c21);
                _mm512_storeu_pd(o + 3 * ld, c30);
                _mm512_storeu_pd(o + 3 * ld + 8, c31);
            }
        }
    }
}

// FMA is a processor feature separate from AVX2, and CrossAvx2 uses both. The 512-bit fused
// multiply-add belongs to AVX512F itself, so one test is enough there.
bool HasAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool HasAvx512() { return __builtin_cpu_supports("avx512f"); }

#endif

} // namespace

// Tries the widest kernel first. Avx2 skips AVX-512 even on a processor that has it, and a choice
// the processor cannot run falls through to the baseline instead of failing, so callers must read
// the width from the result, not infer it from their choice.
CrossKernel SelectCrossKernel(KernelChoice choice)
{
#ifdef KORVANE_PLS_X86_VARIANTS
    // Fills in the processor data that __builtin_cpu_supports reads, which matters if this is
    // called during static initialisation, before the runtime has done so.
    __builtin_cpu_init();
    if (choice == KernelChoice::Best && HasAvx512())
        return {"avx512", Isa::Avx512, kAvx512WidthB, CrossAvx512};
    if ((choice == KernelChoice::Best || choice == KernelChoice::Avx2) && HasAvx2())
        return {"avx2", Isa::Avx2, kAvx2WidthB, CrossAvx2};
#else
    (void)choice;
#endif
    return {"baseline", Isa::Baseline, kBaselineWidthB, CrossBaseline};
}

} // namespace korvane::pls_detail
