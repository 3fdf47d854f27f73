// Bit-parallel BCH code m = 13, t = 4 over 512 bytes (see BchM13T4.h).
#include "ecc/BchM13T4.h"

#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint64_t kGenerator = 0x1381A10BDA2D8F;  // bit n = coefficient of x^n
constexpr int kMaxOutBytes = 8;

using Divider = ecc::Gf2PolyDivider<1, ecc::BitOrder::MsbFirst, 16>;

const Divider& Bch4Divider() {
    static const Divider divider(kGenerator);  // built at the first call, thread-safe
    return divider;
}

}  // namespace

void BCH_4bits_m13(const uint8_t* data, uint8_t* out, int length, int outLength) {
    const Divider& divider = Bch4Divider();
    Divider::Register r;
    const int bytes = length > 0 ? length / 2 * 2 : 0;
    int i = 0;
    for (; i + 16 <= bytes; i += 16) divider.Step128(r, LoadBE64(data + i), LoadBE64(data + i + 8));
    for (; i + 8 <= bytes; i += 8) divider.Step64(r, LoadBE64(data + i));
    for (; i < bytes; ++i) divider.StepByte(r, data[i]);

    // The register is r(x) x^12: big-endian it is the output value.
    uint8_t value[kMaxOutBytes];
    StoreBE64(value, r.w[0]);
    const int n = outLength < 0 ? 0 : outLength > kMaxOutBytes ? kMaxOutBytes : outLength;
    for (int k = 0; k < n; ++k) out[k] = 0;
    for (int k = 0; k < n / 2 * 2; ++k) out[k] = value[k];
}
