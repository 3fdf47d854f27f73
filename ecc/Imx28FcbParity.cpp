// The i.MX28 FCB byte parity (see Imx28FcbParity.h).
#include "ecc/Imx28FcbParity.h"

namespace ecc {
namespace {

// Data bits that each check bit covers, as a mask over d.
constexpr uint8_t kCheckMasks[5] = {
    0x6C,  // d6 d5 d3 d2
    0xB6,  // d7 d5 d4 d2 d1
    0xE3,  // d7 d6 d5 d1 d0
    0x99,  // d7 d4 d3 d0
    0x5F,  // d6 d4 d3 d2 d1 d0
};

unsigned Parity8(unsigned v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1;
}

}  // namespace

uint8_t Imx28FcbParity(uint8_t d) {
    unsigned p = 0;
    for (unsigned k = 0; k < 5; ++k) p |= Parity8(d & kCheckMasks[k]) << k;
    return static_cast<uint8_t>(p);
}

}  // namespace ecc
