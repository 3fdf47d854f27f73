#include "bbm/families/BBMgr_QualcommMPF.h"

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

const PartitionFamily BBMgr_QualcommMPF::kQmpPartitions = {"QMP Partition", 1};

void BBMgr_QualcommMPF::Initialize() {
    InitializeQmpLayout(kQmpPartitions, QMP_PARTITIONS, GapRules());
    CheckPageSize();
    BuildQmpMarkTemplate(m_spare_sz_words * m_dev_word_size);
}

void BBMgr_QualcommMPF::CheckPageSize() { RequirePageSize({512, 2048, 4096, 8192}); }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }
