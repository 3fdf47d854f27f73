// The word-wise reflected CRC-32 (see Crc32Word.h).
#include "ecc/Crc32Word.h"

#include "ecc/Crc32Reflected.h"
#include "base/ByteOrder.h"

namespace ecc {

uint32_t crc32word(const uint8_t* buf, uint32_t length, WordOrder order) {
    if (length == 0 || length % 4 != 0) return 0xFFFFFFFF;
    const uint32_t* table = Crc32ReflectedTable();
    auto word = [&](uint32_t i) { return order == WordOrder::BigEndian ? LoadBE32(buf + 4 * i) : LoadLE32(buf + 4 * i); };
    uint32_t crc = ~word(0);
    for (uint32_t i = 1; i < length / 4; ++i) {
        for (int k = 0; k < 4; ++k) crc = table[crc & 0xFF] ^ (crc >> 8);
        crc ^= word(i);
    }
    return ~crc;
}

}  // namespace ecc
