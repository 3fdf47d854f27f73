// "MPF IECC" (ID 257): up to 16 QMP partitions whose settings must be
// consistent (ascending, no overlap, data within each partition, no unused
// partition before a used one); only each partition's data blocks are
// programmed, blocks outside the partitions translate to themselves, and
// the device's on-chip ECC is expected from "Internal ECC Starting Block #"
// on. After each bad-block read the partition table of every active socket
// and where each bad block's logical block went are posted to the event log.
#include <cstdint>
#include <cstdio>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"

namespace {

const char* const kDebugLevel = "Debug Messages in Eventlog";
const char* const kEccStartBlock = "Internal ECC Starting Block #";
const char* const kDetection = "bad block detection";

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kTemplateEntries = 64;
constexpr uint32_t kTablePages = 4;  // the four top blocks, page 0 each
constexpr int kOnChipEccOn = 15;

}  // namespace

class BBMgr_MPF_IECC : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_MultiPartition::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    BB_MARK_STYLE_E BB_QueryStyle() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int QueryExpOnChipECCState(int block) override;

    void PrintPartitionTable(int dut, uint32_t part);
    void PrintMappedBlocks(int dut);

    uint32_t m_ecc_start_block = 0;  // first logical block with the device's on-chip ECC
    uint32_t m_debug_level = 1;

protected:
    void ResetMap(int dut) override { m_maps.Identity(dut); }
    void MapPartition(int dut, uint32_t n) override;

private:
    void ReadCheckedPartitions();
    void Refuse(uint16_t line, const char* text) const { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text); }
};

void BBMgr_MPF_IECC::Initialize() {
    m_debug_level = 1;
    m_flashapi_p->SFValueGet(kDebugLevel, &m_debug_level);
    m_ecc_start_block = 0;
    m_flashapi_p->SFValueGet(kEccStartBlock, &m_ecc_start_block);
    EvtLogf("BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__, __TIME__,
            static_cast<int>(m_ecc_start_block), static_cast<int>(m_debug_level));

    BadBlockMgr::Initialize();
    ReadCheckedPartitions();
    KeepOnlyDataBlocks(true);
    m_maps.Allocate();

    QmpMarkRules rules;
    rules.x8_one_default_mark = true;
    rules.width_error = "device data width specified nither 16 nor 8!?";
    BuildQmpMarkTemplate(kTemplateEntries, rules);
}

// Each partition is checked as it is read. An unused partition's End is all
// ones, so a used partition behind it overlaps it.
void BBMgr_MPF_IECC::ReadCheckedPartitions() {
    m_part_count = kPartitions;
    uint32_t last_used = 0;
    bool any_used = false;
    for (uint32_t n = 0; n < kPartitions; ++n) {
        uint32_t start, end, length;
        ReadPartitionSettings(BBMgr_QualcommMPF::kQmpPartitions, n, start, end, length);
        SetPartition(n, start, end, length);  // End beyond the device
        // A used partition needs an End on the device.
        if (start != UNUSED && end == UNUSED) Refuse(__LINE__, "Partition End Address exceeds device size.");
        if (end != UNUSED) {
            if (end < start) Refuse(__LINE__, "Partition Start address exceeds end address.");
            if (m_part_size[n] < length) Refuse(__LINE__, "Partition length exceeds partition size.");
            if (n > 0 && start <= m_part_end[n - 1]) Refuse(__LINE__, "Partition overlap.");
        }
        if (start != UNUSED) {
            last_used = n;
            any_used = true;
        }
    }
    m_part_count = any_used ? last_used + 1 : 0;
}

void BBMgr_MPF_IECC::MapPartition(int dut, uint32_t n) {
    // The partition's blocks that find no good block are unmapped, not themselves.
    for (uint32_t l = m_part_start[n]; l <= m_part_end[n]; ++l) m_maps.Set(dut, l, BlockMaps::UNMAPPED);
    BBMgr_MultiPartition::MapPartition(dut, n);
}

void BBMgr_MPF_IECC::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical > m_dev_blocks - 1) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Wrong Block # Passed In");
    BBMgr_MultiPartition::BlockNumTranslate(logical, phys);
}

bool BBMgr_MPF_IECC::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool no_socket_left = MapBlocks();
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int dut = MAX_SOCKET_NUM - 1; dut >= 0; --dut) {
        if ((active & (1u << dut)) == 0) continue;
        for (uint32_t p = 0; p < m_part_count; ++p) PrintPartitionTable(dut, p);
    }
    for (int dut = MAX_SOCKET_NUM - 1; dut >= 0; --dut) PrintMappedBlocks(dut);
    return no_socket_left;
}

void BBMgr_MPF_IECC::PrintPartitionTable(int dut, uint32_t part) {
    if (part == 0) m_flashapi_p->EvtLogPost("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(part)) return;
    // The column headed Size shows the data length.
    EvtLogf("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(MAX_SOCKET_NUM - dut), static_cast<unsigned>(part),
            static_cast<int>(m_part_start[part]), static_cast<int>(m_part_end[part]),
            static_cast<int>(m_part_length[part]), static_cast<int>(m_part_bad_cnt[dut][part]));
}

void BBMgr_MPF_IECC::PrintMappedBlocks(int dut) {
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t bad = m_bad_blk_table[dut][k].bad_blk;
        EvtLogf("SKT:%d, Blocks mapped %d --> %d", MAX_SOCKET_NUM - dut, static_cast<int>(bad),
                static_cast<int>(UnboundedPartitionTarget(dut, bad)));
    }
}

// The scheme names four table pages but decodes none, so the table style
// never yields bad-block information. With "bad block detection" 1 that
// would fail every socket at every power-up; the default marks are read
// instead, as the detection falls back to them with 2 and above.
BB_MARK_STYLE_E BBMgr_MPF_IECC::BB_QueryStyle() {
    uint32_t detection = 0;
    m_flashapi_p->SFValueGet(kDetection, &detection);
    return detection == 1 ? BBMARK_DEFAULT : BBMARK_TABLE;
}

int BBMgr_MPF_IECC::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || static_cast<uint32_t>(index) >= kTablePages) return 0;
    page = 0;
    block = static_cast<int>(m_dev_blocks - kTablePages + static_cast<uint32_t>(index));
    return 1;
}

int BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) {
    return static_cast<uint32_t>(block) >= m_ecc_start_block ? kOnChipEccOn : 0;
}

BB_REGISTER_SCHEME("MPF IECC", 257, ConstructIn<BBMgr_MPF_IECC>);
