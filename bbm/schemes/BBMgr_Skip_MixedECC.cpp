// "Skip with mixed ECC" (ID 259): the Qualcomm multi-partition layout for
// main areas of 512, 2048 or 4096 bytes; from the start of partition 2 on
// every block is written with the device's on-chip ECC. The special-mark
// template is built but never handed to StdNand, so the image's mark bytes
// are not judged.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kFirstEccPartition = 1;  // "QMP Partition 2"
constexpr int kOnChipEccOn = 15;
}  // namespace

class BBMgr_Skip_MixedECC : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict();

    void Initialize() override {
        InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
        RequirePageSize({512, 2048, 4096});
        BuildQmpMarkTemplate(m_spare_sz_words * m_dev_word_size);
    }
    bool HasSpecialBBmark() override { return false; }
    uint16_t* GetSpecialBBmark() override { return nullptr; }
    // With partition 2 unused no block has the on-chip ECC.
    int QueryExpOnChipECCState(int block) override {
        if (!IsPartitionUsed(kFirstEccPartition)) return 0;
        return static_cast<uint32_t>(block) >= m_part_start[kFirstEccPartition] ? kOnChipEccOn : 0;
    }
    ~BBMgr_Skip_MixedECC() override { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }
};

BB_REGISTER_SCHEME("Skip with mixed ECC", 259, ConstructIn<BBMgr_Skip_MixedECC>);
