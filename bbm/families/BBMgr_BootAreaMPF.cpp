#include "bbm/families/BBMgr_BootAreaMPF.h"

#include <cstdio>

#include "bbm/families/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"

// ---------------------------------------------------------------- layout

void BBMgr_BootAreaMPF::ReadBootAreaLayout() {
    ReadPartitions(BBMgr_QualcommMPF::kQmpPartitions, PARTITIONS);
    CheckConsecutivePartitions();
    CheckPartitionLayout(ANY_USED);
    uint32_t count = 0;
    for (uint32_t n = 0; n < PARTITIONS; ++n)
        if (m_part_start[n] != UNUSED) count = n + 1;
    m_part_count = count;
    for (uint32_t n = 0; n < PARTITIONS; ++n) m_data_last[n] = m_part_start[n] + m_part_length[n] - 1;
}

void BBMgr_BootAreaMPF::CheckConsecutivePartitions() {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (m_part_end[n] == UNUSED) continue;
        const char* text = nullptr;
        if (m_part_start[n] == UNUSED)
            text = "Partition Start address exceeds end address.";
        else if (n > 0 && m_part_end[n - 1] == UNUSED)  // an undefined partition before it ends at all ones
            text = "Partition overlap.";
        if (text == nullptr) continue;
        LayoutRefused(n, text);
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
    }
}

void BBMgr_BootAreaMPF::BuildBootAreaTemplate() {
    QmpMarkRules marks;
    marks.x8_one_default_mark = true;
    marks.width_error = "device data width specified nither 16 nor 8!?";
    BuildQmpMarkTemplate(TEMPLATE_ENTRIES, marks);
}

// ---------------------------------------------------------------- maps

bool BBMgr_BootAreaMPF::CheckPartitionReserve(int dut, uint32_t n) {
    const uint32_t bad = m_maps.BadBlocksIn(dut, m_part_start[n], m_part_end[n]);
    m_part_bad_cnt[dut][n] = bad;
    if (n < BOOT_RESERVE_PARTITIONS && bad >= m_part_size[n])
        return FailSocketF(dut, "Not enough good blocks in partition %d on DUT%d \n", static_cast<int>(n),
                           static_cast<int>(SocketNumChange(dut + 1)));
    // A partition that skips its bad blocks must still hold every block the
    // program list writes: its last one lies m_part_end - m_data_last below the end.
    if (!KeepsBadBlocksInPlace(n) && bad > m_part_end[n] - m_data_last[n]) return FailShortPartition(dut, n);
    return false;
}

int BBMgr_BootAreaMPF::ListPosition(int dut, uint32_t block) const {
    const BadList listed = ListedBad(dut);
    const uint32_t k = listed.IndexOf(block);
    return k < listed.Count() ? static_cast<int>(k) : -1;
}

void BBMgr_BootAreaMPF::MapPartition(int dut, uint32_t n) {
    if (!KeepsBadBlocksInPlace(n)) {
        BBMgr_MultiPartition::MapPartition(dut, n);
        return;
    }
    for (uint32_t L = m_part_start[n]; L <= m_part_end[n]; ++L) {
        m_maps.Set(dut, L, L);
        if (m_debug_level < m_in_place_log_level || !m_maps.IsBad(dut, L)) continue;
        EvtLogf("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d",
                static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(n), ListPosition(dut, L),
                static_cast<int>(L), static_cast<int>(L), static_cast<int>(m_part_end[n]));
    }
}

bool BBMgr_BootAreaMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool no_socket_left = MapBlocks();
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) {
        if ((active & (1u << i)) == 0) continue;
        for (uint32_t n = 0; n < m_part_count; ++n) PrintPartitionTable(i, n);
    }
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) PrintMappedBlocks(i);
    return no_socket_left;
}

void BBMgr_BootAreaMPF::PrintPartitionTable(int dut, uint32_t n) {
    if (n == 0) m_flashapi_p->EvtLogPost("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(n)) return;
    EvtLogf("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(SocketNumChange(dut + 1)), static_cast<unsigned>(n),
            static_cast<int>(m_part_start[n]), static_cast<int>(m_part_end[n]), static_cast<int>(m_part_length[n]),
            static_cast<int>(m_part_bad_cnt[dut][n]));
}

void BBMgr_BootAreaMPF::PrintMappedBlocks(int dut) {
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        const uint32_t mapped = m_maps.At(dut, b);
        if (mapped != b)
            EvtLogf("SKT:%d, Blocks mapped %d --> %d", socket, static_cast<int>(b), static_cast<int>(mapped));
        else if (m_debug_level >= 2)
            EvtLogf("SKT:%d, Blocks mapped %d --> Not used", socket, static_cast<int>(b));
    }
}

void BBMgr_BootAreaMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical > m_dev_blocks - 1) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Wrong Block # Passed In");
    m_maps.Translate(logical, phys);
}

// ---------------------------------------------------------------- page data

void BBMgr_BootAreaMPF::WithholdBadBlocks(uint32_t logical, uint32_t page, DATA_MODE_E& mode,
                                          uint8_t* data[MAX_SOCKET_NUM], const char* format) {
    uint32_t phys[MAX_SOCKET_NUM];
    m_maps.Translate(logical, phys);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (phys[i] == BlockMaps::UNMAPPED || !m_maps.IsBad(i, phys[i])) continue;
        mode = DATA_MODE_PER_DUT;
        data[i] = nullptr;
        if (m_debug_level == 0 || page != 0) continue;
        EvtLogf(format, static_cast<unsigned>(SocketNumChange(i + 1)), static_cast<unsigned>(logical));
    }
}
