/*
 * Hands out memory in whole large pages from std::aligned_alloc, asks Linux to back it with them,
 * and takes it back through std::free.
 */
#include "sim/LargePages.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sim {

namespace {

uintptr_t RoundDown(uintptr_t n) { return n / LARGE_PAGE_BYTES * LARGE_PAGE_BYTES; }
uintptr_t RoundUp(uintptr_t n) { return RoundDown(n + LARGE_PAGE_BYTES - 1); }

}  // namespace

void AdviseLargePages(void* p, size_t bytes) {
#if defined(__linux__)
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = RoundUp(start);
    const uintptr_t end = RoundDown(start + bytes);
    // A buffer from 1 MiB to 5 MiB gets 2 to 4 MiB advised; one holding no whole page gets
    // nothing.
    if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void FreeMemory::operator()(void* p) const { std::free(p); }

void* AllocateLargePages(size_t bytes, bool large_pages) {
    const size_t rounded = RoundUp(bytes);
    // A zero-size request may return null, which the next line would report as exhausted memory.
    void* p = std::aligned_alloc(LARGE_PAGE_BYTES, rounded != 0 ? rounded : LARGE_PAGE_BYTES);
    if (p == nullptr) throw std::bad_alloc();
    if (large_pages) AdviseLargePages(p, rounded);
    return p;
}

}  // namespace sim
