// The 16 numbered "QMP Partition N ..." settings of the partitioned schemes,
// written from a short list: the partitions given, the rest all ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bbtest {

struct Part {
    uint32_t start, end, length;
};

constexpr uint32_t UNUSED_PART = 0xFFFFFFFF;

// Calls set(name, value) for "QMP Partition N Start", "... End", "... Length"
// (and "... Attribute" 0 when `attributes`), N = 1 .. 16.
template <class Set>
void SetQmpPartitions(Set&& set, const std::vector<Part>& parts, bool attributes = false) {
    for (uint32_t n = 0; n < 16; ++n) {
        const Part p = n < parts.size() ? parts[n] : Part{UNUSED_PART, UNUSED_PART, UNUSED_PART};
        const std::string prefix = "QMP Partition " + std::to_string(n + 1);
        set(prefix + " Start", p.start);
        set(prefix + " End", p.end);
        set(prefix + " Length", p.length);
        if (attributes) set(prefix + " Attribute", 0);
    }
}

}  // namespace bbtest
