// "Infinion Multiple Partitions style" (ID 136): the Qualcomm
// multi-partition layout over its own settings ("IMP Partition 1 Start" ..
// "IMP Partition 16 Length") with a preset special-mark template for large
// pages: spare bytes 0, 52 and 53 on x8 devices, spare words 0, 26 and 27 on
// x16 devices. Small-page devices (512 main words or fewer) get no check.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "platform/ose.h"

namespace {

const PartitionFamily kImpPartitions = {"IMP Partition", 1};
constexpr uint32_t kPartitions = 16;
constexpr uint32_t kSmallPageWordsMax = 512;
constexpr uint32_t kTemplateBytes = 55 * 2;  // the x8 template's heap, also taken for x16

}  // namespace

class BBMgr_InfinionMPF : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override {
        InitializeQmpLayout(kImpPartitions, kPartitions, GapRules());
        if (m_dev_word_size == 2)
            BuildFixedMarkTemplate(29, {0, 26, 27}, kTemplateBytes);
        else
            BuildFixedMarkTemplate(55, {0, 52, 53}, kTemplateBytes);
    }
    bool HasSpecialBBmark() override { return m_page_size > kSmallPageWordsMax; }
    ~BBMgr_InfinionMPF() override { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
};

BB_REGISTER_SCHEME("Infinion Multiple Partitions style", 136, ConstructIn<BBMgr_InfinionMPF>);
