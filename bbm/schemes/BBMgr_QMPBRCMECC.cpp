// "QMP with BRCM ECC" (ID 231): the Qualcomm multi-partition scheme under its
// own ID and name; it adds no ECC or layout, only its debug lines.
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "bbm/ConstructLine.h"
#include "platform/ose.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    using BBMgr_QualcommMPF::BBMgr_QualcommMPF;
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_QualcommMPF::kSchemeRecord.Strict();

    void Initialize() override {
        dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
        BBMgr_QualcommMPF::Initialize();
    }
    ~BBMgr_QMP_BRCM_ECC() override { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

private:
    ConstructLine m_construct_line{"BBMgr_QMP_BRCM_ECC construct\n"};
};

BB_REGISTER_SCHEME("QMP with BRCM ECC", 231, ConstructIn<BBMgr_QMP_BRCM_ECC>);
