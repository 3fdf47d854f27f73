#include "bbm/families/BBMgr_GenericMPF.h"

#include "bbm/families/BBMgr_QualcommMPF.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kSecondMarkIndex = 5;
}

void BBMgr_GenericMPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(BBMgr_QualcommMPF::kQmpPartitions, GMPF_PARTITIONS);
    CheckStartAndLength();
    KeepOnlyDataBlocks(false);
    m_maps.Allocate();
    BuildTemplate();
}

void BBMgr_GenericMPF::BuildTemplate() { BuildFixedMarkTemplate(TEMPLATE_ENTRIES, {0, kSecondMarkIndex}, TEMPLATE_BYTES); }

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= TEMPLATE_PAGE_WORDS_MAX; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }
