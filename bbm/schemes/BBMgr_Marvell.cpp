// "Marvell File System" (ID 105): the Qualcomm multi-partition layout with a
// 7-entry template judging spare byte or word 0 and 5. Its program-list edits
// are never committed, and when partition 16 is used the blocks after its
// data stay in the program list.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kTemplateEntries = 7;
constexpr uint32_t kSecondMarkIndex = 5;
}  // namespace

class BBMgr_Marvell : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override {
        GapRules gaps;
        gaps.commit_each_step = false;
        gaps.keep_tail_of_last = true;
        InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, gaps);
        BuildFixedMarkTemplate(kTemplateEntries, {0, kSecondMarkIndex});
    }
    ~BBMgr_Marvell() override { dbgprintf("BBMgr_Marvell: dtor\n"); }
};

BB_REGISTER_SCHEME("Marvell File System", 105, ConstructIn<BBMgr_Marvell>);
