#include "bbm/schemes/BBMgr_Skip_Partition.h"

#include <cstdio>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {
const char* const kPartitionNumber = "SMP Partition Number";
}

const PartitionFamily BBMgr_SkipMPF::kSmpPartitions = {"SMP Partition", 1};
const BBMgr_SkipMPF::SmpLayout BBMgr_SkipMPF::kSkipPartitionLayout = {28, 0, true, true};
const BBMgr_SkipMPF::SmpLayout BBMgr_SkipMPF::kOmapLayout = {16, 1, false, false};

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadSchemeSettings();
    ReadSmpPartitions();
    AdjustPartitions();
    CheckPartitionLayout(ANY_USED);
    EditProgramList();
    m_flashapi_p->BlockEnableCommit();
    m_maps.Allocate();
    if (Layout().mark_template) BuildQmpMarkTemplate(TEMPLATE_ENTRIES);
}

void BBMgr_SkipMPF::ReadSmpPartitions() {
    uint32_t count = 0;
    SFValueGetPrivate(kPartitionNumber, &count, __LINE__, __FILE_NAME__);
    if (count > Layout().partitions)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "SMP Partition Number above %u is not supported.",
              Layout().partitions);
    m_part_count = count;
    const uint64_t pages = m_pages_per_blk;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t start, end, length;
        ReadPartitionSettings(kSmpPartitions, n, start, end, length);
        // Start and end rounded down, the length up (in 64 bits: no wrap).
        SetPartition(n, static_cast<uint32_t>(start / pages), static_cast<uint32_t>(end / pages),
                     static_cast<uint32_t>((length + pages - 1) / pages));
    }
}

void BBMgr_SkipMPF::EditProgramList() {
    // The blocks after each partition's data, from the last partition down.
    for (uint32_t n = m_part_count; n-- > Layout().first_tail;) {
        if (!IsPartitionUsed(n)) continue;
        m_gap_blocks[n] = m_part_size[n] - m_part_length[n];
        SwitchOffProgramBelow(m_part_end[n] + 1, m_gap_blocks[n]);
    }
    // Everything before, between and after the partitions.
    if (Layout().sweep) SwitchOffAllButData(0);
}

uint32_t BBMgr_SkipMPF::PartitionOf(uint32_t logical) const {
    for (uint32_t n = 0; n < m_part_count; ++n)
        if (IsPartitionUsed(n) && m_part_start[n] <= logical && logical <= m_part_end[n]) return n;
    return m_part_count;
}

void BBMgr_SkipMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    const uint32_t n = PartitionOf(logical);
    if (n < m_part_count && logical - m_part_start[n] < m_part_length[n])
        m_maps.TranslateChecked(logical, phys);
    else
        m_maps.TranslateInPlace(logical, phys);
}

void BBMgr_SkipMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (PartitionOf(block) < m_part_count) m_maps.TakeOutUnmapped(block, mode, data);
    else m_maps.TakeOutBadInPlace(block, mode, data);
}

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("BBMgr_SkipMPF: dtor\n"); }

BB_REGISTER_SCHEME("Skip with Partition style", 66, ConstructIn<BBMgr_SkipMPF>);
