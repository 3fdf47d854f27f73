// The i.MX28 boot-block checksum (see Imx28Checksum.h).
#include "ecc/Imx28Checksum.h"

#include "base/ByteOrder.h"

namespace ecc {

uint32_t Imx28Checksum(const uint8_t* data, uint32_t length) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
    // Bytes 0x01 0x02 sum to 3 and give 0xFFFFFFFC, stored as FC FF FF FF.
    return ~sum;
}

// The caller must ensure page holds start + length readable bytes; no bound is checked here.
void ComputeCheckSum_IMX28(const uint8_t* page, uint8_t* out4, uint32_t start, uint32_t length) {
    StoreLE32(out4, Imx28Checksum(page + start, length));
}

}  // namespace ecc
