#include "bbm/families/BBMgr_MultiPartition.h"

#include <cstdio>

#include "bbm/PartitionOrder.h"
#include "frame/LM_Phapi.h"

BBMgr_MultiPartition::~BBMgr_MultiPartition() = default;

// ---------------------------------------------------------------- settings

void BBMgr_MultiPartition::PartitionSettingName(uint32_t n, const char* member, char* name, size_t size) const {
    std::snprintf(name, size, "%s %u %s", m_family->prefix, n + m_family->first_number, member);
}

void BBMgr_MultiPartition::ReadPartitionSettings(const PartitionFamily& family, uint32_t n, uint32_t& start,
                                                 uint32_t& end, uint32_t& length) {
    m_family = &family;
    char name[64];
    PartitionSettingName(n, "Start", name, sizeof name);
    SFValueGetPrivate(name, &start, __LINE__, __FILE_NAME__);
    PartitionSettingName(n, "End", name, sizeof name);
    SFValueGetPrivate(name, &end, __LINE__, __FILE_NAME__);
    PartitionSettingName(n, "Length", name, sizeof name);
    SFValueGetPrivate(name, &length, __LINE__, __FILE_NAME__);
}

void BBMgr_MultiPartition::SetPartition(uint32_t n, uint32_t start, uint32_t end, uint32_t length) {
    m_part_start[n] = start;
    m_part_end[n] = end;
    m_part_length[n] = length;
    m_part_size[n] = end - start + 1;
    if (end != UNUSED && end >= m_dev_blocks) {
        LayoutRefused(n, "Partition End Address exceeds device size.");
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition End Address exceeds device size.");
    }
}

void BBMgr_MultiPartition::ReadPartitions(const PartitionFamily& family, uint32_t count) {
    LM_ASSERT(count <= MAX_PARTITIONS);
    m_part_count = count;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t start, end, length;
        ReadPartitionSettings(family, n, start, end, length);
        SetPartition(n, start, end, length);
    }
}

void BBMgr_MultiPartition::InitializeQmpLayout(const PartitionFamily& family, uint32_t count, const GapRules& gaps,
                                               LayoutRule rule) {
    BadBlockMgr::Initialize();
    ReadPartitions(family, count);
    // The gap walk needs used partitions in ascending order, at least one.
    CheckPartitionLayout(rule == ANY_USED || rule == ANY_ORDER ? SOME_USED : rule);
    SwitchOffGapBlocks(gaps);
    m_maps.Allocate();
}

void BBMgr_MultiPartition::CheckPartitionLayout(LayoutRule rule, LengthRule lengths) {
    bool seen_unused = false;
    bool have_previous = false;
    uint32_t previous_end = 0;
    uint32_t n = 0;
    auto refuse = [this, &n](uint16_t line, const char* text) {
        LayoutRefused(n, text);
        ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text);
    };
    for (; n < m_part_count; ++n) {
        if (!IsPartitionUsed(n)) {
            seen_unused = true;
            continue;
        }
        if (rule == LEADING_PARTITIONS && seen_unused) {
            char name[64];
            char text[128];
            PartitionSettingName(n, "Start", name, sizeof name);
            std::snprintf(text, sizeof text, "%s is set while an earlier partition is unused.", name);
            refuse(__LINE__, text);
        }
        // Compared as unsigned numbers: an End of all ones is beyond the device too.
        if (m_part_end[n] >= m_dev_blocks) refuse(__LINE__, "Partition End Address exceeds device size.");
        if (m_part_end[n] < m_part_start[n]) refuse(__LINE__, "Partition Start address exceeds end address.");
        if (lengths == REFUSE_LONG_DATA && m_part_size[n] < m_part_length[n])
            refuse(__LINE__, "Partition length exceeds partition size.");
        if (rule == ANY_ORDER) {
            RefuseSharedBlocks(n);
        } else if (have_previous && m_part_start[n] <= previous_end) {
            refuse(__LINE__, "Partition overlap.");
        }
        have_previous = true;
        previous_end = m_part_end[n];
    }
    if (rule != ANY_USED && rule != ANY_ORDER && !have_previous) refuse(__LINE__, "No partition is used.");
}

void BBMgr_MultiPartition::RefuseSharedBlocks(uint32_t n) {
    for (uint32_t m = 0; m < n; ++m) {
        if (!IsPartitionUsed(m) || m_part_end[m] < m_part_start[n] || m_part_end[n] < m_part_start[m]) continue;
        char text[160];
        std::snprintf(text, sizeof text,
                      "Partition overlap: %s %u (blocks %u-%u) and %s %u (blocks %u-%u) share blocks.", m_family->prefix,
                      m + m_family->first_number, m_part_start[m], m_part_end[m], m_family->prefix,
                      n + m_family->first_number, m_part_start[n], m_part_end[n]);
        LayoutRefused(n, text);
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
    }
}

void BBMgr_MultiPartition::CheckStartAndLength() {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (!IsPartitionUsed(n)) continue;
        // In 64 bits: a negative Start or a Length that wraps lies beyond the device too.
        if (m_part_start[n] > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Start Address is invalid value.");
        if (uint64_t{m_part_start[n]} + m_part_length[n] > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Length is invalid value.");
    }
    CheckPartitionLayout(ANY_ORDER);
}

// ---------------------------------------------------------------- program list

void BBMgr_MultiPartition::SwitchOffProgram(uint32_t block) { m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, block, 0); }

void BBMgr_MultiPartition::SwitchOffProgramBelow(uint32_t top, uint32_t count) {
    for (uint32_t k = 1; k <= count; ++k) SwitchOffProgram(top - k);
}

void BBMgr_MultiPartition::SwitchOffGapBlocks(const GapRules& rules) {
    auto data_end = [this](uint32_t n) { return m_part_start[n] + m_part_length[n]; };  // first block after the data
    auto used = [this](uint32_t n) { return IsPartitionUsed(n); };
    for (uint32_t n = m_part_count; n-- > 0;) {
        if (n + 1 == m_part_count && IsPartitionUsed(n) && !rules.keep_tail_of_last)
            SwitchOffProgramBelow(m_dev_blocks, m_dev_blocks - data_end(n));
        uint32_t gap = 0;
        if (IsPartitionUsed(n)) {
            // A checked layout: ascending, so the data below end before this partition starts.
            gap = m_part_start[n] - DataEndOfUsedBelow(n, used, data_end);
            SwitchOffProgramBelow(m_part_start[n], gap);
        } else if (n > 0 && IsPartitionUsed(n - 1) && !UsedPartitionAbove(n, m_part_count, used)) {
            // After the last used partition's data (a used partition further up
            // takes the blocks below its start in its own step).
            gap = m_dev_blocks - data_end(n - 1);
            SwitchOffProgramBelow(m_dev_blocks, gap);
        }
        m_gap_blocks[n] = gap;
        if (rules.commit_each_step) m_flashapi_p->BlockEnableCommit();
    }
}

void BBMgr_MultiPartition::KeepOnlyDataBlocks(bool commit) {
    for (uint32_t b = 0; b < m_dev_blocks; ++b) SwitchOffProgram(b);
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (!IsPartitionUsed(n)) continue;
        for (uint32_t j = 0; j < m_part_length[n]; ++j)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_part_start[n] + j, 1);
    }
    if (commit) m_flashapi_p->BlockEnableCommit();
}

void BBMgr_MultiPartition::SwitchOffAllButData(uint32_t shift) {
    for (uint32_t b = 0; b < m_dev_blocks; ++b) {
        bool data = false;
        for (uint32_t n = 0; n < m_part_count && !data; ++n)
            data = IsPartitionUsed(n) && uint64_t{m_part_start[n]} + shift <= b &&
                   b < uint64_t{m_part_start[n]} + shift + m_part_length[n];
        if (!data) SwitchOffProgram(b);
    }
}

// ---------------------------------------------------------------- special-mark template

bool BBMgr_MultiPartition::HasSpecialBBmark() { return true; }

uint16_t* BBMgr_MultiPartition::GetSpecialBBmark() { return m_special_bbmark.Codes(); }

// ---------------------------------------------------------------- maps

bool BBMgr_MultiPartition::FailShortPartition(int dut, uint32_t n) {
    const int partition = static_cast<int>(n);
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    if (m_record.reserve_socket == MultiPartitionRecord::ON_DUT)
        return FailSocketF(dut, "Not enough blocks in partition %d on DUT%d \n", partition, socket);
    return FailSocketF(dut, "Not enough blocks in partition %d on SKT %d \n", partition, socket);
}

uint32_t BBMgr_MultiPartition::BadBlocksInPartition(int dut, uint32_t n) const {
    return m_maps.BadBlocksIn(dut, m_part_start[n], m_part_end[n]);
}

bool BBMgr_MultiPartition::CheckPartitionReserve(int dut, uint32_t n) {
    const uint32_t bad = BadBlocksInPartition(dut, n);
    m_part_bad_cnt[dut][n] = bad;
    // Room for the data: Size - Length spare blocks (a Length beyond the size never fits).
    if (uint64_t{bad} + m_part_length[n] <= m_part_size[n]) return false;
    // The other sockets go on whatever the host answers.
    return FailShortPartition(dut, n);
}

void BBMgr_MultiPartition::ResetMap(int dut) { m_maps.Clear(dut); }

void BBMgr_MultiPartition::MapPartition(int dut, uint32_t n) {
    m_maps.MapGoodBlocks(dut, m_part_start[n], m_part_end[n], m_part_start[n], m_part_end[n]);
}

uint32_t BBMgr_MultiPartition::UnboundedPartitionTarget(int dut, uint32_t logical) const {
    const uint32_t mapped = m_maps.At(dut, logical);
    if (mapped != BlockMaps::UNMAPPED) return mapped;
    for (uint32_t n = 0; n < m_part_count; ++n)
        if (IsPartitionUsed(n) && m_part_start[n] <= logical && logical <= m_part_end[n])
            return m_maps.UnboundedWalkTarget(dut, m_part_start[n], logical - m_part_start[n]);
    return mapped;
}

bool BBMgr_MultiPartition::MapBlocks() {
    bool no_socket_left = false;
    m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        ResetMap(i);
        for (auto& count : m_part_bad_cnt[i]) count = 0;
        for (uint32_t n = 0; n < m_part_count; ++n) {
            if (!IsPartitionUsed(n)) continue;
            if (CheckPartitionReserve(i, n)) no_socket_left = true;
            const uint32_t endPart = m_part_end[n];
            const int32_t logBlock = static_cast<int32_t>(m_part_start[n]);
            LM_ASSERT(endPart<m_dev_blocks);
            LM_ASSERT(logBlock>=0);
            MapPartition(i, n);
        }
    }
    return no_socket_left;
}

bool BBMgr_MultiPartition::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool no_socket_left = MapBlocks();
    return m_record.strict_mapping && no_socket_left;
}

void BBMgr_MultiPartition::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (m_record.strict_mapping)
        m_maps.TranslateChecked(logical, phys);
    else
        m_maps.Translate(logical, phys);
}

uint32_t BBMgr_MultiPartition::NumBlocksProgGet() { return m_dev_blocks; }
