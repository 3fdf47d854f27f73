// Default operations of FlashAlg64: each reports error 33 (not supported) to
// the host through the FlashAlg part, with no message, under this file's name
// and the line that identifies the operation in the host's error reports. The
// result after the report is only reached when no host is linked.
#pragma once

#include "frame/FlashAlg64.h"

namespace flashalg64_defaults {

constexpr const char* FILE_NAME = "include/FlashAlg64.h";

// Lines reported for each default.
constexpr uint16_t POWER_UP = 27;
// Fixed numbers that do not follow the position of the functions below; keep them when moving
// code, and give a new operation a value not yet used in this list.
constexpr uint16_t POWER_DOWN = 33;
constexpr uint16_t ID_CHECK = 39;
constexpr uint16_t BLANK_CHECK = 46;
constexpr uint16_t ERASE = 53;
constexpr uint16_t PROGRAM = 60;
constexpr uint16_t PROTECT = 67;
constexpr uint16_t VERIFY = 74;
constexpr uint16_t READ = 81;
// This operation and the next have no counterpart among the FlashAlg defaults. Their numbers sit
// between READ and ERASE_BLOCK, and 90 stands for ERASE_BLOCK in the other header.
constexpr uint16_t VERIFY_SEC_PROT = 90;
constexpr uint16_t READ_SEC_PROT = 96;
constexpr uint16_t ERASE_BLOCK = 108;
constexpr uint16_t PROGRAM_BLOCK = 116;
constexpr uint16_t PROTECT_BLOCK = 124;
constexpr uint16_t FUNCTION1 = 133;
constexpr uint16_t FUNCTION2 = 142;
constexpr uint16_t FUNCTION3 = 151;
constexpr uint16_t OP1 = 160;
constexpr uint16_t OP2 = 169;
constexpr uint16_t OP3 = 178;

}  // namespace flashalg64_defaults

// The namespace qualifier matters: flashalg_defaults holds constants of the same names with other
// values, so POWER_UP is 27 here and 28 there. Separate namespaces also let one source file
// include both headers.
inline int FlashAlg64::PowerUp() {
    NotSupported(flashalg64_defaults::POWER_UP, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg64::PowerDown() {
    NotSupported(flashalg64_defaults::POWER_DOWN, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

// Falls back to false, so without a host the device is not taken as identified.
inline bool FlashAlg64::IDCheck() {
    NotSupported(flashalg64_defaults::ID_CHECK, flashalg64_defaults::FILE_NAME);
    return false;
}

inline int FlashAlg64::BlankCheck() {
    NotSupported(flashalg64_defaults::BLANK_CHECK, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg64::Erase() {
    NotSupported(flashalg64_defaults::ERASE, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

// Unlike the FlashAlg version, this takes the page info by reference. The default leaves it
// untouched, so the caller's object is unchanged afterwards.
inline int FlashAlg64::Program(ImagePageInfo&) {
    NotSupported(flashalg64_defaults::PROGRAM, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg64::Protect() {
    NotSupported(flashalg64_defaults::PROTECT, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg64::Verify(ImagePageInfo&) {
    NotSupported(flashalg64_defaults::VERIFY, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

// No data is fetched and the page info is not filled in; a caller must not use it as the result of
// a read.
inline int FlashAlg64::Read(ImagePageInfo&) {
    NotSupported(flashalg64_defaults::READ, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg64::VerifySecProt() {
    NotSupported(flashalg64_defaults::VERIFY_SEC_PROT, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

inline int FlashAlg64::ReadSecProt() {
    NotSupported(flashalg64_defaults::READ_SEC_PROT, flashalg64_defaults::FILE_NAME);
    return ALG_NOT_SUPPORTED;
}

// The block, function and op defaults end in 0 instead of ALG_NOT_SUPPORTED, and the block number
// is dropped.
inline int FlashAlg64::EraseBlock(int) {
    NotSupported(flashalg64_defaults::ERASE_BLOCK, flashalg64_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg64::ProgramBlock(int) {
    NotSupported(flashalg64_defaults::PROGRAM_BLOCK, flashalg64_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg64::ProtectBlock(int) {
    NotSupported(flashalg64_defaults::PROTECT_BLOCK, flashalg64_defaults::FILE_NAME);
    return 0;
}

// The pointer is never dereferenced, so null is acceptable to this default.
inline int FlashAlg64::Function1(void*, int) {
    NotSupported(flashalg64_defaults::FUNCTION1, flashalg64_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg64::Function2(void*, int) {
    NotSupported(flashalg64_defaults::FUNCTION2, flashalg64_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg64::Function3(void*, int) {
    NotSupported(flashalg64_defaults::FUNCTION3, flashalg64_defaults::FILE_NAME);
    return 0;
}

// Told apart from Function1 in a report only by its line, 160 against 133.
inline int FlashAlg64::Op1(void*, int) {
    NotSupported(flashalg64_defaults::OP1, flashalg64_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg64::Op2(void*, int) {
    NotSupported(flashalg64_defaults::OP2, flashalg64_defaults::FILE_NAME);
    return 0;
}

inline int FlashAlg64::Op3(void*, int) {
    NotSupported(flashalg64_defaults::OP3, flashalg64_defaults::FILE_NAME);
    return 0;
}
