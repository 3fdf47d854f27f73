// Small helpers for tests on the simulated programmer: the host error that an
// operation raised, and searches in the event log and debug output.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim/host/HostException.h"

namespace test {

// The host error that `f` raised, or nothing.
template <typename F>
std::optional<sim::HostException> HostErrorOf(F&& f) {
    try {
        f();
    } catch (const sim::HostException& e) {
        return e;
    }
    return std::nullopt;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Some line holds `part`.
inline bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace test
