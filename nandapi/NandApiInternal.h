// Shared pieces of the NANDHardwareAPI sources: the file name its internal
// errors carry, and the walks over page data in the target's memory order.
#pragma once

#include <cstdint>

#include "base/ByteOrder.h"

namespace nandapi {

// File name reported with the hardware layer's internal errors (code 32).
inline constexpr const char* kErrorFile = "..\\NANDAPI";

inline bool IsWordAligned(const void* p, uint32_t count) {
    return (count % 4) == 0 && (reinterpret_cast<uintptr_t>(p) % 4) == 0;
}

// Calls f(index, byte) for each byte in memory order. A buffer whose length
// and address are multiples of 4 is read as 32-bit words, most significant
// byte first (the target's memory order), else byte by byte.
template <typename F>
void ForEachByte(const uint8_t* data, uint32_t bytes, F f) {
    if (!IsWordAligned(data, bytes)) {
        for (uint32_t k = 0; k < bytes; ++k) f(k, data[k]);
        return;
    }
    for (uint32_t k = 0; k < bytes; k += 4) {
        const uint32_t word = LoadBE32(data + k);
        f(k, static_cast<uint8_t>(word >> 24));
        f(k + 1, static_cast<uint8_t>(word >> 16));
        f(k + 2, static_cast<uint8_t>(word >> 8));
        f(k + 3, static_cast<uint8_t>(word));
    }
}

// Calls f(index, word) for each 16-bit bus word, high byte first. With a word
// count and address that are multiples of 4 the buffer is read as 32-bit
// words, high half first, else word by word.
template <typename F>
void ForEachWord16(const uint8_t* data, uint32_t words, F f) {
    if (!IsWordAligned(data, words)) {
        for (uint32_t k = 0; k < words; ++k) f(k, LoadBE16(data + 2 * k));
        return;
    }
    for (uint32_t k = 0; k < words; k += 2) {
        const uint32_t word = LoadBE32(data + 2 * k);
        f(k, static_cast<uint16_t>(word >> 16));
        f(k + 1, static_cast<uint16_t>(word));
    }
}

}  // namespace nandapi
