#include "bbm/BBMgr_GenericMPF.h"

#include "bbm/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kSecondMarkIndex = 5;
}

BBMgr_GenericMPF::BBMgr_GenericMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                   FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                   uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                   uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BBMgr_MultiPartition(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                           data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                           bb_mark_offset) {
    m_short_partition_text = "Not enough blocks in partition %d on DUT%d \n";
}

void BBMgr_GenericMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(BBMgr_QualcommMPF::kQmpPartitions, GMPF_PARTITIONS);
    CheckStartAndLength();
    KeepOnlyDataBlocks(false);
    m_maps.Allocate();
    BuildTemplate();
}

void BBMgr_GenericMPF::CheckStartAndLength() {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (!IsPartitionUsed(n)) continue;
        // In 64 bits: a negative Start or a Length that wraps lies beyond the device too.
        if (m_part_start[n] > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Start Address is invalid value.");
        if (uint64_t{m_part_start[n]} + m_part_length[n] > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Length is invalid value.");
    }
    CheckPartitionLayout(ANY_USED);
}

void BBMgr_GenericMPF::BuildTemplate() {
    if (m_special_bbmark.Exists()) return;
    uint16_t code;
    if (m_dev_word_size == 1)
        code = SBM_AND_FF00;
    else if (m_dev_word_size == 2)
        code = SBM_AND_0000;
    else
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    m_special_bbmark.Create(m_flashapi_p, TEMPLATE_ENTRIES);
    m_special_bbmark.Set(0, code);
    m_special_bbmark.Set(kSecondMarkIndex, code);
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= TEMPLATE_PAGE_WORDS_MAX; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }
