// "Skip BBT" (ID 247): the image is skipped over bad blocks as by BBMgr_Skip,
// but logical block 0 carries, per device, a translation table instead of the
// image's block 0: the physical block of each logical block 0 to N - n - 1
// (N = blocks minus the bad blocks allowed, n = the device's listed bad
// blocks), one 16-bit entry each, high byte first, filling the main areas of
// block 0's pages in order; the rest of each page 0xFF. Blocks from "Special
// partition end block" upwards are left out of programming.
#include <algorithm>
#include <cstring>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SchemePages.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_BBT() override;

    static constexpr uint32_t TABLE_BLOCK = 0;
    static constexpr uint32_t ENTRY_BYTES = 2;

    uint32_t m_spec_part_end_blk = 0;
    uint32_t m_map_blocks = 0;  // N: logical blocks the map covers
    SchemePages m_map_p;        // per DUT: N + 1 entries, physical block of each logical block
    SchemePages m_table_page_p;

private:
    uint32_t EntriesPerPage() const { return m_mainarea_sz_bytes / ENTRY_BYTES; }
    void BuildTablePage(int dut, uint32_t page) const;
};

void BBMgr_Skip_BBT::Initialize() {
    BadBlockMgr::Initialize();
    m_map_blocks = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    // The whole table has to lie in block 0.
    const uint32_t per_page = EntriesPerPage();
    if (per_page == 0 || (uint64_t{m_map_blocks} + per_page - 1) / per_page > m_pages_per_blk)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Skip BBT translation table does not fit block 0");

    uint32_t end = 0;
    m_spec_part_end_blk = m_flashapi_p->SFValueGet("Special partition end block", &end) ? end : m_dev_blocks;
    if (m_spec_part_end_blk > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"Special partition end block\"");
    for (uint32_t b = m_spec_part_end_blk; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, TABLE_BLOCK, 1);
    m_flashapi_p->BlockEnableCommit();

    m_map_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, ENTRY_BYTES * (m_map_blocks + 1), 0xFF);
    m_table_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_total_page_sz_bytes, 0xFF);
}

uint32_t BBMgr_Skip_BBT::NumBlocksProgGet() { return std::min(m_img_blocks, m_map_blocks); }

uint32_t BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (uint32_t logical = 0; logical < m_map_blocks; ++logical) {
        uint32_t phys[MAX_SOCKET_NUM] = {0xFF, 0xFF, 0xFF, 0xFF};
        BBMgr_Skip::BlockNumTranslate(logical, phys);
        // An entry holds the low 16 bits of the block number.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            StoreBE16(m_map_p[i] + ENTRY_BYTES * logical, static_cast<uint16_t>(phys[i]));
    }
    return stop;
}

void BBMgr_Skip_BBT::BuildTablePage(int dut, uint32_t page) const {
    m_table_page_p.Fill(dut, 0xFF);
    // The table lists logical blocks 0 to N - n - 1, the blocks the device holds beside its bad ones.
    const uint32_t listed = std::min(m_bad_blk_listed[dut], m_map_blocks);
    const uint64_t first = uint64_t{page} * EntriesPerPage();
    const uint64_t end = std::min<uint64_t>(first + EntriesPerPage(), m_map_blocks - listed);
    if (first < end)
        std::memcpy(m_table_page_p[dut], m_map_p[dut] + ENTRY_BYTES * first, ENTRY_BYTES * (end - first));
}

void BBMgr_Skip_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != TABLE_BLOCK) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildTablePage(i, page);
    m_table_page_p.HandOutPerDut(mode, data);
}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
    dbgprintf("BBMgr_Skip: dtor\n");
    m_map_p.Release(m_flashapi_p);
    m_table_page_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip BBT", 247, ConstructIn<BBMgr_Skip_BBT>);
