// "MTK File Trans format" (ID 99): the MediaTek partition layout of
// bbm/families/BBMgr_MtkPartitions.h with version-1 spare codes and a list page in the
// last page of partition 2's first block:
//   bytes 8 j .. 8 j + 3   physical first block of partition j (j = 1..10,
//                          counted from 0) while j is a code partition, else 0
//   bytes 8 j + 4 .. + 7   "ENFB" when partition j's MFlag is 1
//   bytes 88, 89           code partitions - 1 (16-bit)
#include <cstring>

#include "bbm/families/BBMgr_MtkPartitions.h"
#include "bbm/ConstructLine.h"
#include "base/ByteOrder.h"
#include "platform/ose.h"

class BBMgr_MTK : public BBMgr_MtkPartitions {
public:
    static constexpr Format kFormat{"MTK File Trans format", "MFlag", false, {2, true}, false, false};

    template <class... Values>
    explicit BBMgr_MTK(Values... values) : BBMgr_MtkPartitions(values..., kFormat) {}
    ~BBMgr_MTK() override { dbgprintf("BBMgr_MTK: dtor\n"); }

protected:
    bool GenerateListPages(uint32_t block, uint32_t page, int dut, uint8_t* buf) override;

private:
    static constexpr uint32_t LIST_ENTRIES = 10;
    static constexpr uint32_t LIST_COUNT_AT = 88;

    ConstructLine m_construct_line{"BBMgr_MTK: ctor\n"};
};

bool BBMgr_MTK::GenerateListPages(uint32_t block, uint32_t page, int dut, uint8_t* buf) {
    if (m_part_start[1] == UNUSED || block != m_part_start[1] || page != m_pages_per_blk - 1) return false;
    for (uint32_t j = 1; j <= LIST_ENTRIES; ++j) {
        StoreLE32(buf + 8 * j, j < m_Codepart_num ? Phys(dut, m_part_start[j]) : 0);
        if (m_part_mflag[j] == 1) std::memcpy(buf + 8 * j + 4, "ENFB", 4);
    }
    StoreLE16(buf + LIST_COUNT_AT, static_cast<uint16_t>(m_Codepart_num - 1));
    NormalSpare(buf);
    return true;
}

BB_REGISTER_SCHEME("MTK File Trans format", 99, ConstructIn<BBMgr_MTK>);
