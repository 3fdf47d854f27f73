// Memory for the simulation's big arrays (device arrays, images) backed by the
// system's large pages where it offers them: a full device's hundreds of
// megabytes then cost the kernel a fault per large page instead of one per
// small page, when they are first touched and when they are given back.
// Without large pages the memory works the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace sim {

// The size of a large page: the alignment that lets every large page of a
// buffer be one.
constexpr size_t LARGE_PAGE_BYTES = size_t{2} << 20;

// Asks that the whole large pages inside [p, p + bytes) be backed by large
// pages once they are touched; a hint that changes nothing else.
void AdviseLargePages(void* p, size_t bytes);

struct FreeMemory {
    void operator()(void* p) const;
};
template <typename T>
using LargePageArray = std::unique_ptr<T[], FreeMemory>;

// `bytes` of memory aligned to the large page and left untouched, advised
// for large pages when `large_pages`; given back with FreeMemory;
// std::bad_alloc when there is none.
void* AllocateLargePages(size_t bytes, bool large_pages = true);
// `count` Ts so, unconstructed: for trivial Ts that are written before they are read.
template <typename T>
LargePageArray<T> MakeLargePageArray(size_t count, bool large_pages = true) {
    static_assert(std::is_trivial_v<T>, "the elements are not constructed");
    return LargePageArray<T>(static_cast<T*>(AllocateLargePages(count * sizeof(T), large_pages)));
}

}  // namespace sim
