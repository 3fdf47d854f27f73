#include "bbm/formats/NalvoMapPage.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace nalvo {

namespace {
constexpr uint8_t kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};
}

uint32_t MapPageChecksum(const uint8_t* page) {
    uint32_t sum = 0;
    for (uint32_t at = 0; at < kChecksumAt; at += 4) sum += LoadLE32(page + at);
    return sum;
}

void WriteMapPage(uint8_t* page, uint32_t sequence, uint32_t index, const uint32_t* entries, uint32_t count) {
    std::memcpy(page, kSignature, sizeof kSignature);
    StoreLE32(page + 4, sequence);
    StoreLE32(page + 8, index);
    for (uint32_t e = 0; e < kMapEntries; ++e) StoreLE32(page + kEntriesAt + 4 * e, e < count ? entries[e] : kBeyond);
    std::memset(page + kZerosAt, 0x00, kChecksumAt - kZerosAt);
    StoreLE32(page + kChecksumAt, MapPageChecksum(page));
}

}  // namespace nalvo
