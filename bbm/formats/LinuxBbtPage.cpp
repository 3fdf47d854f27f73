// The Linux-style bad-block table page (see LinuxBbtPage.h).
#include "bbm/formats/LinuxBbtPage.h"

#include <cstring>
#include <vector>

namespace linuxbbt {
namespace {

constexpr uint8_t kMainPattern[kPatternBytes] = {'B', 'b', 't', '0'};
constexpr uint8_t kMirrorPattern[kPatternBytes] = {'1', 't', 'b', 'B'};
// AND masks that clear the field of block 4k + f.
constexpr uint8_t kClearMasks[4] = {0xFC, 0xF3, 0xCF, 0x3F};

}  // namespace

const uint8_t* Pattern(Table table) { return table == Table::Main ? kMainPattern : kMirrorPattern; }

uint32_t MapByteOffset(MapPlacement placement, uint32_t k) {
    switch (placement) {
        case MapPlacement::SkipSpares: return k + kSectorSpareBytes * (k / kSectorBytes);
        case MapPlacement::TwoSectors: return k < kSectorBytes ? k : k + kSectorSpareBytes;
        case MapPlacement::ReversedWords: return k ^ 3;
        case MapPlacement::Contiguous: break;
    }
    return k;
}

uint32_t MapEnd(MapPlacement placement, uint32_t blocks) {
    const uint32_t bytes = MapBytes(blocks);
    // The last map byte's word is taken whole.
    if (placement == MapPlacement::ReversedWords) return (bytes + 3) / 4 * 4;
    return bytes == 0 ? 0 : MapByteOffset(placement, bytes - 1) + 1;
}

void MarkBad(uint8_t* page, MapPlacement placement, uint32_t block) {
    page[MapByteOffset(placement, block / 4)] &= kClearMasks[block % 4];
}

void WriteMap(uint8_t* page, MapPlacement placement, const BadBlockMgr::BadBlkTable* list, uint32_t count,
              uint32_t blocks) {
    for (uint32_t j = 0; j < count; ++j) {
        if (list[j].bad_blk < blocks) MarkBad(page, placement, list[j].bad_blk);
    }
}

void WriteRecord(uint8_t* at, Table table, uint32_t record_bytes) {
    std::memcpy(at, Pattern(table), kPatternBytes);
    at[4] = kVersion;
    for (uint32_t k = 5; k < record_bytes; ++k) at[k] = 0xFF;
}

bool HasRecord(const uint8_t* at, Table table) {
    return std::memcmp(at, Pattern(table), kPatternBytes) == 0 && at[4] == kVersion && at[5] == 0xFF;
}

void ControllerToFlashOrder(uint8_t* page, uint32_t main_bytes) {
    const uint32_t sectors = main_bytes / kSectorBytes;
    const std::vector<uint8_t> controller(page, page + sectors * kFlashSectorBytes);
    for (uint32_t i = 0; i < sectors; ++i) {
        std::memcpy(page + kFlashSectorBytes * i, &controller[kSectorBytes * i], kSectorBytes);
        std::memcpy(page + kFlashSectorBytes * i + kSectorBytes, &controller[main_bytes + kSectorSpareBytes * i],
                    kSectorSpareBytes);
    }
}

}  // namespace linuxbbt
