// CRC-32, polynomial 0x04C11DB7, most significant bit first, first word as
// start value, result inverted.
//
// Defining form: R = NOT (bytes 0..3 as a big-endian number); for each
// following byte b, R = table[R >> 24] XOR ((R << 8) OR b); result NOT R. The
// bytes pass through the register without the four zero bytes that would
// flush it, so for n >= 4 the result is the standard table-driven CRC
// (start 0xFFFFFFFF, final inversion; CRC-32/BZIP2) of bytes 0..n-5 XOR
// bytes n-4..n-1 read big-endian; that form runs here, eight bytes a step.
// A buffer of 4 bytes gives its own bytes. Shorter buffers take the missing
// bytes as 0 (the bytes present in the top of the result) instead of reading
// past the buffer.
#include "ecc/Crc32Msb.h"

#include "ecc/CrcTables.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint32_t kPoly = 0x04C11DB7;
constexpr uint32_t kStart = 0xFFFFFFFF;
constexpr uint32_t kRegisterBytes = 4;

constexpr ecc::CrcSlices<uint32_t> kSlices = ecc::BuildMsbFirstSlices<uint32_t, kPoly>();

uint32_t Update(uint32_t crc, const uint8_t* p, uint32_t n) {
    const auto& t = kSlices.t;
    for (; n >= ecc::kCrcSlices; n -= ecc::kCrcSlices, p += ecc::kCrcSlices) {
        const uint32_t hi = crc ^ LoadBE32(p);
        const uint32_t lo = LoadBE32(p + 4);
        crc = t[7][hi >> 24] ^ t[6][hi >> 16 & 0xFF] ^ t[5][hi >> 8 & 0xFF] ^ t[4][hi & 0xFF] ^ t[3][lo >> 24] ^
              t[2][lo >> 16 & 0xFF] ^ t[1][lo >> 8 & 0xFF] ^ t[0][lo & 0xFF];
    }
    for (; n > 0; --n, ++p) {
        crc = crc << 8 ^ t[0][(crc >> 24) ^ *p];
    }
    return crc;
}

}  // namespace

uint32_t calc_crc(const uint8_t* buf, uint32_t n) {
    if (n < kRegisterBytes) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; ++i) {
            v |= static_cast<uint32_t>(buf[i]) << (24 - 8 * i);
        }
        return v;
    }
    const uint32_t head = n - kRegisterBytes;
    return ~Update(kStart, buf, head) ^ LoadBE32(buf + head);
}

void crc32_init(uint32_t* crctab) {
    for (int i = 0; i < 256; ++i) crctab[i] = kSlices.t[0][i];
}
