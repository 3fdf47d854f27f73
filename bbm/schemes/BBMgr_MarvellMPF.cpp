// "Marvell Multiple Partition style" (ID 283): the Qualcomm multi-partition
// layout over its own settings ("MMP Partition 1 Start" .. "MMP Partition 16
// Length") with a preset special-mark template: spare bytes 0 and 90 on x8
// devices, spare words 0 and 45 on x16 devices.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "platform/ose.h"

namespace {
const PartitionFamily kMmpPartitions = {"MMP Partition", 1};
constexpr uint32_t kPartitions = 16;
}  // namespace

class MarvellMPF : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict();

    void Initialize() override {
        InitializeQmpLayout(kMmpPartitions, kPartitions, GapRules());
        if (m_dev_word_size == 2)
            BuildFixedMarkTemplate(113, {0, 45});
        else
            BuildFixedMarkTemplate(225, {0, 90});
    }
    ~MarvellMPF() override { dbgprintf("MarvellMPF: dtor\n"); }
};

BB_REGISTER_SCHEME("Marvell Multiple Partition style", 283, ConstructIn<MarvellMPF>);
