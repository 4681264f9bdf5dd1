#include "pls/permutation_source.h"

#include "numeric/decompositions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::pls_detail {

PermutationSource::PermutationSource(int n, RandomGenerator& generator, Sort sort)
    : n_(n), generator_(generator), sort_(sort), perm_(n), keys_(sort == Sort::Heap ? n : 0)
{
    for (int i = 0; i < n; ++i)
        perm_.data()[i] = i;
    if (sort == Sort::Radix) {
        seeds_.resize(static_cast<std::size_t>(n));
        seedsTmp_.resize(static_cast<std::size_t>(n));
        permTmp_.resize(static_cast<std::size_t>(n));
    }
}

void PermutationSource::Next(std::int32_t* dst)
{
    if (!first_) {
        if (sort_ == Sort::Heap)
            ReorderHeap();
        else
            ReorderRadix();
    }
    first_ = false;
    std::copy_n(perm_.data(), n_, dst);
}

void PermutationSource::ReorderHeap()
{
    for (int i = 0; i < n_; ++i)
        keys_.data()[i] = generator_.Next();
    SortDescending(keys_, perm_, n_);
}

// Least-significant-digit radix sort of the keys' 32-bit seeds (a key is its
// seed times 2^-32, so the seeds order the keys) into non-increasing order,
// four stable passes of eight bits, carrying the permutation along.
void PermutationSource::ReorderRadix()
{
    std::uint32_t* keys = seeds_.data();
    std::uint32_t* keysTmp = seedsTmp_.data();
    std::int32_t* vals = perm_.data();
    std::int32_t* valsTmp = permTmp_.data();
    std::array<std::array<int, 256>, 4> counts{};
    for (int i = 0; i < n_; ++i) {
        generator_.Next();
        const std::uint32_t key = ~generator_.seed(); // ascending in ~seed = descending in seed
        keys[i] = key;
        for (int d = 0; d < 4; ++d)
            ++counts[static_cast<std::size_t>(d)][(key >> (8 * d)) & 0xFFu];
    }
    for (int d = 0; d < 4; ++d) {
        auto& count = counts[static_cast<std::size_t>(d)];
        int start = 0;
        for (int& c : count) {
            const int size = c;
            c = start;
            start += size;
        }
        const int shift = 8 * d;
        for (int i = 0; i < n_; ++i) {
            const int pos = count[(keys[i] >> shift) & 0xFFu]++;
            keysTmp[pos] = keys[i];
            valsTmp[pos] = vals[i];
        }
        std::swap(keys, keysTmp);
        std::swap(vals, valsTmp);
    }
    // After an even number of passes the sorted values are back in perm_.
}

} // namespace korvane::pls_detail
