#include "model/large_storage.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace korvane::storage_detail {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

} // namespace

void* Allocate(std::size_t bytes)
{
    if (bytes < kLargeStorageBytes) {
        if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
            return p;
        throw std::bad_alloc();
    }
    // Whole huge pages, so that the last one is not shared with other data.
    if (bytes > static_cast<std::size_t>(-1) - kHugePage)
        throw std::bad_alloc();
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A hint: without transparent huge pages the memory is used as it is.
    (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void Release(void* p, std::size_t) noexcept { std::free(p); }

} // namespace korvane::storage_detail
