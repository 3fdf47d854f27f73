// "Skip with Partition style" (ID 120): the 16-partition skip-within-
// partitions layout of ID 149 whose partition 1 is a boot-block partition:
// every block of it but the last receives a copy of image block 0 (read into
// the host work space at set-up), and its last block is not programmed, so
// the copies need all but one of its blocks good.
#include <algorithm>
#include <cstring>

#include "bbm/schemes/BBMgr_Skip_Partition.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_SkipMPF_OMAP : public BBMgr_SkipMPF {
public:
    using BBMgr_SkipMPF::BBMgr_SkipMPF;

    void Initialize() override;
    // Logical blocks of the boot partition are served from the copy of image block 0.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // The work space belongs to the host: nothing to return.
    ~BBMgr_SkipMPF_OMAP() override { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

    uint8_t* m_work_space_p = nullptr;  // image block 0, every page with its spare area

protected:
    const SmpLayout& Layout() const override { return kOmapLayout; }
    void AdjustPartitions() override;
    void EditProgramList() override;

private:
    void ReadBootBlock();
};

void BBMgr_SkipMPF_OMAP::Initialize() {
    BBMgr_SkipMPF::Initialize();
    ReadBootBlock();
}

void BBMgr_SkipMPF_OMAP::AdjustPartitions() {
    if (m_part_count == 0 || !IsPartitionUsed(0))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "SMP Partition 1 (the boot block partition) is missing.");
    // Every block but the last carries a copy; the settings' length does not count.
    if (m_part_end[0] >= m_part_start[0]) m_part_length[0] = m_part_size[0] - 1;
}

void BBMgr_SkipMPF_OMAP::EditProgramList() {
    for (uint32_t b = m_part_start[0]; b < m_part_end[0]; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
    SwitchOffProgram(m_part_end[0]);
    BBMgr_SkipMPF::EditProgramList();
}

void BBMgr_SkipMPF_OMAP::ReadBootBlock() {
    const uint32_t block_bytes = m_page_sz_bytes * m_pages_per_blk;
    void* space = nullptr;
    const uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
    if (space == nullptr || size < block_bytes)
        ExcErrorMsg(ERR_WORKSPACE, __LINE__, __FILE_NAME__, "Work Space not large enough, check Database !!!");
    m_work_space_p = static_cast<uint8_t*>(space);
    uint8_t* buf = m_work_space_p;
    const uint32_t got = m_flashapi_p->ImageBufGet(0, &buf, block_bytes);
    // A host that hands out its own buffer instead of filling ours.
    if (buf != nullptr && buf != m_work_space_p) std::memmove(m_work_space_p, buf, std::min(got, block_bytes));
    // An image shorter than one block leaves the rest erased.
    std::fill(m_work_space_p + std::min(got, block_bytes), m_work_space_p + block_bytes, uint8_t{0xFF});
}

void BBMgr_SkipMPF_OMAP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block > m_part_end[0]) {
        BBMgr_SkipMPF::PageDataGet(block, page, mode, data, window);
        return;
    }
    if (page >= m_pages_per_blk) Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "page %u lies beyond the block's %u pages", page, m_pages_per_blk);
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_work_space_p + page * m_page_sz_bytes;
}

BB_REGISTER_SCHEME("Skip with Partition style", 120, ConstructIn<BBMgr_SkipMPF_OMAP>);
