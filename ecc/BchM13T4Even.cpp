// BCH code m = 13, t = 4 with an overall parity (see BchM13T4Even.h), on the shared divider.
#include "ecc/BchM13T4Even.h"

#include "ecc/BchGf201B.h"
#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace ecc {
namespace {

using Divider = Gf2PolyDivider<1, BitOrder::MsbFirst, 16>;

const Divider& EvenDivider() {
    static const Divider divider(kBch201BT4EvenGenerator);  // built at the first call, thread-safe
    return divider;
}

}  // namespace

void BchM13T4EvenParity(const uint8_t* data, uint32_t length, uint8_t out[kBchM13T4EvenParityBytes]) {
    const Divider& divider = EvenDivider();
    Divider::Register r;
    uint32_t i = 0;
    for (; i + 16 <= length; i += 16) divider.Step128(r, LoadBE64(data + i), LoadBE64(data + i + 8));
    for (; i < length; ++i) divider.StepByte(r, data[i]);
    // The register is r(x) x^11: its top 56 bits are the seven bytes, 3 zero bits last.
    uint8_t value[8];
    StoreBE64(value, r.w[0]);
    for (unsigned k = 0; k < kBchM13T4EvenParityBytes; ++k) out[k] = value[k];
}

}  // namespace ecc
