#pragma once
// Kernels compiled for wider vector registers than the platform's baseline
// and chosen at run time; not part of the numeric routines' public interface.
//
// The numeric library is built without fused multiply-adds, so a variant
// does the same multiplications and additions, element by element, as the
// baseline and gives the same bits; only the number of elements per
// instruction changes. A kernel is written once, inlined into one function
// per variant (KORVANE_TARGET_AVX2, KORVANE_TARGET_AVX512), and ChooseVariant
// picks among them.

#include <algorithm>
#include <atomic>

namespace korvane::numeric_detail {

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define KORVANE_NUMERIC_X86_VARIANTS 1
#define KORVANE_TARGET_AVX2 __attribute__((target("avx2")))
#define KORVANE_TARGET_AVX512 __attribute__((target("avx512f")))
#else
// Elsewhere the "variants" are more copies of the baseline, never chosen.
#define KORVANE_TARGET_AVX2
#define KORVANE_TARGET_AVX512
#endif

#if defined(__GNUC__) || defined(__clang__)
// Helpers inlined into the variants are compiled for the variant's instructions.
#define KORVANE_NUMERIC_INLINE [[gnu::always_inline]] inline
#else
#define KORVANE_NUMERIC_INLINE inline
#endif

// Vectors of 2, 4 and 8 doubles (GCC and Clang vector extensions); each
// variant compiles them to its own registers.
typedef double Doubles2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Doubles4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Doubles8 __attribute__((vector_size(8 * sizeof(double))));

// A vector with every lane x is written x - V{} in the kernels: x - 0 is x
// exactly, the sign of a zero included, whereas V{} + x would turn -0 into
// +0.

enum class VectorIsa { Baseline, Avx2, Avx512 };

// The widest variant the processor runs.
inline VectorIsa BestVectorIsa()
{
#ifdef KORVANE_NUMERIC_X86_VARIANTS
    static const VectorIsa best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return VectorIsa::Avx512;
        if (__builtin_cpu_supports("avx2"))
            return VectorIsa::Avx2;
        return VectorIsa::Baseline;
    }();
    return best;
#else
    return VectorIsa::Baseline;
#endif
}

// The widest variant to use: all the processor runs unless a test limits it
// (to compare the variants with each other).
inline std::atomic<int> vectorIsaLimit{static_cast<int>(VectorIsa::Avx512)};
inline void LimitVectorIsa(VectorIsa widest) { vectorIsaLimit.store(static_cast<int>(widest)); }

// The variant of a kernel for this processor.
template <class F>
F ChooseVariant(F baseline, F avx2, F avx512)
{
    const int usable = std::min(static_cast<int>(BestVectorIsa()), vectorIsaLimit.load(std::memory_order_relaxed));
    switch (static_cast<VectorIsa>(usable)) {
    case VectorIsa::Avx512:
        return avx512;
    case VectorIsa::Avx2:
        return avx2;
    case VectorIsa::Baseline:
        break;
    }
    return baseline;
}

} // namespace korvane::numeric_detail
