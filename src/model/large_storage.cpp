#include "model/large_storage.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer large arrays stay on the heap, where overruns of
// them are caught.
#if defined(__linux__) && defined(MAP_POPULATE) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define KORVANE_POPULATED_MAPPINGS 1
#endif
#else
#define KORVANE_POPULATED_MAPPINGS 1
#endif
#endif

namespace korvane::storage_detail {

namespace {

constexpr std::size_t kPage = std::size_t{4} << 10;

[[maybe_unused]] std::size_t WholePages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

} // namespace

// A large array is mapped with all its pages at once (MAP_POPULATE): the
// kernel fills them in one call instead of one fault per page. Transparent
// huge pages, the other way to fewer faults, make the kernel compact memory
// on a busy machine before it can hand them out, which stalls an allocation
// for up to a tenth of a second.
void* Allocate(std::size_t bytes)
{
#if defined(KORVANE_POPULATED_MAPPINGS)
    if (bytes >= kLargeStorageBytes) {
        if (bytes > static_cast<std::size_t>(-1) - kPage)
            throw std::bad_alloc();
        void* p = mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                       -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
#endif
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void Release(void* p, [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined(KORVANE_POPULATED_MAPPINGS)
    if (bytes >= kLargeStorageBytes) {
        (void)munmap(p, WholePages(bytes));
        return;
    }
#endif
    std::free(p);
}

} // namespace korvane::storage_detail
