#include "bbm/schemes/BBMgr_QualcommMPF_21.h"

#include <cstdio>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kMaxPartitions = "QMP Max Partitions";
const char* const kDataOffset = "QMP Data Offset";
const char* const kMarkPosition = "BB Mark position";

constexpr uint32_t kSmallPageWords = 512;
constexpr uint32_t kSmallPageMarkPosition = 5;  // the mark byte of x8 512-byte pages

}  // namespace

const PartitionFamily BBMgr_QualcommMPF_21::kPartitions = {"QMP Partition", 0};

void BBMgr_QualcommMPF_21::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitionCount();
    ReadDataOffset();
    ReadPartitions(kPartitions, m_part_count);
    // A partition whose Length is above its size fails every socket at power-up.
    // Each partition is mapped and switched on its own: any order serves.
    CheckPartitionLayout(ANY_ORDER, FAIL_AT_POWER_UP);
    CheckShiftedData();

    // The header blocks lie below every shifted data range, so they go too.
    SwitchOffAllButData(m_data_offset_blks);
    m_flashapi_p->BlockEnableCommit();
    m_maps.Allocate();
    BuildTemplate();
}

void BBMgr_QualcommMPF_21::ReadPartitionCount() {
    SFValueGetPrivate(kMaxPartitions, &m_part_count, __LINE__, __FILE_NAME__);
    if (m_part_count == 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image Error: Number of Partitions set to 0.");
    if (m_part_count > MAX_PARTITIONS) {
        m_part_count = 0;
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image Error: Number of Partitions above %u is not supported.",
              MAX_PARTITIONS);
    }
}

void BBMgr_QualcommMPF_21::ReadDataOffset() {
    SFValueGetPrivate(kDataOffset, &m_data_offset, __LINE__, __FILE_NAME__);
    const uint32_t block_words = m_pages_per_blk * (m_page_size + m_spare_sz_words);
    if (m_data_offset % block_words != 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "This algorithm only supports data beginning at a block offset.");
    m_data_offset_blks = m_data_offset / block_words;
    if (m_data_offset_blks >= m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Data offset exceeds device size.");
}

void BBMgr_QualcommMPF_21::CheckShiftedData() {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        // A partition longer than its size fails every socket at power-up anyway.
        if (!IsPartitionUsed(n) || m_part_length[n] > m_part_size[n]) continue;
        // Image blocks from m_dev_blocks on are never programmed.
        if (uint64_t{m_part_start[n]} + m_data_offset_blks + m_part_length[n] > m_dev_blocks)
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition %u data with the data offset exceeds device size.",
                  n);
    }
}

void BBMgr_QualcommMPF_21::BuildTemplate() {
    if (m_special_bbmark.Exists()) return;
    const uint32_t preset =
        (m_page_size == kSmallPageWords && m_dev_word_size == 1) ? kSmallPageMarkPosition : 0;
    uint32_t position = preset;
    m_flashapi_p->SFValueGet(kMarkPosition, &position);

    SPECIAL_BBMARK_E code;
    if (m_dev_word_size == 1) {
        code = SBM_AND_FF00;
    } else if (m_dev_word_size == 2) {
        code = SBM_AND_0000;
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    }
    const uint32_t entry = MarkPositionEntry(position);
    CreateMarkTemplate(TEMPLATE_ENTRIES);
    CheckMarkPosition(entry, kMarkPosition);
    m_special_bbmark.Set(preset, code);
    m_special_bbmark.Set(entry, code);
}

// The setting counts spare bytes, an x16 template spare words.
uint32_t BBMgr_QualcommMPF_21::MarkPositionEntry(uint32_t position) const {
    return m_dev_word_size == 2 ? position / 2 : position;
}

void BBMgr_QualcommMPF_21::MapPartition(int dut, uint32_t n) {
    const uint32_t h = m_data_offset_blks;
    m_maps.MapGoodBlocks(dut, m_part_start[n] + h, m_part_end[n] + h, m_part_start[n], m_part_end[n]);
}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

BB_REGISTER_SCHEME("Qualcomm Multiple Partition v2.1", 115, ConstructIn<BBMgr_QualcommMPF_21>);
