// "Tolvek Multiple Partition style" (ID 190): the Qualcomm multi-partition
// layout with a 64-entry special-mark template on every page size.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kTemplateEntries = 64;
}

class BBMgr_TolvekMPF : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override {
        InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
        BuildQmpMarkTemplate(kTemplateEntries);
    }
    ~BBMgr_TolvekMPF() override { dbgprintf("BBMgr_TolvekMPF: dtor\n"); }
};

BB_REGISTER_SCHEME("Tolvek Multiple Partition style", 190, ConstructIn<BBMgr_TolvekMPF>);
