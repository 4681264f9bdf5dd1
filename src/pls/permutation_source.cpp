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
    if (sort == Sort::Bucket) {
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
            ReorderBucket();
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

// A bucket sort of the keys' 32-bit seeds (a key is its seed times 2^-32, so
// the seeds order the keys) into non-increasing order, carrying the
// permutation along: the complemented seeds are distributed by their top
// bits into about as many buckets as keys, then each bucket -- one or two
// keys on average, the seeds being uniform -- is put in order by insertion.
void PermutationSource::ReorderBucket()
{
    std::uint32_t* keys = seeds_.data();
    std::uint32_t* sorted = seedsTmp_.data();
    std::int32_t* vals = perm_.data();
    std::int32_t* moved = permTmp_.data();
    int bits = 1;
    while (bits < 16 && (1 << bits) < n_)
        ++bits;
    const int shift = 32 - bits;
    std::vector<int>& start = bucketStart_;
    start.assign(static_cast<std::size_t>(1 << bits) + 1, 0);
    for (int i = 0; i < n_; ++i) {
        generator_.Next();
        const std::uint32_t key = ~generator_.seed(); // ascending in ~seed = descending in seed
        keys[i] = key;
        ++start[(key >> shift) + 1];
    }
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    for (int i = 0; i < n_; ++i) {
        const std::uint32_t key = keys[i];
        const int pos = start[key >> shift]++;
        sorted[pos] = key;
        moved[pos] = vals[i];
    }
    // Bucket b now runs from the end of bucket b - 1 to start[b], its keys in
    // drawing order; put each in order.
    int begin = 0;
    for (std::size_t b = 0; b + 1 < start.size(); ++b) {
        const int end = start[b];
        for (int i = begin + 1; i < end; ++i) {
            const std::uint32_t key = sorted[i];
            const std::int32_t val = moved[i];
            int j = i - 1;
            while (j >= begin && sorted[j] > key) {
                sorted[j + 1] = sorted[j];
                moved[j + 1] = moved[j];
                --j;
            }
            sorted[j + 1] = key;
            moved[j + 1] = val;
        }
        begin = end;
    }
    std::copy_n(moved, n_, vals);
}

} // namespace korvane::pls_detail
