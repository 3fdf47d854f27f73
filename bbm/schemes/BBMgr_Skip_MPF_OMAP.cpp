// "Qualcomm Multiple Partition style" under ID 217: the Qualcomm
// multi-partition layout for main areas of 512, 2048 or 4096 bytes, whose
// special-mark template has a length fixed by the page size (16, 64 or 224
// entries) whatever the spare area.
#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

class BBMgr_Skip_MPF_OMAP : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict();

    void Initialize() override {
        InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
        RequirePageSize({512, 2048, 4096});
        BuildQmpMarkTemplate(TemplateEntries());
    }
    ~BBMgr_Skip_MPF_OMAP() override { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }

private:
    uint32_t TemplateEntries() const {
        switch (m_page_size * m_dev_word_size) {
            case 512: return 16;
            case 2048: return 64;
            default: return 224;  // 4096
        }
    }
};

BB_REGISTER_SCHEME("Qualcomm Multiple Partition style", 217, ConstructIn<BBMgr_Skip_MPF_OMAP>);
