// The exception that the host's ExceptionThrow raises. It is an ordinary C++
// exception: it unwinds through the algorithm (its destructors run) to the
// nearest handler, which may be the algorithm's own catch-all or the caller of
// the operation.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sim {

class HostException : public std::runtime_error {
public:
    HostException(uint32_t code, uint16_t line, const char* file, const char* message);

    uint32_t code;
    uint16_t line;
    std::string file;
    std::string message;  // empty when none was given
    bool has_message;
    std::string reason;  // the event-log line the algorithm posted just before it; empty: none
};

}  // namespace sim
