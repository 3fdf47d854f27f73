// Default operations of FlashAlg: each reports error 33 (not supported) to the
// host with no message, under this file's name and the line that identifies
// the operation in the host's error reports, and ends the operation there. The
// result after the report is only reached when no host is linked.
#pragma once

#include "frame/FlashAlg.h"

namespace flashalg_defaults {

// A fixed literal instead of __FILE__, so the reported name does not change with the include path
// the compiler was given.
constexpr const char* FILE_NAME = "include/FlashAlg.h";

// Lines reported for each default.
constexpr uint16_t POWER_UP = 28;
// These are constants, not __LINE__, so moving code in this header leaves the reported numbers
// unchanged. Each value must stay distinct within the file, since it alone tells the operations
// apart: 34 is PowerDown, 40 is IDCheck.
constexpr uint16_t POWER_DOWN = 34;
constexpr uint16_t ID_CHECK = 40;
constexpr uint16_t BLANK_CHECK = 47;
constexpr uint16_t ERASE = 54;
constexpr uint16_t PROGRAM = 61;
constexpr uint16_t PROTECT = 68;
constexpr uint16_t VERIFY = 75;
constexpr uint16_t READ = 82;
constexpr uint16_t ERASE_BLOCK = 90;
constexpr uint16_t PROGRAM_BLOCK = 98;
constexpr uint16_t PROTECT_BLOCK = 106;
constexpr uint16_t FUNCTION1 = 115;
constexpr uint16_t FUNCTION2 = 124;
constexpr uint16_t FUNCTION3 = 133;
constexpr uint16_t OP1 = 142;
constexpr uint16_t OP2 = 151;
constexpr uint16_t OP3 = 160;

}  // namespace flashalg_defaults

// Inline because the definition sits in a header: several source files can include it without
// clashing at link time.
inline int FlashAlg::PowerUp() {
    NotSupported(flashalg_defaults::POWER_UP, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg::PowerDown() {
    NotSupported(flashalg_defaults::POWER_DOWN, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

// The result is a bool, so the fallback is false instead of a status code: with no host linked the
// ID check does not count as passed.
inline bool FlashAlg::IDCheck() {
    NotSupported(flashalg_defaults::ID_CHECK, flashalg_defaults::FILE_NAME);
    return false;
}

inline int FlashAlg::BlankCheck() {
    NotSupported(flashalg_defaults::BLANK_CHECK, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg::Erase() {
    NotSupported(flashalg_defaults::ERASE, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg::Program() {
    NotSupported(flashalg_defaults::PROGRAM, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg::Protect() {
    NotSupported(flashalg_defaults::PROTECT, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg::Verify() {
    NotSupported(flashalg_defaults::VERIFY, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg::Read() {
    NotSupported(flashalg_defaults::READ, flashalg_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

// From here on the fallback is a plain 0, unlike the operations above that return
// ALG_NOT_SUPPORTED. The unnamed argument is ignored, so the report does not say which block was
// asked for.
inline int FlashAlg::EraseBlock(int) {
    NotSupported(flashalg_defaults::ERASE_BLOCK, flashalg_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg::ProgramBlock(int) {
    NotSupported(flashalg_defaults::PROGRAM_BLOCK, flashalg_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg::ProtectBlock(int) {
    NotSupported(flashalg_defaults::PROTECT_BLOCK, flashalg_defaults::FILE_NAME);
    return 0;
}

// Neither argument is read, so a null pointer makes no difference here.
inline int FlashAlg::Function1(void*, int) {
    NotSupported(flashalg_defaults::FUNCTION1, flashalg_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg::Function2(void*, int) {
    NotSupported(flashalg_defaults::FUNCTION2, flashalg_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg::Function3(void*, int) {
    NotSupported(flashalg_defaults::FUNCTION3, flashalg_defaults::FILE_NAME);
    return 0;
}

// Op1 to Op3 have the same shape as Function1 to Function3; in a report only the line separates
// them, 142 for Op1 against 115 for Function1.
inline int FlashAlg::Op1(void*, int) {
    NotSupported(flashalg_defaults::OP1, flashalg_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg::Op2(void*, int) {
    NotSupported(flashalg_defaults::OP2, flashalg_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg::Op3(void*, int) {
    NotSupported(flashalg_defaults::OP3, flashalg_defaults::FILE_NAME);
    return 0;
}
