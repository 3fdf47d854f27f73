// "Generic Multiple Partition" (ID 116): the partitions of the QMP settings
// ("QMP Partition 1 Start" .. "QMP Partition 16 Length"), mapped as the
// Qualcomm multi-partition scheme maps them; the program list keeps exactly
// each used partition's data blocks (no commit), and small-page devices get
// a 7-entry special-mark template judging spare byte or word 0 and 5. The
// base of several controller-layout schemes.
#pragma once

#include "bbm/families/BBMgr_MultiPartition.h"

class BBMgr_GenericMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t GMPF_PARTITIONS = 16;
    static constexpr uint32_t TEMPLATE_ENTRIES = 7;
    static constexpr uint32_t TEMPLATE_BYTES = 18;  // the heap block the template takes
    static constexpr uint32_t TEMPLATE_PAGE_WORDS_MAX = 512;  // larger pages are not judged

    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // The reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.OnDut();

    void Initialize() override;
    bool HasSpecialBBmark() override;
    ~BBMgr_GenericMPF() override;

protected:
    void BuildTemplate();
};
