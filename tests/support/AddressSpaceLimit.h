// Limits the calling process's address space to what it maps now plus
// `headroom` bytes, so that an allocation sized from a bad setting fails at
// once instead of taking the machine's memory. Meant for a child process (a
// death test's statement). Under AddressSanitizer, which reserves a huge
// shadow space, nothing is limited.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>

namespace test {

inline void LimitAddressSpace(uint64_t headroom) {
#if defined(__SANITIZE_ADDRESS__)
    (void)headroom;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    (void)headroom;
    return;
#endif
#endif
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;  // the first field: the whole address space, in pages
    const uint64_t mapped = pages * 4096;
    const rlimit limit{mapped + headroom, mapped + headroom};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace test
