// The bad-block handling schemes the module registers, as a user looks them
// up: the ID that "Bad block handling type" takes, the display name and the
// source file, from each scheme's own query function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct SchemeInfo {
    uint32_t id = 0;
    std::string name;
    std::string file;
};

// Every registered scheme, by ID.
std::vector<SchemeInfo> RegisteredSchemes();

// The list as one JSON array of {"id", "name", "file"}.
std::string SchemesJson(const std::vector<SchemeInfo>& schemes);

}  // namespace sim
