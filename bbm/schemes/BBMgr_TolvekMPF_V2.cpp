// "Tolvek Multiple Partition V2 style" (ID 221): the Tolvek layout (QMP
// partitions, 64-entry template) where the last data block of partition 5
// and of each later leading partition holds only the partition's valid pages
// ("QMP Partition N validpagecnt"); its pages beyond them are not
// programmed, nor verified. Reading hands out the whole image.
#include <cstdio>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kTemplateEntries = 64;
constexpr uint32_t kFirstCountedPartition = 4;  // partition 5: the first with a valid page count
}  // namespace

class BBMgr_TolvekMPF_V2 : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    ~BBMgr_TolvekMPF_V2() override { dbgprintf("BBMgr_TolvekMPF_V2: dtor\n"); }

    uint32_t m_part_valid_pages[BBMgr_QualcommMPF::QMP_PARTITIONS] = {};
    uint32_t m_leading_parts = 0;  // used partitions from partition 1 up to the first unused one

private:
    void ReadValidPageCounts();
    bool BeyondValidPages(uint32_t block, uint32_t page) const;
};

void BBMgr_TolvekMPF_V2::Initialize() {
    // Used partitions may follow an unused one (only the leading ones have valid page counts).
    InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules(), SOME_USED);
    ReadValidPageCounts();
    BuildQmpMarkTemplate(kTemplateEntries);
}

void BBMgr_TolvekMPF_V2::ReadValidPageCounts() {
    m_leading_parts = 0;
    while (m_leading_parts < BBMgr_QualcommMPF::QMP_PARTITIONS && IsPartitionUsed(m_leading_parts)) ++m_leading_parts;
    for (uint32_t n = kFirstCountedPartition; n < m_leading_parts; ++n) {
        char name[48];
        std::snprintf(name, sizeof name, "QMP Partition %u validpagecnt", n + 1);
        SFValueGetPrivate(name, &m_part_valid_pages[n], __LINE__, __FILE_NAME__);
    }
}

// Pages of a partition's last data block past its valid page count.
bool BBMgr_TolvekMPF_V2::BeyondValidPages(uint32_t block, uint32_t page) const {
    for (uint32_t n = kFirstCountedPartition; n < m_leading_parts; ++n) {
        if (m_part_length[n] == 0 || block != m_part_start[n] + m_part_length[n] - 1) continue;
        const uint32_t valid_in_last = m_part_valid_pages[n] - (m_part_length[n] - 1) * m_pages_per_blk;
        if (page < m_pages_per_blk && page > valid_in_last) return true;
    }
    return false;
}

void BBMgr_TolvekMPF_V2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
    mode = DATA_MODE_COMMON;
    if (BeyondValidPages(block, page)) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

BB_REGISTER_SCHEME("Tolvek Multiple Partition V2 style", 221, ConstructIn<BBMgr_TolvekMPF_V2>);
