// "MTK NAND FDM 4.5" (ID 157): the MediaTek partition layout of
// bbm/families/BBMgr_MtkPartitions.h with a reserved window per partition ("Max
// blocks"), the version-2 spare codes ("Version" 2) and two layouts by bit 0
// of "Feature set":
//   plain (bit set)   list page in the last page of partition 2's first block,
//                     partitions 1..10, code area skip-mapped from block 0
//   FOTA (bit clear)  pages 0, 1, 2 of partition 2's first block: FOTA header,
//                     space page, list page of partitions 2..11; from the
//                     first partition with a window on, each partition starts
//                     at the previous one's window end, whatever its bad blocks
// List entry k (16 bytes at 16 k): bytes 8..11 the partition's physical first
// block (0 past the code partitions), 12..15 "ENFB" (MRFlag 1) or "RESB"
// (MRFlag 2); bytes 160..163 the number of listed partitions.
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_MtkPartitions.h"
#include "bbm/ConstructLine.h"
#include "bbm/formats/MtkFotaPages.h"
#include "base/ByteOrder.h"
#include "platform/ose.h"

class BBMgr_MTK_FDM45 : public BBMgr_MtkPartitions {
public:
    static constexpr Format kFormat{"MTK NAND FDM 4.5", "MRFlag", true, {2, true}, true, true};

    template <class... Values>
    explicit BBMgr_MTK_FDM45(Values... values) : BBMgr_MtkPartitions(values..., kFormat) {}
    ~BBMgr_MTK_FDM45() override { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

    uint32_t m_ecc_version = 0;
    uint32_t m_feature_set = 0;

protected:
    void ReadLayoutSettings() override;
    void CheckLayoutPartitions() const override;
    uint32_t EccVersion() const override { return m_ecc_version == 2 ? 2 : 1; }
    void LayoutProgramList() override;
    bool MapCodeArea(int dut, bool* no_socket_left) override;
    bool GenerateListPages(uint32_t block, uint32_t page, int dut, uint8_t* buf) override;

private:
    static constexpr uint32_t LIST_ENTRIES = 10;
    static constexpr uint32_t LIST_COUNT_AT = 160;
    static constexpr uint32_t FOTA_FIRST_LISTED = 2;

    bool Plain() const { return (m_feature_set & 1) != 0; }
    // e: the first partition from 2 on that is not code; h: the first from 2
    // below e with a window, or e.
    uint32_t FirstNonCode() const;
    uint32_t FirstWindow(uint32_t e) const;
    void ListPage(int dut, uint8_t* buf, uint32_t first) const;
    void SpacePage(int dut, uint8_t* buf) const;
    uint32_t ReservedLast(int dut, uint32_t i) const;

    ConstructLine m_construct_line{"BBMgr_MTK_FDM45: ctor\n"};
};

void BBMgr_MTK_FDM45::ReadLayoutSettings() {
    SFValueGetPrivate("Version", &m_ecc_version, __LINE__, __FILE_NAME__);
    SFValueGetPrivate("Feature set", &m_feature_set, __LINE__, __FILE_NAME__);
}

// The FOTA layout starts a partition at the end of the previous one's window
// and names each window's last block in the space page.
void BBMgr_MTK_FDM45::CheckLayoutPartitions() const {
    if (Plain()) return;
    // Partition 2's window starts partition 3 only when that is the first with one.
    const bool second_starts_third = FirstWindow(FirstNonCode()) == 2;
    for (uint32_t i = 1; i < m_Codepart_num; ++i) {
        if (!IsCodePartition(i) || m_part_maxblocks[i] <= m_dev_blocks || (i == 1 && !second_starts_third)) continue;
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s: MTK Partition %u Max blocks exceeds device size",
              m_format.scheme_name, i + 1);
    }
}

uint32_t BBMgr_MTK_FDM45::FirstNonCode() const {
    uint32_t e = 2;
    while (e < MAX_PARTITIONS && m_part_codeflag[e] == 1) ++e;
    return e;
}

uint32_t BBMgr_MTK_FDM45::FirstWindow(uint32_t e) const {
    uint32_t h = 2;
    while (h < e && m_part_maxblocks[h] == 0) ++h;
    return h;
}

void BBMgr_MTK_FDM45::LayoutProgramList() {
    if (Plain()) return;
    // Blocks between the windowed partitions have no physical block: they
    // are not programmed.
    const uint32_t e = FirstNonCode();
    for (uint32_t q = FirstWindow(e); q < e; ++q) {
        if (m_part_start[q] == UNUSED || m_part_start[q - 1] == UNUSED) continue;
        for (uint64_t b = uint64_t{m_part_start[q - 1]} + m_part_size[q - 1]; b < m_part_start[q]; ++b)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, static_cast<uint32_t>(b), 0);
    }
}

