#include "bbm/BBMgr_GenericMPF.h"

#include "bbm/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kSecondMarkIndex = 5;
}

const char* BBMgr_GenericMPF::ShortPartitionFormat() const { return "Not enough blocks in partition %d on DUT%d \n"; }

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
    SPECIAL_BBMARK_E code;
    if (m_dev_word_size == 1)
        code = SBM_AND_FF00;
    else if (m_dev_word_size == 2)
        code = SBM_AND_0000;
    else
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    CreateMarkTemplate(TEMPLATE_ENTRIES, TEMPLATE_BYTES);
    m_special_bbmark.Set(0, code);
    m_special_bbmark.Set(kSecondMarkIndex, code);
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= TEMPLATE_PAGE_WORDS_MAX; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }
