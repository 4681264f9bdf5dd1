#pragma once
// The instruction sets the permutation tests have variants for, and the
// helpers that let one piece of code be compiled for each of them.

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
// Variants compiled for wider vector instructions than the platform's baseline.
#define KORVANE_PLS_X86_VARIANTS 1
#endif

#if defined(__GNUC__) || defined(__clang__)
// Helpers inlined into the variants are compiled for the variant's instructions.
#define KORVANE_PLS_INLINE [[gnu::always_inline]] inline
#else
#define KORVANE_PLS_INLINE inline
#endif

namespace korvane::pls_detail {

enum class Isa { Baseline, Avx2, Avx512 };

} // namespace korvane::pls_detail
