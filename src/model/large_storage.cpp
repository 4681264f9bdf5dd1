#include "model/large_storage.h"

#include "model/helper_threads.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer large arrays stay on the heap, where overruns of
// them are caught.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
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

#if defined(KORVANE_POPULATED_MAPPINGS)
// Bytes a filling thread takes at least, and the most threads one array gets:
// the kernel serves the page faults of different threads at the same time,
// about four times as fast with eight of them as on one.
constexpr std::size_t kBytesPerFiller = std::size_t{1} << 20;
constexpr unsigned kMaxFillers = 8;

// Gives the pages of [p, p + bytes) their memory: a write to every page.
// (MADV_POPULATE_WRITE would do it in one call, but the kernel serves such
// calls from several threads one after the other.)
void FillPages(char* p, std::size_t bytes)
{
    for (std::size_t at = 0; at < bytes; at += kPage)
        p[at] = 0;
}

// Fills the pages of a fresh mapping in pieces on several threads, the
// calling thread among them.
void FillPagesInParallel(char* p, std::size_t bytes)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min<std::size_t>(std::min(cores, kMaxFillers), bytes / kBytesPerFiller);
    const std::size_t pieces = std::max<std::size_t>(1, wanted);
    const std::size_t pagesPer = (bytes / kPage + pieces - 1) / pieces;
    RunOnHelpers(static_cast<int>(pieces), [p, bytes, pagesPer](int k) {
        const std::size_t begin = std::min(bytes, static_cast<std::size_t>(k) * pagesPer * kPage);
        const std::size_t end = std::min(bytes, (static_cast<std::size_t>(k) + 1) * pagesPer * kPage);
        FillPages(p + begin, end - begin);
    });
}
#endif

} // namespace

// A large array is mapped with all its pages filled at once, by several
// threads, instead of one fault at a time wherever the computation first
// touches it (on a virtual machine a fault costs about a microsecond per
// page, 3 ms for a 1,000-landmark spline matrix). Transparent huge pages,
// the other way to fewer faults, make the kernel compact memory on a busy
// machine before it can hand them out, which stalls an allocation for up to
// a tenth of a second.
void* Allocate(std::size_t bytes)
{
#if defined(KORVANE_POPULATED_MAPPINGS)
    if (bytes >= kLargeStorageBytes) {
        if (bytes > static_cast<std::size_t>(-1) - kPage)
            throw std::bad_alloc();
        const std::size_t mapped = WholePages(bytes);
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        FillPagesInParallel(static_cast<char*>(p), mapped);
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
