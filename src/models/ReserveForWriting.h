#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Reserves room for n elements that are about to be written. For a large array the fresh pages
// are mapped in one call instead of one page fault per page: a large model's arrays are mostly
// fresh memory, and on virtual machines each page fault costs more than filling the page.
template <typename T> void ReserveForWriting(std::vector<T>& array, std::size_t n)
{
    if (n <= array.size())
        return;
    array.reserve(n);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kWorthIt = 64 * 1024;
    constexpr std::uintptr_t kPage = 4096;
    const std::size_t bytes = (n - array.size()) * sizeof(T);
    if (bytes < kWorthIt)
        return;
    // Only whole pages inside the array's own storage; the call changes no contents, and a
    // kernel without it just leaves the pages to be faulted in as usual.
    const auto begin = reinterpret_cast<std::uintptr_t>(array.data() + array.size());
    const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kPage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}
