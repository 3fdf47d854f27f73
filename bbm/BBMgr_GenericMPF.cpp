/*
 * Sets up a partitioned scheme that reads its partitions by another scheme's naming rules but
 * builds a mark template of its own. Initialization runs the base set-up, reads and checks the
 * partitions, narrows them to data blocks, allocates the maps and builds the template last. That
 * template judges spare positions 0 and 5 with one code chosen by the bus width.
 */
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

void BBMgr_GenericMPF::BuildTemplate() {
    if (m_special_bbmark.Exists()) return;
    SPECIAL_BBMARK_E code;
    if (m_dev_word_size == 1)
        code = SBM_AND_FF00;
    else if (m_dev_word_size == 2)
        code = SBM_AND_0000;
    else
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    // Allocated only after the width gave a code, so an unsupported width fails with nothing held.
    CreateMarkTemplate(TEMPLATE_ENTRIES, TEMPLATE_BYTES);
    m_special_bbmark.Set(0, code);
    m_special_bbmark.Set(kSecondMarkIndex, code);
}

// The page size is in device words, so the same limit covers twice as many bytes on x16 as on x8.
bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= TEMPLATE_PAGE_WORDS_MAX; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }
