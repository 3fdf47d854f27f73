// "None" (ID 0): the image is written block for block, bad blocks included,
// and every device is accepted.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
               uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
               uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
               uint32_t whole_max_size, uint32_t bb_mark_offset);

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_None() override;

    // "Bad Block Marker Offset" = 1 on a 2048-word page: the marker lies at spare offset 48.
    static constexpr uint32_t LARGE_PAGE_MARK_OFFSET = 48;
};
