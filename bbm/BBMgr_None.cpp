/*
 * Provides a scheme that does no bad-block handling: a logical block number is used unchanged on
 * every socket, and bad blocks fail no socket. The constructor can move the mark offset on large
 * pages when a setting asks for it.
 */
#include "bbm/BBMgr_None.h"

#include <algorithm>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

BBMgr_None::BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                       uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                       uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                  die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
    uint32_t marker_setting = 0;
    // Only the value 1 moves the offset, and only on pages of LARGE_PAGE_WORDS words; any other
    // page size is then error 553. With other values the offset passed to the constructor stays in
    // force.
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &marker_setting) && marker_setting == 1) {
        if (m_page_size != LARGE_PAGE_WORDS)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = LARGE_PAGE_MARK_OFFSET;
    }
}

void BBMgr_None::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    std::fill(phys, phys + MAX_SOCKET_NUM, logical);
}

// An image larger than the device is cut to it: 1024 device blocks and 1100 image blocks give
// 1024.
uint32_t BBMgr_None::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

// No socket is ever failed for its bad blocks.
bool BBMgr_None::BadBlocksReadNotify() { return false; }

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }
