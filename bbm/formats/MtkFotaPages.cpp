#include "bbm/formats/MtkFotaPages.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace mtk {
namespace {

constexpr char kFotaHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
constexpr uint32_t kCountAt = 4;
constexpr uint32_t kRecordAt = 128;
constexpr uint32_t kZeroFrom = 192;
constexpr uint32_t kSumAt = 268;

uint32_t SlotAt(uint32_t k) { return k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10); }

}  // namespace

void WriteFotaHeader(uint8_t* main) { std::memcpy(main, kFotaHeader, sizeof kFotaHeader - 1); }

void WriteSpacePage(uint8_t* main, uint32_t listed, const SpaceSlot (&slots)[SPACE_SLOTS],
                    const uint8_t (&record)[16]) {
    StoreLE32(main + kCountAt, listed);
    for (uint32_t k = 0; k < SPACE_SLOTS; ++k) {
        uint8_t* slot = main + SlotAt(k);
        const SpaceSlot& s = slots[k];
        StoreLE32(slot, s.listed ? s.first : 0);
        StoreLE32(slot + 4, s.listed ? s.last : 0);
        StoreLE32(slot + 8, s.listed ? s.reserved_last : 0);
    }
    std::memcpy(main + kRecordAt, record, sizeof record);
    std::memset(main + kZeroFrom, 0, kSumAt - kZeroFrom);
    uint32_t sum = 0;
    for (uint32_t at = 0; at < kSumAt; at += 4) sum += LoadLE32(main + at);
    StoreLE32(main + kSumAt, sum);
}

}  // namespace mtk
