// "Pratnovex Z715 0.4" (ID 182): the Qualcomm multi-partition v2.1 layout
// ("QMP Max Partitions", "QMP Data Offset", partitions numbered from 0) with
// partition 0 kept in place: each of its blocks stays where it is and a bad
// one is simply not written on that socket. A device whose block 7 is bad
// fails once for every further used partition, and "BB Mark position"
// indexes the template directly on x16 devices too.
#include <cstdio>

#include "bbm/schemes/BBMgr_QualcommMPF_21.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kBootPartition = 0;
constexpr uint32_t kRequiredGoodBlock = 7;
}  // namespace

class BBMgr_WQ_Z715_04 : public BBMgr_QualcommMPF_21 {
public:
    using BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21;

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // A bad block of partition 0 keeps its place and its mark: the blank
    // check leaves it out on that socket, as programming does.
    bool BBMDisturbBlankCheck() override { return IsPartitionUsed(kBootPartition); }
    ~BBMgr_WQ_Z715_04() override { dbgprintf("BBMgr_WQ_Z715_04: dtor\n"); }

protected:
    bool CheckPartitionReserve(int dut, uint32_t n) override;
    void MapPartition(int dut, uint32_t n) override;
    uint32_t MarkPositionEntry(uint32_t position) const override { return position; }

private:
    // Image block `block` of partition 0 lands on a bad block of DUT `dut`.
    bool OnBadBootBlock(int dut, uint32_t block) const;
};

// Partition 0 has no reserve; the others also need block 7 good.
bool BBMgr_WQ_Z715_04::CheckPartitionReserve(int dut, uint32_t n) {
    if (n == kBootPartition) {
        m_part_bad_cnt[dut][n] = 0;
        return false;
    }
    bool no_socket_left = BBMgr_QualcommMPF_21::CheckPartitionReserve(dut, n);
    if (m_maps.IsBad(dut, kRequiredGoodBlock)) {
        if (FailSocketF(dut, "Block#7 is bad on DUT%d \n", static_cast<int>(SocketNumChange(dut + 1))))
            no_socket_left = true;
    }
    return no_socket_left;
}

// Image blocks Start + H .. End + H of partition 0 onto device blocks Start
// .. End one to one, bad blocks included (they are not written).
void BBMgr_WQ_Z715_04::MapPartition(int dut, uint32_t n) {
    if (n != kBootPartition) {
        BBMgr_QualcommMPF_21::MapPartition(dut, n);
        return;
    }
    for (uint32_t b = m_part_start[n]; b <= m_part_end[n]; ++b) m_maps.Set(dut, b + m_data_offset_blks, b);
}

bool BBMgr_WQ_Z715_04::OnBadBootBlock(int dut, uint32_t block) const {
    if (!IsPartitionUsed(kBootPartition)) return false;
    const uint32_t first = m_part_start[kBootPartition] + m_data_offset_blks;
    const uint32_t last = m_part_end[kBootPartition] + m_data_offset_blks;
    return first <= block && block <= last && m_maps.IsBad(dut, block - m_data_offset_blks);
}

void BBMgr_WQ_Z715_04::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                   ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!OnBadBootBlock(i, block)) continue;
        mode = DATA_MODE_PER_DUT;
        data[i] = nullptr;
    }
}

BB_REGISTER_SCHEME("Pratnovex Z715 0.4", 182, ConstructIn<BBMgr_WQ_Z715_04>);
