// Partition layouts for the multi-partition scheme tests: the numbered
// settings "<family> N Start/End/Length" of the given partitions, the rest of
// the family unused (all ones).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace bbtest {

constexpr uint32_t UNUSED = 0xFFFFFFFF;

struct Part {
    uint32_t start, end, length;
};

class PartitionFixture : public SchemeFixture {
protected:
    // `count` members of the family numbered from `first`, e.g. "QMP Partition" from 1.
    void Partitions(const std::vector<Part>& parts, const std::string& family = "QMP Partition",
                    uint32_t count = 16, uint32_t first = 1) {
        for (uint32_t n = 0; n < count; ++n) {
            const Part p = n < parts.size() ? parts[n] : Part{UNUSED, UNUSED, UNUSED};
            const std::string prefix = family + " " + std::to_string(n + first);
            Setting(prefix + " Start", p.start);
            Setting(prefix + " End", p.end);
            Setting(prefix + " Length", p.length);
        }
    }
    // The template handed to StdNand, up to and with its end code.
    std::vector<uint16_t> Template() {
        std::vector<uint16_t> codes;
        const uint16_t* t = Scheme()->GetSpecialBBmark();
        for (size_t i = 0; t != nullptr && i < 1024; ++i) {
            codes.push_back(t[i]);
            if (t[i] == 15) break;
        }
        return codes;
    }
    // A template of `entries` codes ending in SBM_END with the given codes set.
    static std::vector<uint16_t> Codes(size_t entries, const std::vector<std::pair<size_t, uint16_t>>& set) {
        std::vector<uint16_t> codes(entries, 0);
        codes.back() = 15;
        for (auto [index, code] : set) codes[index] = code;
        return codes;
    }
    // The error that Build raises, if any.
    std::optional<sim::HostException> BuildError(uint32_t id, const Geometry& geometry = Geometry()) {
        return ErrorOf([&] { Build(id, geometry); });
    }
};

}  // namespace bbtest
