#pragma once
// Storage for large arrays of numbers (matrices of many landmarks), with
// all their pages in place from the start where the system allows it.
//
// Every page of memory costs a page fault the first time it is touched; for
// matrices of tens of megabytes, and on virtual machines in particular, those
// faults can cost more than the arithmetic done on the matrix. Arrays of at
// least kLargeStorageBytes are therefore mapped with all their pages filled
// at once, on several threads (on Linux); smaller arrays come from the
// ordinary heap.
// Only where the numbers live changes.

#include <cstddef>
#include <vector>

namespace korvane {

constexpr std::size_t kLargeStorageBytes = std::size_t{4} << 20;

namespace storage_detail {
// Raises std::bad_alloc when the memory cannot be had.
void* Allocate(std::size_t bytes);
void Release(void* p, std::size_t bytes) noexcept;
} // namespace storage_detail

template <class T>
struct LargeStorageAllocator {
    using value_type = T;

    LargeStorageAllocator() = default;
    template <class U>
    LargeStorageAllocator(const LargeStorageAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(storage_detail::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { storage_detail::Release(p, n * sizeof(T)); }
    friend bool operator==(const LargeStorageAllocator&, const LargeStorageAllocator&) { return true; }
};

// A std::vector whose large buffers come with their pages in place.
template <class T>
using LargeVector = std::vector<T, LargeStorageAllocator<T>>;

} // namespace korvane
