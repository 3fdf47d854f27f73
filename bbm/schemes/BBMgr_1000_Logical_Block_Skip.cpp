// "1000 Logical Block Skip" (ID 21): the zoned skip layout with logical block
// 0 in front of zone 0 (zone 0 holds 1001 logical blocks) and at most 22 bad
// blocks per zone; "Bad Block Marker Offset" = 1 moves the marker on
// 2048-word pages.
#include <cstdint>

#include "bbm/families/BBMgr_ZonedSkip.h"
#include "platform/ose.h"

class BBMgr_1000_Logical_Block_Skip : public BBMgr_ZonedSkip {
public:
    BBMgr_1000_Logical_Block_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                  FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                  uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                  uint32_t whole_max_size, uint32_t bb_mark_offset)
        : BBMgr_ZonedSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                          data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                          bb_mark_offset, Record()) {
        LargePageMarkerSetting(LARGE_PAGE_MARK_OFFSET);
    }

    ~BBMgr_1000_Logical_Block_Skip() override { dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n"); }

private:
    static ZonedSkipRecord Record() {
        ZonedSkipRecord record;
        record.leading_blocks = 1;
        record.zone_bad_block_limit = 22;
        return record;
    }
    static constexpr uint32_t LARGE_PAGE_MARK_OFFSET = 53;
};

BB_REGISTER_SCHEME("1000 Logical Block Skip", 21, ConstructIn<BBMgr_1000_Logical_Block_Skip>);
