#include "bbm/formats/MtkFotaPages.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace mtk {
namespace {

constexpr char kFotaHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
constexpr uint32_t kCountAt = 4;
constexpr uint32_t kRecordAt = 128;
constexpr uint32_t kSumAt = 268;
constexpr uint32_t kAbsent = 0xFFFFFFFF;

uint32_t SlotAt(uint32_t k) { return k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10); }

void WriteImage(uint8_t* at, const SpaceImage& image) {
    StoreLE32(at, image.present ? image.first : kAbsent);
    StoreLE32(at + 4, image.present ? image.last : kAbsent);
}

}  // namespace

void WriteFotaHeader(uint8_t* main) { std::memcpy(main, kFotaHeader, sizeof kFotaHeader - 1); }

void WriteSpacePage(uint8_t* main, const SpaceLayout& layout, const SpaceContent& content) {
    if (layout.listed_count) StoreLE32(main + kCountAt, content.listed);
    for (uint32_t k = 0; k < layout.slots; ++k) {
        uint8_t* slot = main + SlotAt(k);
        const SpaceSlot& s = content.slots[k];
        if (!s.listed && !layout.zeroes) continue;
        StoreLE32(slot, s.listed ? s.first : 0);
        StoreLE32(slot + 4, s.listed ? s.last : 0);
        StoreLE32(slot + 8, s.listed ? s.reserved_last : 0);
    }
    WriteImage(main + kRecordAt, content.u_image);
    WriteImage(main + kRecordAt + 8, content.b_image);
    if (layout.zeroes) std::memset(main + SlotAt(layout.slots), 0, kSumAt - SlotAt(layout.slots));
    uint32_t sum = 0;
    for (uint32_t at = 0; at < kSumAt; at += 4) sum += LoadLE32(main + at);
    StoreLE32(main + kSumAt, sum);
}

}  // namespace mtk
