// The two data blocks the module carries for its loader: the configuration
// section (.lmcon) and the signature block (.algo_sig). The module itself
// never reads them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LM_CONFIGURATION_SIZE = 4164;
constexpr size_t ALGO_SIG_SIZE = 1052;

// Offsets in the configuration section.
constexpr size_t LMCON_MAGIC = 0;
constexpr size_t LMCON_TEXT_CAPACITY = 4;
constexpr size_t LMCON_TEXT_LENGTH = 8;
constexpr size_t LMCON_SELF_ADDRESS = 20;
constexpr size_t LMCON_NAME = 36;
constexpr size_t LMCON_NAME_SIZE = 32;
constexpr size_t LMCON_TEXT = 68;
constexpr size_t LMCON_TEXT_SIZE = 4096;
constexpr uint32_t LMCON_MAGIC_VALUE = 0x2BAD4ADA;

// Offsets in the signature block.
constexpr size_t ALGO_SIG_TITLE_SIZE = 40;
constexpr size_t ALGO_SIG_TEXT = 40;
constexpr size_t ALGO_SIG_DIGITS = 58;

// The build's identity: eight upper-case hexadecimal digits.
extern const char LM_IDENTITY[9];

extern "C" uint8_t lm_configuration[LM_CONFIGURATION_SIZE];
extern "C" uint8_t algo_sig[ALGO_SIG_SIZE];
