// "MTK_MTD_MP" (ID 213): up to 32 partitions given in bytes, each with a
// physical start on the device and a data size. The image holds the
// partitions' data back to back in partition order, without padding; image
// blocks of no partition are not programmed. An image block of partition n
// goes to the block at the same distance from the partition's physical start,
// pushed up by every bad block of the socket from block 0 up to the target.
#include <cstdint>
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "bbm/ConstructLine.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    static constexpr uint32_t MAX_PARTITIONS = 32;
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;

    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    ~BBMgr_MTK_MTD_MP() override { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

    bool IsPartitionUsed(uint32_t n) const { return m_part_phy_start[n] != UNUSED; }

    uint32_t m_part_phy_start[MAX_PARTITIONS] = {};    // first device block; UNUSED: no physical start given
    uint32_t m_part_data_start[MAX_PARTITIONS] = {};   // first image block of the partition's data
    uint32_t m_part_data_blocks[MAX_PARTITIONS] = {};  // image blocks of the partition's data

private:
    ConstructLine m_construct_line{"BBMgr_MTK_MTD_MP: ctor\n"};

    // The used partition whose data holds image block `logical`; -1: none.
    int PartitionOf(uint32_t logical) const;
    // Two used partitions whose device ranges share a block would write two
    // image blocks into one: refused.
    void CheckNoOverlap() const;
};

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");

    const uint32_t block_bytes = m_mainarea_sz_bytes * m_pages_per_blk;  // main area only, no spare
    for (uint32_t n = 0; n < MAX_PARTITIONS; ++n) {
        char name[48];
        uint32_t value = 0;
        std::snprintf(name, sizeof name, "Partition %d Physical Start", static_cast<int>(n));
        m_part_phy_start[n] = m_flashapi_p->SFValueGet(name, &value) ? value / block_bytes : UNUSED;
        value = 0;
        std::snprintf(name, sizeof name, "Partition %d Data Size", static_cast<int>(n));
        m_part_data_blocks[n] = m_flashapi_p->SFValueGet(name, &value) ? value / block_bytes : 0;
        m_part_data_start[n] = n == 0 ? 0 : m_part_data_start[n - 1] + m_part_data_blocks[n - 1];
        if (!IsPartitionUsed(n)) continue;
        EvtLogf("Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", static_cast<int>(n),
                static_cast<int>(m_part_phy_start[n]), static_cast<int>(m_part_data_start[n]),
                static_cast<int>(m_part_data_blocks[n]));
    }
    CheckNoOverlap();

    for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
        if (m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, b) && PartitionOf(b) < 0)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    }
    m_flashapi_p->BlockEnableCommit();

    m_flashapi_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_flashapi_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

void BBMgr_MTK_MTD_MP::CheckNoOverlap() const {
    // Skipping is the same increasing function on every socket, so disjoint
    // candidate ranges stay disjoint after the bad blocks push them up.
    for (uint32_t a = 0; a < MAX_PARTITIONS; ++a) {
        for (uint32_t b = a + 1; b < MAX_PARTITIONS; ++b) {
            if (!IsPartitionUsed(a) || !IsPartitionUsed(b) || m_part_data_blocks[a] == 0 || m_part_data_blocks[b] == 0)
                continue;
            const uint64_t a_end = uint64_t{m_part_phy_start[a]} + m_part_data_blocks[a];
            const uint64_t b_end = uint64_t{m_part_phy_start[b]} + m_part_data_blocks[b];
            if (m_part_phy_start[a] < b_end && m_part_phy_start[b] < a_end)
                Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition %d overlaps partition %d on the device.",
                      static_cast<int>(b), static_cast<int>(a));
        }
    }
}

int BBMgr_MTK_MTD_MP::PartitionOf(uint32_t logical) const {
    for (uint32_t n = 0; n < MAX_PARTITIONS; ++n) {
        if (IsPartitionUsed(n) && m_part_data_start[n] <= logical &&
            logical - m_part_data_start[n] < m_part_data_blocks[n])
            return static_cast<int>(n);
    }
    return -1;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = logical;
    const int n = PartitionOf(logical);
    if (n < 0) {
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logical));
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "blk = #%d, doesn't belongs to any partition!", static_cast<int>(logical));
    }
    const uint32_t candidate = m_part_phy_start[n] + (logical - m_part_data_start[n]);
    BlockNumTranslate_Skip(candidate, phys, 0);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (phys[i] < m_dev_blocks) continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                  static_cast<int>(logical), i, static_cast<int>(phys[i]), static_cast<int>(m_dev_blocks));
        FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}

BB_REGISTER_SCHEME("MTK_MTD_MP", 213, ConstructIn<BBMgr_MTK_MTD_MP>);
