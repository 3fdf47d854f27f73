// "Skip_KW_BBT_MPF" (ID 244): bad blocks skipped inside 16 partitions ("QMP
// Partition N Start/End/Length/Attribute", all required); only each
// partition's data blocks and the device's last two logical blocks are
// programmed. Pages 0 and 1 of those two blocks carry a per-socket bad-block
// table (KwBbtTable, built in the host's work space): copy 0 on the highest
// good block, copy 1 on the good block below it; their other pages come from
// the image. For 8-bit devices with 2048-byte main areas.
#include <cstdio>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "bbm/formats/KwBbtTable.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_KW_BBT_MPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t MARK_OFFSET = 48;
    static constexpr uint32_t TABLE_BLOCKS = KwBbtTable::COPIES;
    // The reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.OnDut();

    BBMgr_KW_BBT_MPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                     uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                     uint32_t whole_max_size, uint32_t bb_mark_offset, const MultiPartitionRecord& record);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    ~BBMgr_KW_BBT_MPF() override { dbgprintf("BBMgr_KW_BBT_MPF: dtor\n"); }

    uint32_t m_main_bytes = m_mainarea_sz_bytes;
    uint32_t m_spare_bytes = m_spare_sz_bytes;
    uint32_t m_page_bytes = m_page_sz_bytes;
    uint32_t m_block_bytes = m_page_sz_bytes * m_pages_per_blk;
    uint32_t m_part_attribute[BBMgr_QualcommMPF::QMP_PARTITIONS] = {};  // read, not used further
    uint32_t m_bbt_block[MAX_SOCKET_NUM] = {};  // per socket: the table block found last
    uint8_t* m_ws_p = nullptr;

private:
    // The highest good block of DUT `dut` at or below `top` (H) for logical
    // block `logical`: each run of bad blocks above the candidate pushes it down.
    uint32_t TopGoodBlock(int dut, uint32_t logical) const;
    // Fails the sockets whose partition data reach the table blocks.
    void FailWhereDataReachTables(UnfitSockets& unfit);

    KwBbtTable m_table;
};

BBMgr_KW_BBT_MPF::BBMgr_KW_BBT_MPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                   FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                   uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                   uint32_t whole_max_size, uint32_t bb_mark_offset,
                                   const MultiPartitionRecord& record)
    : BBMgr_MultiPartition(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                           data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                           bb_mark_offset, record) {
    // The table is laid out in bytes of an 8-bit device: 2048 words are then 2048 bytes.
    if (m_page_size != LARGE_PAGE_WORDS || m_dev_word_size != 1 ||
        !KwBbtTable::Fits(m_main_bytes, m_spare_bytes, m_dev_blocks) || m_dev_blocks < m_blk_bad_max + 3 ||
        m_pages_per_blk < KwBbtTable::PAGES_PER_COPY)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = MARK_OFFSET;
}

void BBMgr_KW_BBT_MPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS);
    for (uint32_t n = 0; n < BBMgr_QualcommMPF::QMP_PARTITIONS; ++n) {
        char name[48];
        PartitionSettingName(n, "Attribute", name, sizeof name);
        SFValueGetPrivate(name, &m_part_attribute[n], __LINE__, __FILE_NAME__);
    }
    m_maps.Allocate();
    CheckStartAndLength();
    KeepOnlyDataBlocks(false);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 2, 1);
    m_flashapi_p->BlockEnableCommit();
    // Sixteen pages of this device: 33,792 bytes on 2112-byte pages.
    m_ws_p = WorkSpaceOfAtLeast(m_flashapi_p, KwBbtTable::WorkSpaceNeed(m_page_bytes));
    m_table.Attach(m_ws_p, m_page_bytes);
}

void BBMgr_KW_BBT_MPF::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_table.Prefill();
}

uint32_t BBMgr_KW_BBT_MPF::TopGoodBlock(int dut, uint32_t logical) const {
    uint32_t candidate = logical;
    uint32_t high = m_dev_blocks - 1;
    for (;;) {
        const uint32_t bad = m_maps.BadBlocksIn(dut, candidate, high);
        if (bad == 0) return candidate;
        high = candidate - 1;
        // The listed bad blocks stay below the device's size minus three (checked at construction).
        candidate -= bad;
    }
}

void BBMgr_KW_BBT_MPF::FailWhereDataReachTables(UnfitSockets& unfit) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t lower_table = m_maps.At(i, m_dev_blocks - TABLE_BLOCKS);
        bool reaches = false;
        for (uint32_t n = 0; n < m_part_count && !reaches; ++n) {
            if (!IsPartitionUsed(n)) continue;
            for (uint32_t L = m_part_start[n]; L < m_part_start[n] + m_part_length[n] && !reaches; ++L) {
                if (L >= m_dev_blocks - TABLE_BLOCKS || !m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, L)) continue;
                const uint32_t phys = m_maps.At(i, L);
                reaches = phys != BlockMaps::UNMAPPED && phys >= lower_table;
            }
        }
        if (!reaches) continue;
        unfit.Failf(*this, i, "Image reaches the bad block table blocks on Skt%u", SocketNumChange(i + 1));
    }
}

bool BBMgr_KW_BBT_MPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // A socket short of blocks in a partition is failed and the others go on.
    MapBlocks();
    for (uint32_t J = m_dev_blocks - 1; J >= m_dev_blocks - TABLE_BLOCKS; --J) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            m_bbt_block[i] = TopGoodBlock(i, J);
            m_maps.Set(i, J, m_bbt_block[i]);
        }
    }
    UnfitSockets unfit;
    FailWhereDataReachTables(unfit);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_table.Write(i, m_bad_blk_table[i], m_bad_blk_listed[i]);
    return unfit.NoSocketLeft();
}

void BBMgr_KW_BBT_MPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    m_maps.TranslateChecked(logical, phys);
}

void BBMgr_KW_BBT_MPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                   ImagePageInfo& window) {
    if (!m_table.TablePageData(m_dev_blocks, block, page, mode, data))
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

BB_REGISTER_SCHEME("Skip_KW_BBT_MPF", 244, ConstructIn<BBMgr_KW_BBT_MPF>);
