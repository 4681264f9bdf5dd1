#pragma once
// The permutations of the tests, drawn in their order from the caller's
// generator: the identity first, then each one the previous one reordered by
// n fresh keys sorted into non-increasing order.
//
// The keys of one permutation are n consecutive numbers of a generator with
// period 2^32, so they are distinct and their non-increasing order is unique:
// the heap sort of the numeric routines and the bucket sort used here for
// speed give the same permutation.

#include "model/vectors.h"
#include "pls/draw_source.h"
#include "pls/random_generator.h"

#include <cstdint>
#include <vector>

namespace korvane::pls_detail {

class PermutationSource final : public DrawSource {
public:
    enum class Sort { Heap, Bucket };

    PermutationSource(int n, RandomGenerator& generator, Sort sort);

    // Writes the permutation of the next iteration into dst (n 0-based row
    // numbers): the identity the first time, then each call draws n keys.
    void Next(std::int32_t* dst) override;

private:
    void ReorderHeap();
    void ReorderBucket();

    int n_;
    RandomGenerator& generator_;
    Sort sort_;
    bool first_ = true;
    TiVect perm_;
    TVect keys_;
    std::vector<std::uint32_t> seeds_, seedsTmp_;
    std::vector<std::int32_t> permTmp_;
    std::vector<int> bucketStart_;
};

} // namespace korvane::pls_detail
