// "Skip_KW_BBT" (ID 227): the image body is skipped onto good blocks from the
// bottom as by BBMgr_Skip, and pages 0 and 1 of the device's last two logical
// blocks carry a per-socket bad-block table (KwBbtTable): copy 0 on the
// highest good block, copy 1 on the good block below it. For 8-bit devices
// with 2048-byte main areas.
#include <cstdio>

#include "bbm/families/BBMgr_TopBlockMap.h"
#include "bbm/formats/KwBbtTable.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_KW_BBT : public BBMgr_TopBlockMap {
public:
    BBMgr_KW_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                 uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                 uint32_t whole_max_size, uint32_t bb_mark_offset);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_KW_BBT() override;

    static constexpr uint32_t MARK_OFFSET = 48;

    uint8_t* m_workspace_p = nullptr;

private:
    uint32_t* Map(int dut) const { return m_block_map[dut]; }
    uint32_t HighestProgrammedBodyBlock() const;

    KwBbtTable m_table;
};

BBMgr_KW_BBT::BBMgr_KW_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                           uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                           uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BBMgr_TopBlockMap(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                        data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
    // The layout is in bytes of an 8-bit device: 2048 words are then 2048 bytes.
    if (m_page_size != LARGE_PAGE_WORDS || m_dev_word_size != 1 ||
        !KwBbtTable::Fits(m_main_bytes, m_spare_bytes, m_dev_blocks) || m_dev_blocks < m_blk_bad_max + 2 ||
        m_pages_per_blk < KwBbtTable::PAGES_PER_COPY)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = MARK_OFFSET;
}

void BBMgr_KW_BBT::Initialize() {
    BadBlockMgr::Initialize();
    AllocateBlockMap();
    // Logical blocks between the body and the two table blocks have no place on the device.
    for (uint32_t b = BodyBlocks(); b + 2 < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 2, 1);
    m_flashapi_p->BlockEnableCommit();
    m_workspace_p = WorkSpaceOfAtLeast(m_flashapi_p, KwBbtTable::WorkSpaceNeed(m_page_bytes));
    m_table.Attach(m_workspace_p, m_page_bytes);
}

void BBMgr_KW_BBT::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_table.Prefill();
}

uint32_t BBMgr_KW_BBT::HighestProgrammedBodyBlock() const {
    for (uint32_t b = BodyBlocks(); b-- > 0;)
        if (m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, b)) return b;
    return UINT32_MAX;
}

bool BBMgr_KW_BBT::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    MapBodyAndTop(m_dev_blocks - KwBbtTable::COPIES);
    const uint32_t last_body = HighestProgrammedBodyBlock();
    UnfitSockets unfit;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // With nearly all allowed bad blocks below the top, the body would reach the table blocks.
        if (last_body != UINT32_MAX && Map(i)[last_body] >= Map(i)[m_dev_blocks - 2]) {
            unfit.Failf(*this, i, "Image reaches the bad block table blocks on Skt%u", SocketNumChange(i + 1));
        }
        m_table.Write(i, m_bad_blk_table[i], m_bad_blk_listed[i]);
    }
    return unfit.NoSocketLeft();
}

void BBMgr_KW_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    if (!m_table.TablePageData(m_dev_blocks, block, page, mode, data))
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

BBMgr_KW_BBT::~BBMgr_KW_BBT() {
    dbgprintf("BBMgr_KW_BBT: dtor\n");
}

BB_REGISTER_SCHEME("Skip_KW_BBT", 227, ConstructIn<BBMgr_KW_BBT>);
