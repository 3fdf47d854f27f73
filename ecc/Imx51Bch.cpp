// The i.MX51 controller BCH codes (see Imx51Bch.h).
#include "ecc/Imx51Bch.h"

#include "ecc/BchGf201B.h"
#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace ecc {
namespace {

using Divider8 = Gf2PolyDivider<2, BitOrder::MsbFirst>;
using Divider4 = Gf2PolyDivider<1, BitOrder::MsbFirst>;

const Divider8& T8() {
    static const Divider8 divider(Bch201BT8LowWords(), kBch201BT8Degree);
    return divider;
}

const Divider4& T4() {
    static const Divider4 divider(kBch201BT4Generator);
    return divider;
}

// Feeds `bytes` data bytes (a multiple of 2) as complemented little-endian
// words, each from its top bit: eight bytes at a time as four swapped pairs.
template <typename Divider>
void FeedWords(const Divider& divider, typename Divider::Register& r, const uint8_t* data, uint32_t bytes) {
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8) divider.Step64(r, ~SwapBytePairs64(LoadBE64(data + i)));
    for (; i + 2 <= bytes; i += 2) {
        divider.StepByte(r, static_cast<uint8_t>(~data[i + 1]));
        divider.StepByte(r, static_cast<uint8_t>(~data[i]));
    }
}

// The register holds r(x) shifted to its top, zeros below: complemented, its
// bytes from the top are the parity stream with its 1-bit padding; each 16-bit
// word of that stream is stored low byte first.
void StoreStream(const uint8_t* stream, uint32_t bytes, uint8_t* out) {
    for (uint32_t k = 0; k + 1 < bytes; k += 2) {
        out[k] = stream[k + 1];
        out[k + 1] = stream[k];
    }
}

}  // namespace

void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* out) {
    Divider8::Register r;
    FeedWords(T8(), r, data, kMx51Bch8DataBytes);
    uint8_t stream[16];
    StoreBE64(stream, ~r.w[0]);
    StoreBE64(stream + 8, ~r.w[1]);
    StoreStream(stream, kMx51Bch8StoredBytes, out);
    out[14] = 0x00;
    out[15] = 0x00;
}

void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* out) {
    Divider4::Register r;
    FeedWords(T4(), r, data, kMx51Bch4DataBytes);
    uint8_t stream[8];
    StoreBE64(stream, ~r.w[0]);
    StoreStream(stream, kMx51Bch4OutBytes, out);
}

}  // namespace ecc
