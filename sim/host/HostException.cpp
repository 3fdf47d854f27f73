/*
 * Builds the exception's what() text and keeps its parts as separate fields, accepting null for
 * the file and the message.
 */
#include "sim/host/HostException.h"

namespace sim {

namespace {

std::string Describe(uint32_t code, uint16_t line, const char* file, const char* message) {
    std::string text = "error " + std::to_string(code) + " at " + (file != nullptr ? file : "?") + " line " +
                       std::to_string(line);
    if (message != nullptr) text += std::string(": ") + message;
    return text;
}

}  // namespace

// A null file reads "?" in what() but is empty in the field; has_message tells a null message from
// an empty one.
HostException::HostException(uint32_t code_, uint16_t line_, const char* file_, const char* message_)
    : std::runtime_error(Describe(code_, line_, file_, message_)),
      code(code_),
      line(line_),
      file(file_ != nullptr ? file_ : ""),
      message(message_ != nullptr ? message_ : ""),
      has_message(message_ != nullptr) {}

}  // namespace sim
