// Fixture for the multi-partition scheme tests: layouts of numbered
// partition settings with the rest of the family unused (all ones), and the
// special-mark template a scheme hands out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

namespace bbtest {

constexpr uint32_t UNUSED = 0xFFFFFFFF;

// The layout the copies of a scheme family are compared on: three partitions
// with spare blocks in each, the last one up to the device's end.
inline const std::vector<Part> kThreePartitions = {{0, 99, 90}, {100, 199, 95}, {200, 1023, 800}};

// One scheme of a family that several IDs copy, with what it shows of itself.
struct SchemeCopy {
    uint32_t id;
    const char* name;
    const char* dtor_line;
};

// Names parameterised cases after the scheme ID of their parameter ("Id154").
struct IdCaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return "Id" + std::to_string(info.param.id);
    }
};

class PartitionFixture : public SchemeFixture {
protected:
    // `count` members of the family numbered from `first`, e.g. "QMP Partition" from 1.
    void Partitions(const std::vector<Part>& parts, const std::string& family = "QMP Partition",
                    uint32_t count = 16, uint32_t first = 1) {
        std::vector<Part> all = parts;
        all.resize(std::max<size_t>(count, parts.size()), Part{UNUSED, UNUSED, UNUSED});
        WritePartitions(Host(), family, first, all);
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
