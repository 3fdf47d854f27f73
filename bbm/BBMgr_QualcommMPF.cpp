/*
 * Sets up a partitioned scheme in three steps: the partition layout, a check that the page's main
 * area has a supported size in bytes, and the mark template.
 */
#include "bbm/BBMgr_QualcommMPF.h"

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

const PartitionFamily BBMgr_QualcommMPF::kQmpPartitions = {"QMP Partition", 1};

void BBMgr_QualcommMPF::Initialize() {
    InitializeQmpLayout(kQmpPartitions, QMP_PARTITIONS, GapRules());
    CheckPageSize();
    // The length is the spare area in bytes on both widths: 64 spare bytes on x8 and 32 spare
    // words on x16 each give 64 entries.
    BuildQmpMarkTemplate(m_spare_sz_words * m_dev_word_size);
}

void BBMgr_QualcommMPF::CheckPageSize() {
    switch (m_page_size * m_dev_word_size) {
        case 512:
        case 2048:
        case 4096:
        case 8192: return;
        default: ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Page Size is not supported");
    }
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }
