// The MediaTek V310 sector code (see MtkSectorBch.h).
#include "ecc/MtkSectorBch.h"

#include "ecc/BchGf201B.h"
#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace ecc {
namespace {

using Divider = Gf2PolyDivider<1, BitOrder::LsbFirst, 16>;

const Divider& T4() {
    static const Divider divider(kBch201BT4Generator);
    return divider;
}

constexpr uint32_t kParityBytes = 6;  // and the low nibble of the next byte

}  // namespace

void make_ecc_512_4bit_v31(uint8_t* sector) {
    const Divider& divider = T4();
    Divider::Register r;
    uint32_t i = 0;
    for (; i + 16 <= kMtkSectorMessageBytes; i += 16) divider.Step128(r, LoadLE64(sector + i), LoadLE64(sector + i + 8));
    for (; i + 8 <= kMtkSectorMessageBytes; i += 8) divider.Step64(r, LoadLE64(sector + i));
    // Register bit n holds the coefficient of x^(51 - n): the parity stream from its first bit.
    const uint64_t parity = r.w[0];
    uint8_t* out = sector + kMtkSectorMessageBytes;
    for (uint32_t k = 0; k < kParityBytes; ++k) out[k] = static_cast<uint8_t>(parity >> (8 * k));
    out[kParityBytes] = static_cast<uint8_t>((out[kParityBytes] & 0xF0) | ((parity >> 48) & 0x0F));
}

}  // namespace ecc
