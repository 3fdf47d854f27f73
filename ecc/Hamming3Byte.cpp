#include "ecc/Hamming3Byte.h"

#include "ecc/LineParity.h"

// In byte terms word bit j and word index k are: bits 0-2 of j the bit
// position in the byte, bit 3 of j the byte's half of the word (the odd byte
// on an 8-bit device, the even one on a 16-bit device), bit m of k bit m + 1
// of the byte index.
void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* code, uint32_t width) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data, 512);
    const uint32_t set = lp.line;
    const uint32_t clear = lp.LineClear(9);
    const uint8_t cp = ecc::ColumnParities(lp.column);  // CP0 .. CP5
    auto bit = [](uint32_t v, unsigned n) { return static_cast<uint8_t>(v >> n & 1u); };
    // P1' P1 P2' P2 P4' P4 are CP0 .. CP5.
    const uint8_t p_clear = static_cast<uint8_t>(bit(cp, 0) | bit(cp, 2) << 1 | bit(cp, 4) << 2);
    const uint8_t p_set = static_cast<uint8_t>(bit(cp, 1) | bit(cp, 3) << 1 | bit(cp, 5) << 2);
    const bool high_is_even = width == 2;
    const uint8_t p8 = high_is_even ? bit(clear, 0) : bit(set, 0);
    const uint8_t p8_clear = high_is_even ? bit(set, 0) : bit(clear, 0);
    const uint8_t l_set = static_cast<uint8_t>(set >> 1);      // L1 .. L128
    const uint8_t l_clear = static_cast<uint8_t>(clear >> 1);  // L1' .. L128'
    code[0] = static_cast<uint8_t>((l_clear & 0x0F) << 4 | p8_clear << 3 | p_clear);
    code[1] = static_cast<uint8_t>((l_set & 0x0F) << 4 | p8 << 3 | p_set);
    code[2] = static_cast<uint8_t>((l_set & 0xF0) | (l_clear >> 4));
}
