// "Block 0 Only" (ID 209): programs image block 0 only, onto the first good
// block of each socket (the skip translation); the scheme switches block 0 on
// and blocks 1 to the one before the last off in the host's program list;
// the last block keeps the host's setting.
#include <algorithm>

#include "bbm/families/BBMgr_Skip.h"
#include "platform/ose.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    BBMgr_Block0OnlyType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                         uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                         uint32_t whole_max_size, uint32_t bb_mark_offset)
        : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                     data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
        dbgprintf("BBMgr_Block0OnlyType: construct\n");
    }

    void Initialize() override;
    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_dev_blocks); }
    ~BBMgr_Block0OnlyType() override { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }
};

BB_REGISTER_SCHEME("Block 0 Only", 209, ConstructIn<BBMgr_Block0OnlyType>);

void BBMgr_Block0OnlyType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", "19:03:46");
    BadBlockMgr::Initialize();
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
    // Blocks 1 to the one before the last go off; the last block keeps the
    // host's setting (on a socket with bad blocks below it the skip
    // translation runs past the device, which ends the job with error 40).
    for (uint32_t b = 1; b + 1 < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
}
