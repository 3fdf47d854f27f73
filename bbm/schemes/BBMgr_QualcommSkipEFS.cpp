// "Qualcomm MSM EFS Skip" (ID 43): the EFS layout, with the image blocks
// between the boot/code partition and the FS area skip-mapped onto the good
// blocks below the device FS start instead of left unmapped, and a bad device
// FS start block accepted (the FS area then starts on the next good block).
#include <algorithm>

#include "bbm/families/BBMgr_QualcommEFS.h"
#include "platform/ose.h"

class BBMgr_QualcommSkipEFS : public BBMgr_QualcommEFS {
public:
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
    // A bad device FS start block is accepted.
    static constexpr QualcommEfsRecord kSchemeRecord = [] {
        QualcommEfsRecord record;
        record.dev_fs_start_must_be_good = false;
        return record;
    }();

    ~BBMgr_QualcommSkipEFS() override { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

protected:
    void MapGap(int dut, uint32_t next_phys) override;
};

BB_REGISTER_SCHEME("Qualcomm MSM EFS Skip", 43, ConstructIn<BBMgr_QualcommSkipEFS>);

void BBMgr_QualcommSkipEFS::MapGap(int dut, uint32_t next_phys) {
    const uint32_t gap_end = std::min(m_img_fs_start, m_dev_blocks);
    if (gap_end <= m_boot_size) return;
    // The gap continues the boot walk on the good blocks below the device FS start.
    const uint32_t phys_end = std::min(m_dev_fs_start, m_dev_blocks);
    const uint32_t unmapped =
        phys_end > next_phys ? m_maps.MapGoodBlocks(dut, m_boot_size, gap_end - 1, next_phys, phys_end - 1)
                             : gap_end - m_boot_size;
    // Gap blocks that found no room stay unmapped and are not erased.
    for (uint32_t j = gap_end - unmapped; j < gap_end; ++j) m_flashapi_p->BlockEnableSet(BLOCK_ERASE, j, 0);
}
