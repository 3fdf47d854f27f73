// "Vorsk Multiple Partition style" (ID 154): the Qualcomm multi-partition
// layout (16 QMP partitions, gap blocks off, per-socket skip maps, a
// template of one code per spare byte) for main areas of 512, 2048 or 4096
// bytes only.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

class BBMgr_VorskQVNMPF : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict();

    void Initialize() override {
        InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
        RequirePageSize({512, 2048, 4096});
        BuildQmpMarkTemplate(m_spare_sz_words * m_dev_word_size);
    }
    ~BBMgr_VorskQVNMPF() override { dbgprintf("BBMgr_VorskQVNMPF: dtor\n"); }
};

BB_REGISTER_SCHEME("Vorsk Multiple Partition style", 154, ConstructIn<BBMgr_VorskQVNMPF>);
