// "BroadCom XOR Remapping" (ID 86): the Qualcomm multi-partition layout
// (16 QMP partitions, gap blocks off, per-socket skip maps, no special-mark
// template) seen through the address view of its images. An image addresses
// the device as if it lay just below 0x20000000 with every address XORed
// with 0x1FC00000, so the device's 4 MiB slices come in reverse order: the
// partitions, their bad-block counts and the skipping are in the view's
// block numbering, and each mapped block is turned back into a device block.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint64_t kViewXor = 0x1FC00000;  // address bits 22-28: the 4 MiB slice
constexpr uint64_t kViewTop = 0x20000000;  // the view ends here
constexpr uint64_t kDevice128MiB = 0x08000000;
constexpr uint64_t kDevice256MiB = 0x10000000;
constexpr uint64_t kNotInView = UINT64_MAX;

}  // namespace

class BBMgr_QX710_Broadcom : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    uint16_t* GetSpecialBBmark() override { return nullptr; }
    ~BBMgr_QX710_Broadcom() override { dbgprintf("BBMgr_QX710_Broadcom: dtor\n"); }

    uint32_t m_dwStartOffset = 0;  // view address of device byte 0, before the XOR
    std::vector<uint32_t> m_remapped_bad[MAX_SOCKET_NUM];  // listed bad blocks in view numbering, ascending

protected:
    uint32_t BadBlocksInPartition(int dut, uint32_t n) const override;
    void MapPartition(int dut, uint32_t n) override;

private:
    uint64_t BlockBytes() const { return uint64_t{m_mainarea_sz_bytes} * m_pages_per_blk; }
    void ComputeStartOffset();
    // A device block in view numbering, kNotInView when the view does not hold it.
    uint64_t ToView(uint32_t device_block) const;
    uint64_t ToDevice(uint64_t view_block) const { return ((view_block * BlockBytes() + m_dwStartOffset) ^ kViewXor) / BlockBytes(); }
    // Partitions from 0x20000000 bytes on lie beyond the view: plain skip mapping in device numbering.
    bool InView(uint32_t n) const { return m_part_start[n] * BlockBytes() < kViewTop; }
    void RemapBadBlocks();
    bool IsRemappedBad(int dut, uint64_t view_block) const {
        return std::binary_search(m_remapped_bad[dut].begin(), m_remapped_bad[dut].end(), view_block);
    }
};

void BBMgr_QX710_Broadcom::Initialize() {
    // Below 512 MiB the view's first block must lie on the device, which
    // holds only for devices of exactly 128 or 256 MiB.
    ComputeStartOffset();
    if (ToDevice(0) >= m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Device size is not supported by the XOR address view.");
    InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks), m_dwStartOffset);
}

void BBMgr_QX710_Broadcom::ComputeStartOffset() {
    const uint64_t device_bytes = BlockBytes() * m_dev_blocks;
    if (device_bytes <= kDevice128MiB)
        m_dwStartOffset = 0x18000000;
    else if (device_bytes <= kDevice256MiB)
        m_dwStartOffset = 0x10000000;
    else
        m_dwStartOffset = 0;
}

uint64_t BBMgr_QX710_Broadcom::ToView(uint32_t device_block) const {
    const uint64_t address = (uint64_t{device_block} * BlockBytes()) ^ kViewXor;
    return address < m_dwStartOffset ? kNotInView : (address - m_dwStartOffset) / BlockBytes();
}

void BBMgr_QX710_Broadcom::RemapBadBlocks() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_remapped_bad[i].clear();
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const uint64_t view = ToView(m_bad_blk_table[i][k].bad_blk);
            if (view < m_dev_blocks) m_remapped_bad[i].push_back(static_cast<uint32_t>(view));
        }
        std::sort(m_remapped_bad[i].begin(), m_remapped_bad[i].end());
    }
}

bool BBMgr_QX710_Broadcom::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ComputeStartOffset();
    RemapBadBlocks();
    return MapBlocks();
}

uint32_t BBMgr_QX710_Broadcom::BadBlocksInPartition(int dut, uint32_t n) const {
    if (!InView(n)) return BBMgr_MultiPartition::BadBlocksInPartition(dut, n);
    const auto& bad = m_remapped_bad[dut];
    return static_cast<uint32_t>(std::upper_bound(bad.begin(), bad.end(), m_part_end[n]) -
                                 std::lower_bound(bad.begin(), bad.end(), m_part_start[n]));
}

// The walk of the view: logical block L takes the next view block from Start
// on that is not bad in the view, within the partition; its device block is
// stored unless the view reaches past the device.
void BBMgr_QX710_Broadcom::MapPartition(int dut, uint32_t n) {
    if (!InView(n)) {
        BBMgr_MultiPartition::MapPartition(dut, n);
        return;
    }
    uint64_t m = m_part_start[n];
    for (uint32_t l = m_part_start[n]; l <= m_part_end[n]; ++l, ++m) {
        while (m <= m_part_end[n] && IsRemappedBad(dut, m)) ++m;
        if (m > m_part_end[n]) break;
        const uint64_t device_block = ToDevice(m);
        if (device_block < m_dev_blocks) m_maps.Set(dut, l, static_cast<uint32_t>(device_block));
    }
}

BB_REGISTER_SCHEME("BroadCom XOR Remapping", 86, ConstructIn<BBMgr_QX710_Broadcom>);
