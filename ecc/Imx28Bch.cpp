// The i.MX28 boot-page BCH code (see Imx28Bch.h).
#include "ecc/Imx28Bch.h"

#include "ecc/BchGf201B.h"
#include "ecc/Gf2PolyDivider.h"
#include "base/ByteOrder.h"

namespace ecc {
namespace {

using Divider = Gf2PolyDivider<2, BitOrder::LsbFirst>;

const Divider& Code() {
    static const Divider divider(Bch201BT8LowWords(), kBch201BT8Degree);
    return divider;
}

}  // namespace

void Imx28BchParity(const uint8_t* data, uint32_t bytes, uint8_t parity[kImx28ParityBytes]) {
    const Divider& divider = Code();
    Divider::Register r;
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8) divider.Step64(r, LoadLE64(data + i));
    for (; i < bytes; ++i) divider.StepByte(r, data[i]);
    // Register bit i is r_(103 - i): its bytes, low first, are the parity bytes.
    uint8_t value[16];
    StoreLE64(value, r.w[0]);
    StoreLE64(value + 8, r.w[1]);
    for (uint32_t k = 0; k < kImx28ParityBytes; ++k) parity[k] = value[k];
}

void Imx28BchParityBitSerial(const uint8_t* data, uint32_t bytes, uint8_t parity[kImx28ParityBytes]) {
    // r[0] bit 7 is r_103, r[12] bit 0 is r_0 (the layout of kBch201BT8Low).
    uint8_t r[kImx28ParityBytes] = {};
    for (uint32_t i = 0; i < bytes; ++i) {
        for (unsigned b = 0; b < 8; ++b) {
            const bool f = (((data[i] >> b) ^ (r[0] >> 7)) & 1) != 0;
            for (uint32_t k = 0; k + 1 < kImx28ParityBytes; ++k)
                r[k] = static_cast<uint8_t>(r[k] << 1 | r[k + 1] >> 7);
            r[kImx28ParityBytes - 1] = static_cast<uint8_t>(r[kImx28ParityBytes - 1] << 1);
            if (f)
                for (uint32_t k = 0; k < kImx28ParityBytes; ++k) r[k] ^= kBch201BT8Low[k];
        }
    }
    // Parity byte k holds r_(103 - 8k) in bit 0 .. r_(96 - 8k) in bit 7.
    for (uint32_t k = 0; k < kImx28ParityBytes; ++k) {
        uint8_t reflected = 0;
        for (unsigned b = 0; b < 8; ++b) reflected |= static_cast<uint8_t>(((r[k] >> (7 - b)) & 1) << b);
        parity[k] = reflected;
    }
}

uint32_t Imx28BootPageChunks(uint32_t pageBytes) {
    const uint32_t chunks = pageBytes / kImx28ChunkDataBytes;
    return kImx28MetadataBytes + chunks * kImx28ChunkBytes <= pageBytes ? chunks : 0;
}

void Imx28StoreBootPageParity(uint8_t* page, uint32_t pageBytes) {
    const uint32_t chunks = Imx28BootPageChunks(pageBytes);
    for (uint32_t c = 0; c < chunks; ++c) {
        const uint32_t at = kImx28MetadataBytes + kImx28ChunkBytes * c;
        if (c == 0) {
            Imx28BchParity(page, kImx28MetadataBytes + kImx28ChunkDataBytes, page + at + kImx28ChunkDataBytes);
        } else {
            Imx28BchParity(page + at, kImx28ChunkDataBytes, page + at + kImx28ChunkDataBytes);
        }
    }
}

}  // namespace ecc
