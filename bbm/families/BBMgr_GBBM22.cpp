// GBBM 2.2 layout (see BBMgr_GBBM22.h).
#include "bbm/families/BBMgr_GBBM22.h"

#include <cstdio>
#include <cstring>

#include "bbm/SchemePages.h"
#include "ecc/Hamming512.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"

namespace {

constexpr uint32_t kPcbBlocks = 6;
constexpr uint32_t kEqafTextBytes = 252;

}  // namespace

const BBMgr_SamsungPCB::Layout& BBMgr_GBBM22::Params() const {
    static const Layout layout = {kPcbBlocks, 4, PAGE_KINDS, 254, 4, true, true, Small16Spare::MARKERS_5_21, true, true};
    return layout;
}

void BBMgr_GBBM22::ReadPartitionRows() {
    SFValueGetPrivate("NumOfPartEntry", &m_num_part_entry, __LINE__, __FILE_NAME__);
    if (m_num_part_entry > MAX_PARTITIONS)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "NumOfPartEntry is above 31 partitions.");
    for (uint32_t n = 1; n <= m_num_part_entry; ++n) ReadPartitionRow(n, false);
}

void BBMgr_GBBM22::ReadEqaf() {
    SFValueGetPrivate("EQAFID", &m_eqaf_id, __LINE__, __FILE_NAME__);
    SFValueGetPrivate("EQAFSize", &m_eqaf_size, __LINE__, __FILE_NAME__);
    std::memset(m_eqaf_text, 0xFF, sizeof m_eqaf_text);
    // A text shorter than its field leaves the rest 0xFF; a missing one the whole field.
    TextSettingCopy("EQAFInf1", m_eqaf_text, kEqafTextBytes);
    TextSettingCopy("EQAFInf2", m_eqaf_text + kEqafTextBytes, kEqafTextBytes);
}

void BBMgr_GBBM22::Initialize() {
    ReadPartitionRows();
    InitializeWithRbaAllowance(kPcbBlocks);
    AllocatePages(WorkSpaceOfAtLeast(m_flashapi_p, KindSlotBytes()));
    ReadLayoutSettings();
    EvtLogf("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    ReadEqaf();
    CheckLayout(true);
    CheckPageSize();
    m_usDataBlkAmount = m_img_blocks - (m_usRBABlkAmount + m_usUBAStartNo);
    EnableBlocks(m_usRBAStartNo, m_usRBAStartNo + kPcbBlocks, true);
}

void BBMgr_GBBM22::FillPartitionRecords() {
    m_partition_num = m_num_part_entry;
    for (uint32_t k = 0; k < m_num_part_entry; ++k) m_partitions[k] = m_part_rows[k];
}

void BBMgr_GBBM22::BuildKind(uint32_t kind, int dut, uint8_t* page) {
    if (kind != KIND_EQAF) return BBMgr_SamsungPCB::BuildKind(kind, dut, page);
    StoreLE32(page, m_eqaf_id);
    StoreLE32(page + 4, m_eqaf_size);
    std::memcpy(page + 8, m_eqaf_text, 2 * kEqafTextBytes);
}

uint32_t BBMgr_GBBM22::SmallPageKind(uint32_t d, uint32_t page, bool x16) const {
    return SixBlockSmallPageKind(d, page, x16);
}

bool BBMgr_GBBM22::LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo&) {
    const bool x8 = m_page_size == 2048;
    auto put = [&](uint32_t s, uint32_t kind, uint32_t n) {
        a.sector[s] = {KindSector(kind, dut, n), true};
        a.chunk[s] = {KindChunk(kind, dut), false};
    };
    auto pair = [&](uint32_t s, uint32_t kind, uint32_t n) {
        put(s, kind, n);
        put(s + 1, kind, n);
    };
    if (page > 1) return false;
    if (page == 1) {
        if (d == 2 || (d == 3 && x8)) {
            pair(0, KIND_UNLOCKED_MAP, 0);
            pair(2, KIND_UNLOCKED_MAP, 1);
            return true;
        }
        if (d == 4) {
            pair(0, KIND_LOCKED_MAP, 0);
            pair(2, KIND_LOCKED_MAP, 1);
            return true;
        }
        return false;
    }
    switch (d) {
        case 2:
            pair(0, KIND_UNLOCKED_HEADER, 0);
            if (x8) pair(2, KIND_EQAF, 0);
            return true;
        case 3:
            if (!x8) return false;
            pair(0, KIND_SECOND_HEADER, 0);
            pair(2, KIND_EQAF, 0);
            return true;
        case 4:
            pair(0, KIND_LOCKED_HEADER, 0);
            pair(2, KIND_PARTITION, 0);
            return true;
        default: return false;
    }
}

void BBMgr_GBBM22::FinishLargePage(uint32_t, uint32_t, int, uint8_t* out, const Assembly& a) {
    // The complemented code of each generated sector, over its bytes as programmed.
    for (uint32_t s = 0; s < 4; ++s) {
        if (!a.sector[s].coded) continue;
        EccGen3(out + SECTOR_BYTES * s, true);
        std::memcpy(out + m_mainarea_sz_bytes + CHUNK_BYTES * s + 8, ecc_gen, 3);
    }
}
