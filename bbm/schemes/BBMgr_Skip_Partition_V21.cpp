// "Skip with Partition V21 style" (ID 215): the skip-within-partitions scheme
// with a special block range ("SWP: Special Range Start Block" .. "SWP:
// Special Range End Block", an even number of blocks) that is mapped in
// pairs: inside a partition that holds the whole range, each logical pair of
// the range goes onto a physical pair of good blocks, and a pair with a bad
// block is passed over whole. The pairs align to wherever the walk stands
// when it reaches the range.
#include <cstdio>

#include "bbm/schemes/BBMgr_Skip_Partition.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kRangeStart = "SWP: Special Range Start Block";
const char* const kRangeEnd = "SWP: Special Range End Block";
constexpr uint32_t kDefaultRangeStart = 509;
constexpr uint32_t kDefaultRangeEnd = 3708;

}  // namespace

class BBMgr_SkipMPF_V21 : public BBMgr_SkipMPF {
public:
    using BBMgr_SkipMPF::BBMgr_SkipMPF;

    ~BBMgr_SkipMPF_V21() override { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

    uint32_t m_special_range_start = kDefaultRangeStart;
    uint32_t m_special_range_end = kDefaultRangeEnd;

protected:
    void ReadSchemeSettings() override;
    // A pair that a bad block passes over costs two blocks, so the partition
    // holds its data only when the walk maps every data block.
    bool CheckPartitionReserve(int dut, uint32_t n) override;
    void MapPartition(int dut, uint32_t n) override;

private:
    bool RangeInside(uint32_t n) const {
        return m_special_range_start >= m_part_start[n] && m_special_range_end <= m_part_end[n];
    }
    bool InRange(uint32_t k) const { return m_special_range_start <= k && k <= m_special_range_end; }
};

void BBMgr_SkipMPF_V21::ReadSchemeSettings() {
    m_flashapi_p->SFValueGet(kRangeStart, &m_special_range_start);
    m_flashapi_p->SFValueGet(kRangeEnd, &m_special_range_end);
    if (((m_special_range_end - m_special_range_start + 1) & 1) != 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "The special Range must have even number of blocks!");
}

void BBMgr_SkipMPF_V21::MapPartition(int dut, uint32_t n) {
    if (!RangeInside(n)) {
        BBMgr_SkipMPF::MapPartition(dut, n);
        return;
    }
    const uint64_t end = m_part_end[n];
    uint64_t p = m_part_start[n];
    for (uint64_t k = m_part_start[n]; k <= end;) {
        if (InRange(static_cast<uint32_t>(k))) {
            // Whole pairs: a bad block passes over its pair.
            while (p + 1 <= end && (m_maps.IsBad(dut, static_cast<uint32_t>(p)) ||
                                    m_maps.IsBad(dut, static_cast<uint32_t>(p + 1))))
                p += 2;
            if (p + 1 > end) return;
            m_maps.Set(dut, static_cast<uint32_t>(k), static_cast<uint32_t>(p));
            m_maps.Set(dut, static_cast<uint32_t>(k + 1), static_cast<uint32_t>(p + 1));
            k += 2;
            p += 2;
        } else {
            while (p <= end && m_maps.IsBad(dut, static_cast<uint32_t>(p))) ++p;
            if (p > end) return;
            m_maps.Set(dut, static_cast<uint32_t>(k++), static_cast<uint32_t>(p++));
        }
    }
}

bool BBMgr_SkipMPF_V21::CheckPartitionReserve(int dut, uint32_t n) {
    if (!RangeInside(n)) return BBMgr_SkipMPF::CheckPartitionReserve(dut, n);
    m_part_bad_cnt[dut][n] = m_maps.BadBlocksIn(dut, m_part_start[n], m_part_end[n]);
    MapPartition(dut, n);
    if (m_part_length[n] == 0 || m_maps.At(dut, m_part_start[n] + m_part_length[n] - 1) != BlockMaps::UNMAPPED)
        return false;
    return FailShortPartition(dut, n);
}

BB_REGISTER_SCHEME("Skip with Partition V21 style", 215, ConstructIn<BBMgr_SkipMPF_V21>);
