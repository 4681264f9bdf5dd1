#pragma once
// The inner kernel of the fast permutation tests: the cross products of two
// blocks whose rows (specimens) are stored in packed panels,
//     out(b, a) = sum over rows i of A(i, a) * B(i, b),
// blocked over the rows so that the panels in use stay in the first-level
// cache. A holds kPanelA columns per panel and B `widthB` columns per panel
// (the kernel's vector width times two), each panel being n rows of its
// columns stored contiguously; out is column-major with leading dimension
// panelsB * widthB and is overwritten.
//
// Variants for the instruction sets of the processor (AVX-512, AVX2 with
// FMA, and the baseline of the platform) are chosen at run time; they differ
// only in the rounding of the sums.

#include "pls/instruction_sets.h"

namespace korvane::pls_detail {

constexpr int kPanelA = 4;

enum class KernelChoice { Best, Avx2, Baseline };

struct CrossKernel {
    const char* name;
    Isa isa;
    int widthB;
    void (*run)(const double* A, int panelsA, const double* B, int panelsB, int n, double* out);
};

// The fastest variant the processor supports, or a slower one on request
// (for tests); a request the processor cannot serve gives the baseline.
CrossKernel SelectCrossKernel(KernelChoice choice);

} // namespace korvane::pls_detail