bool BBMgr_MTK_FDM45::MapCodeArea(int dut, bool* no_socket_left) {
    if (Plain()) return BBMgr_MtkPartitions::MapCodeArea(dut, no_socket_left);
    const uint32_t e = FirstNonCode();
    const uint32_t h = FirstWindow(e);
    SkipMapFromBlockZero(dut, h < e ? m_part_start[h] : m_FS_Start);
    for (uint32_t q = h; q < e; ++q) {
        const uint32_t prev = q - 1;
        if (m_part_start[q] == UNUSED || m_part_start[prev] == UNUSED) continue;
        const uint32_t prev_last = Phys(dut, m_part_start[prev] + m_part_size[prev] - 1);
        const uint64_t window_end = m_part_maxblocks[prev] != 0
                                        ? uint64_t{Phys(dut, m_part_start[prev])} + m_part_maxblocks[prev]
                                        : uint64_t{prev_last} + 1;
        // The previous partition must end inside its window, or its last
        // blocks would be shared with this one.
        if (prev_last == UNUSED || prev_last >= window_end || window_end >= m_dev_blocks) {
            if (FailSocketF(dut, "MTK Partition %d exceeds its Max blocks on DUT%d \n", static_cast<int>(prev + 1),
                            static_cast<int>(SocketNumChange(dut + 1))))
                *no_socket_left = true;
            return false;
        }
        const uint32_t origin = static_cast<uint32_t>(window_end);
        for (uint32_t k = 0; k < m_part_size[q] && m_part_start[q] + k < m_dev_blocks; ++k) {
            const uint32_t p = SkipListedBadBlocks(dut, origin + k, origin);
            m_map_p[dut][m_part_start[q] + k] = p < m_dev_blocks ? p : UNUSED;
        }
    }
    return true;
}

bool BBMgr_MTK_FDM45::GenerateListPages(uint32_t block, uint32_t page, int dut, uint8_t* buf) {
    if (m_part_start[1] == UNUSED || block != m_part_start[1]) return false;
    if (Plain()) {
        if (page != m_pages_per_blk - 1) return false;
        ListPage(dut, buf, 1);
        return true;
    }
    switch (page) {
        case 0:
            mtk::WriteFotaHeader(buf);  // no spare codes
            return true;
        case 1:
            SpacePage(dut, buf);
            return true;
        case 2:
            ListPage(dut, buf, FOTA_FIRST_LISTED);
            return true;
        default:
            return false;
    }
}

void BBMgr_MTK_FDM45::ListPage(int dut, uint8_t* buf, uint32_t first) const {
    for (uint32_t k = 0; k < LIST_ENTRIES; ++k) {
        const uint32_t i = first + k;
        uint8_t* entry = buf + 16 * k;
        StoreLE32(entry + 8, i < m_Codepart_num ? Phys(dut, m_part_start[i]) : 0);
        if (m_part_mflag[i] == 1) std::memcpy(entry + 12, "ENFB", 4);
        if (m_part_mflag[i] == 2) std::memcpy(entry + 12, "RESB", 4);
    }
    StoreLE32(buf + LIST_COUNT_AT, m_Codepart_num - first);
    NormalSpare(buf);
}

uint32_t BBMgr_MTK_FDM45::ReservedLast(int dut, uint32_t i) const {
    const uint32_t last = Phys(dut, m_part_start[i] + m_part_size[i] - 1);
    return m_part_maxblocks[i] != 0 ? Phys(dut, m_part_start[i]) + m_part_maxblocks[i] - 1 : last;
}

void BBMgr_MTK_FDM45::SpacePage(int dut, uint8_t* buf) const {
    mtk::SpaceContent content;  // no U-image or B-image
    content.listed = m_Codepart_num - FOTA_FIRST_LISTED;
    for (uint32_t k = 0; k < mtk::SPACE_SLOTS; ++k) {
        const uint32_t i = FOTA_FIRST_LISTED + k;
        if (!IsCodePartition(i)) continue;
        content.slots[k] = {true, Phys(dut, m_part_start[i]), Phys(dut, m_part_start[i] + m_part_size[i] - 1),
                            ReservedLast(dut, i)};
    }
    mtk::WriteSpacePage(buf, mtk::FOTA_SPACE, content);
    NormalSpare(buf);
}

BB_REGISTER_SCHEME("MTK NAND FDM 4.5", 157, ConstructIn<BBMgr_MTK_FDM45>);
