/*
 * Yields, call by call, orderings of the specimens that mix them only within their groups. The
 * constructor sorts the positions into groups, and each Next after the first shuffles the previous
 * ordering again in place, so the draws form a chain and their order matters.
 */
#include "pls/grouped_permutation_source.h"

#include <algorithm>

namespace korvane::pls_detail {

GroupedPermutationSource::GroupedPermutationSource(const std::vector<int>& groupOf, RandomGenerator& generator)
    : generator_(generator), perm_(groupOf.size()), moved_(groupOf.size()), keys_(groupOf.size())
{
    int nGroups = 0;
    for (int g : groupOf)
        nGroups = std::max(nGroups, g + 1);
    positions_.resize(static_cast<std::size_t>(nGroups));
    for (std::size_t i = 0; i < groupOf.size(); ++i) {
        perm_[i] = static_cast<std::int32_t>(i);
        positions_[static_cast<std::size_t>(groupOf[i])].push_back(static_cast<int>(i));
    }
}

void GroupedPermutationSource::Next(std::int32_t* dst)
{
    if (!first_)
        Reorder();
    first_ = false;
    std::copy(perm_.begin(), perm_.end(), dst);
}

void GroupedPermutationSource::Reorder()
{
    for (double& key : keys_)
        key = generator_.Next();
    for (const std::vector<int>& positions : positions_) {
        // The group's positions by their keys, largest first (the keys of a
        // draw are distinct, so the order is unique).
        order_.assign(positions.begin(), positions.end());
        std::sort(order_.begin(), order_.end(), [&](int a, int b) {
            return keys_[static_cast<std::size_t>(a)] > keys_[static_cast<std::size_t>(b)];
        });
        // moved_ holds the new order until it is complete, since writing to perm_ directly would
        // overwrite entries still to be read. Positions {0, 2} with keys 0.3 and 0.8 swap their
        // entries.
        for (std::size_t j = 0; j < positions.size(); ++j)
            moved_[j] = perm_[static_cast<std::size_t>(order_[j])];
        for (std::size_t j = 0; j < positions.size(); ++j)
            perm_[static_cast<std::size_t>(positions[j])] = moved_[j];
    }
}

} // namespace korvane::pls_detail
