// Bit-serial BCH code m = 14, t = 4 (see BchM14T4.h), here 64 bits per step.
#include "ecc/BchM14T4.h"

#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint64_t kGenerator = 0x1B98B3A06375B75;  // bit n = coefficient of x^n
constexpr int kCodeBits = 4224;
constexpr int kFillBytes = kBch14MessageBytes - kBch14SectorBytes;  // nine 0xFF

using Divider = ecc::Gf2PolyDivider<1, ecc::BitOrder::MsbFirst, 16>;

const Divider& Bch14Divider() {
    static const Divider divider(kGenerator);  // built at the first call, thread-safe
    return divider;
}

void StoreParity(const Divider::Register& r, uint8_t* out, int parityBytes) {
    // The register is r(x) x^8: its top seven bytes are the parity.
    uint8_t value[8];
    StoreBE64(value, r.w[0]);
    const int n = parityBytes < 0 ? 0 : parityBytes > int{kBch14ParityBytes} ? int{kBch14ParityBytes} : parityBytes;
    for (int i = 0; i < n; ++i) out[i] = value[i];
}

}  // namespace

void CalculateECC(const uint8_t* message, uint8_t* out, int /*m*/, int /*n*/, int k, int /*t*/, int length,
                  int parityBytes) {
    const Divider& divider = Bch14Divider();
    Divider::Register r;
    const int64_t available = length > 0 ? int64_t{length} * 8 : 0;
    const int bits = static_cast<int>(k < 0 ? 0 : k > available ? available : k);
    int i = 0;
    for (; 8 * (i + 16) <= bits; i += 16) divider.Step128(r, LoadBE64(message + i), LoadBE64(message + i + 8));
    for (; 8 * (i + 8) <= bits; i += 8) divider.Step64(r, LoadBE64(message + i));
    for (; 8 * (i + 1) <= bits; ++i) divider.StepByte(r, message[i]);
    for (int b = 0; b < bits % 8; ++b) divider.StepBit(r, message[i] >> (7 - b));
    StoreParity(r, out, parityBytes);
}

void CalculateSpareData(const uint8_t* page, uint8_t* spare, uint32_t mainBytes) {
    const uint32_t sectors = (mainBytes + kBch14SectorBytes - 1) / kBch14SectorBytes;
    for (uint32_t s = 0; s < sectors; ++s) {
        const uint32_t first = kBch14SectorBytes * s;
        uint8_t* out = spare + kBch14SpareGroupBytes * s + kBch14SpareParityOffset;
        if (first + kBch14SectorBytes <= mainBytes) {
            const Divider& divider = Bch14Divider();
            Divider::Register r;
            const uint8_t* sector = page + first;
            for (uint32_t i = 0; i < kBch14SectorBytes; i += 16) divider.Step128(r, LoadBE64(sector + i), LoadBE64(sector + i + 8));
            divider.Step64(r, ~uint64_t{0});
            for (int i = 8; i < kFillBytes; ++i) divider.StepByte(r, 0xFF);
            StoreParity(r, out, kBch14ParityBytes);
        } else {
            // A partial last sector: the bytes past the main area are not read.
            uint8_t message[kBch14MessageBytes];
            for (uint32_t i = 0; i < kBch14MessageBytes; ++i) message[i] = first + i < mainBytes ? page[first + i] : 0xFF;
            CalculateECC(message, out, 14, kCodeBits, 8 * kBch14MessageBytes, 4, kBch14MessageBytes, kBch14ParityBytes);
        }
    }
}
