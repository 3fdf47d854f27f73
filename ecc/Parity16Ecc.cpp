// 16-bit parity code over 256 bytes.
//
// Bit b of a byte is its bit position (0 = least significant); "parity" is 1
// for an odd count of set bits, taken over all 256 bytes of the group.
//   bit 0, 1, 2       bits with b AND 1, 2, 4 set (masks 0xAA, 0xCC, 0xF0)
//   bit 3 + j         all bits of the bytes whose index has bit j set (j = 0..7)
//   bit 12, 13        bits with b AND 1, 2 clear (masks 0x55, 0x33)
//   bit 11, 14        0
//   bit 15            parity of W AND 0x27FE (bits 1..10 and 13)
// Nothing is inverted. The caller chooses the byte order in which it stores W.
#include "ecc/Parity16Ecc.h"

#include "ecc/LineParity.h"

namespace {

constexpr uint32_t kGroupBytes = 256;
constexpr unsigned kLineShift = 3;
constexpr uint32_t kLineMask = 0xFF;
constexpr uint32_t kCheckedBits = 0x27FE;
constexpr unsigned kCheckBit = 15;

uint16_t CodeWord(const ecc::LineParity& lp) {
    const uint32_t cp = ecc::ColumnParities(lp.column);
    auto bit = [cp](unsigned j) { return (cp >> j) & 1u; };
    uint32_t w = bit(ecc::kCp1) | bit(ecc::kCp3) << 1 | bit(ecc::kCp5) << 2 | (lp.line & kLineMask) << kLineShift |
                 bit(ecc::kCp0) << 12 | bit(ecc::kCp2) << 13;
    w |= static_cast<uint32_t>(ecc::Parity32(w & kCheckedBits)) << kCheckBit;
    return static_cast<uint16_t>(w);
}

}  // namespace

uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* out, uint32_t length) {
    for (uint32_t pos = 0; pos < length; pos += kGroupBytes) {
        const uint32_t n = length - pos < kGroupBytes ? length - pos : kGroupBytes;
        *out++ = CodeWord(ecc::ComputeLineParity(data + pos, n));
    }
    return out;
}
