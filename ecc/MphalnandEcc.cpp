/*
 * Packs the line parity of a 528-byte run and a 4-bit column signature into one 16-bit code.
 */
#include "ecc/MphalnandEcc.h"

#include "ecc/LineParity.h"

uint16_t mphalnand_ECCCalculate(const uint8_t* run) {
    const ecc::LineParity lp = ecc::ComputeLineParity(run, kMphalnandRunBytes);
    const uint32_t x = lp.column;
    auto parity = [x](uint32_t mask) { return static_cast<uint32_t>(ecc::ByteParity(x & mask)); };
    const uint32_t c0 = parity(0xE3);  // bits 0, 1, 5, 6, 7
    const uint32_t c1 = parity(0x9A);  // bits 1, 3, 4, 7
    const uint32_t c2 = parity(0x57);  // bits 0, 1, 2, 4, 6
    const uint32_t c3 = parity(0x2D);  // bits 0, 2, 3, 5
    // Flipping bit 3 of byte 5 changes the code by 0x5A: 5 << 4 plus signature 10.
    return static_cast<uint16_t>(lp.line << 4 | c0 | c1 << 1 | c2 << 2 | c3 << 3);
}
