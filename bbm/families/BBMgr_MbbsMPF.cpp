#include "bbm/families/BBMgr_MbbsMPF.h"

#include <algorithm>
#include <cstdio>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

BBMgr_MbbsMPF::~BBMgr_MbbsMPF() { m_bad_flags.Release(m_flashapi_p); }

void BBMgr_MbbsMPF::ReadMbbsPartitions(bool debug_lines) {
    m_part_count = PARTITIONS;
    for (uint32_t n = 0; n < PARTITIONS; ++n) {
        char name[48];
        uint32_t start = 0, length = 0, size = 0;
        std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", static_cast<int>(n));
        bool defined = m_flashapi_p->SFValueGet(name, &start) != 0;
        if (defined) {
            std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", static_cast<int>(n));
            defined = m_flashapi_p->SFValueGet(name, &length) != 0;
        }
        if (defined) {
            std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", static_cast<int>(n));
            defined = m_flashapi_p->SFValueGet(name, &size) != 0;
        }
        if (!defined) {
            m_part_start[n] = m_part_end[n] = m_part_length[n] = m_part_size[n] = UNUSED;
            continue;
        }
        if (length > size) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition size too small for data.");
        if (n >= 1 && uint64_t{m_part_start[n - 1]} + m_part_size[n - 1] > start)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition overlap.");
        // Outside input: the partition must lie on the device (an empty one too).
        if (size == 0 || uint64_t{start} + size > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition End Address exceeds device size.");
        m_part_start[n] = start;
        m_part_length[n] = length;
        m_part_size[n] = size;
        m_part_end[n] = start + size - 1;
        if (debug_lines)
            dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", static_cast<int>(n), start, length, size);
    }
}

uint32_t BBMgr_MbbsMPF::ReadBoundary(uint32_t j, uint32_t fallback) {
    char name[40];
    std::snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", static_cast<int>(j));
    uint32_t value = fallback;
    m_flashapi_p->SFValueGet(name, &value);
    if (value >= PARTITIONS) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BBS Partition index error.");
    return value;
}

void BBMgr_MbbsMPF::RequireDefined(uint32_t last) const {
    for (uint32_t n = 0; n <= last; ++n) {
        if (IsPartitionUsed(n)) continue;
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition %d is not defined; its bad block rule needs it.",
              static_cast<int>(n));
    }
}

void BBMgr_MbbsMPF::FlagListedBadBlocks(int dut) {
    uint8_t* flags = m_bad_flags[dut];
    for (uint32_t b = 0; b < m_dev_blocks; ++b) flags[b] = 0;
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        if (b < m_dev_blocks) flags[b] = 1;
    }
}

bool BBMgr_MbbsMPF::MapInPlace(int dut, uint32_t n, uint32_t group, bool whole_group, bool each_group) {
    const uint32_t start = m_part_start[n];
    const uint32_t end = m_part_end[n];
    const uint8_t* bad = m_bad_flags[dut];
    bool any_group = false;
    bool every_group = true;
    if (group != 0 && end >= start) {
        for (uint64_t first = start; first <= end; first += group) {
            const uint64_t last = std::min<uint64_t>(first + group - 1, end);
            uint32_t good = 0;
            for (uint64_t b = first; b <= last; ++b) good += bad[b] == 0 ? 1 : 0;
            const bool maps = whole_group ? good == last - first + 1 : good != 0;
            for (uint64_t b = first; maps && b <= last; ++b)
                if (bad[b] == 0) m_maps.Set(dut, static_cast<uint32_t>(b), static_cast<uint32_t>(b));
            any_group = any_group || maps;
            every_group = every_group && maps;
        }
    }
    if (any_group && (every_group || !each_group)) return true;
    FailShortPartition(dut, n);
    return false;
}

void BBMgr_MbbsMPF::MapSkipped(int dut, uint32_t n) {
    CheckPartitionReserve(dut, n);
    const uint32_t endPart = m_part_end[n];
    const int32_t logBlock = static_cast<int32_t>(m_part_start[n]);
    LM_ASSERT(endPart<m_dev_blocks);
    LM_ASSERT(logBlock>=0);
    MapPartition(dut, n);
}

void BBMgr_MbbsMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    m_maps.TranslateInPlace(logical, phys);
}

void BBMgr_MbbsMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    m_maps.TakeOutUnmapped(block, mode, data);
}
