#pragma once
// Permutations restricted to groups: a specimen only ever meets specimens of
// its own group, so that the test asks about the covariation within the
// groups and not about the differences between them.
//
// The draws follow the unrestricted ones as closely as they can: the identity
// first, then per permutation n fresh keys drawn as always (one per
// position), and each group's positions reordered among themselves by the
// keys of those positions in non-increasing order. With one group this is
// exactly the unrestricted permutation.

#include "pls/draw_source.h"
#include "pls/random_generator.h"

#include <cstdint>
#include <vector>

namespace korvane::pls_detail {

class GroupedPermutationSource final : public DrawSource {
public:
    // groupOf: per position (specimen), its group, 0-based.
    GroupedPermutationSource(const std::vector<int>& groupOf, RandomGenerator& generator);

    void Next(std::int32_t* dst) override;

private:
    void Reorder();

    RandomGenerator& generator_;
    std::vector<std::vector<int>> positions_; // per group, its positions in increasing order
    std::vector<std::int32_t> perm_, moved_;
    std::vector<double> keys_;
    std::vector<int> order_;
    bool first_ = true;
};

} // namespace korvane::pls_detail
