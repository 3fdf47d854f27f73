// Numbered partition settings for the multi-partition scheme tests, and the
// message of a refused set-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/AlgorithmTypes.h"
#include "sim/host/HostException.h"
#include "sim/host/SimHost.h"

namespace bbtest {

struct Part {
    uint32_t start, end, length;  // device blocks
};

// "<prefix> N Start", "... End" and "... Length" for each part, N counting
// from first_number. With pages_per_block the values are written in pages
// (start and end at the first and last page of their blocks).
inline void WritePartitions(sim::SimHost& host, const std::string& prefix, uint32_t first_number,
                            const std::vector<Part>& parts, uint32_t pages_per_block = 0) {
    for (uint32_t n = 0; n < parts.size(); ++n) {
        const std::string name = prefix + " " + std::to_string(n + first_number);
        const Part& p = parts[n];
        if (pages_per_block == 0) {
            host.SetSetting(name + " Start", p.start);
            host.SetSetting(name + " End", p.end);
            host.SetSetting(name + " Length", p.length);
        } else {
            host.SetSetting(name + " Start", p.start * pages_per_block);
            host.SetSetting(name + " End", p.end * pages_per_block + pages_per_block - 1);
            host.SetSetting(name + " Length", p.length * pages_per_block);
        }
    }
}

// The message of an error 553, "no error" when there was none, the code and message otherwise.
inline std::string Refusal(const std::optional<sim::HostException>& error) {
    if (!error) return "no error";
    if (error->code != ERR_ALG_FAILURE) return "error " + std::to_string(error->code) + ": " + error->message;
    return error->message;
}

}  // namespace bbtest
