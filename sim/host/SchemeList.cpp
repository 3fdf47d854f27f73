/*
 * Collects ID and texts by calling the query function of one registered scheme after another,
 * sorts the result by ID and renders such a list as JSON.
 */
#include "sim/host/SchemeList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace sim {

namespace {

// A refused query or a null answer becomes an empty text, so the strings built from it never start
// from null.
const char* QueryText(BadBlockMgr::BBSchemeQuery query, BadBlockMgr::BB_SUPPORT_QUERY_E what) {
    void* out = nullptr;
    return query(what, &out) && out != nullptr ? static_cast<const char*>(out) : "";
}

}  // namespace

std::vector<SchemeInfo> RegisteredSchemes() {
    std::vector<SchemeInfo> schemes;
    for (int k = 0; BadBlockMgr::BBSchemeQuery query = BadBlockMgr::BBSchemeAt(k); ++k) {
        void* id = nullptr;
        if (!query(BadBlockMgr::BB_QUERY_UNIQUE_ID, &id)) continue;
        // The ID travels in the pointer's own value, so it is cast, not dereferenced.
        schemes.push_back({static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)),
                           QueryText(query, BadBlockMgr::BB_QUERY_NAME), QueryText(query, BadBlockMgr::BB_QUERY_FILE_NAME)});
    }
    // Schemes with equal IDs keep their registration order.
    std::stable_sort(schemes.begin(), schemes.end(), [](const SchemeInfo& a, const SchemeInfo& b) { return a.id < b.id; });
    return schemes;
}

std::string SchemesJson(const std::vector<SchemeInfo>& schemes) {
    nlohmann::json list = nlohmann::json::array();
    for (const SchemeInfo& s : schemes) list.push_back({{"id", s.id}, {"name", s.name}, {"file", s.file}});
    return list.dump(2);
}

}  // namespace sim
