// "Multiple Parition Skip for MLC" (ID 153): the Tolvek layout (QMP
// partitions, 64-entry template) that leaves blank pages unprogrammed: in a
// program pass a page whose image data, main and spare area, are all 0xFF is
// not written. Verify compares such a page with its 0xFF image data.
#include <algorithm>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kTemplateEntries = 64;
constexpr uint8_t kErased = 0xFF;
}  // namespace

class BBMgr_SkipMPF_MLC : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override {
        InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
        BuildQmpMarkTemplate(kTemplateEntries);
    }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    ~BBMgr_SkipMPF_MLC() override { dbgprintf("BBMgr_SkipMPF_MLC: dtor\n"); }

private:
    bool Programming() const {
        const int* op = m_flashapi_p->CurrentOpGet();
        return op != nullptr && op[0] == HOST_OP_PROGRAM;
    }
};

void BBMgr_SkipMPF_MLC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (!Programming()) return;
    if (!std::all_of(data[0], data[0] + m_page_sz_bytes, [](uint8_t b) { return b == kErased; })) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}

BB_REGISTER_SCHEME("Multiple Parition Skip for MLC", 153, ConstructIn<BBMgr_SkipMPF_MLC>);
