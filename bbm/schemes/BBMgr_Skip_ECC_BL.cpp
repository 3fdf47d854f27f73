// "Skip ECC BL" (ID 261): bad blocks skipped inside 16 partitions ("QMP
// Partition N Start/End/Length", all required), the blocks between the
// partitions' data left out of the program list. Page 0 of logical block 0
// carries per socket a boot block list that a boot loader follows: bytes 8
// to 39 are the low bytes of the physical blocks of logical blocks 1 to 32 on
// that socket (0xFF where a block has none), and the main area's first 2048
// bytes are covered by eight SmartMedia codes in the spare area (spare bytes
// 4 j, 4 j + 1, 4 j + 2: the code's second, first and third byte of main
// bytes 256 j to 256 j + 255; the other spare bytes 0xFF).
#include <cstring>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/SchemePages.h"
#include "ecc/SmartMediaEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kBootListBytes = 34;  // logical blocks 1 to 33, then 0xFF
constexpr uint32_t kListAt = 8;          // page bytes 8 to 39 carry list bytes 0 to 31
constexpr uint32_t kListOnPage = 32;
constexpr uint32_t kCodes = 8;
constexpr uint32_t kCodedBytes = 256;
constexpr uint32_t kCodeStride = 4;
constexpr uint32_t kPageSlack = 100;     // the page buffers are a little longer than a page

}  // namespace

class BBMgr_Skip_ECC_BL : public BBMgr_MultiPartition {
public:
    static const PartitionFamily kFamily;

    using BBMgr_MultiPartition::BBMgr_MultiPartition;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        m_maps.TranslateChecked(logical, phys);
    }
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return BBMgr_Skip::NumBlocksReadGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    ~BBMgr_Skip_ECC_BL() override;

    DutArrays<uint8_t> m_boot_list;  // per socket, kBootListBytes
    SchemePages m_page0_buf;         // per socket, page bytes + kPageSlack

private:
    void BuildPage0(int dut, const uint8_t* image_page) const;
};

const PartitionFamily BBMgr_Skip_ECC_BL::kFamily = {"QMP Partition", 1};

void BBMgr_Skip_ECC_BL::Initialize() {
    BadBlockMgr::Initialize();
    // The eight codes cover main bytes 0 to 2047 and take 32 spare bytes.
    if (m_mainarea_sz_bytes < kCodes * kCodedBytes || m_spare_sz_bytes < kCodes * kCodeStride)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "The boot block list page needs a main area of 2048 bytes and 32 spare bytes.");
    ReadPartitions(kFamily, kPartitions);
    CheckPartitionLayout(LEADING_PARTITIONS);
    SwitchOffGapBlocks(GapRules{});
    m_maps.Allocate();
    m_boot_list.Allocate(m_flashapi_p, kBootListBytes, 0xFF);
    m_page0_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes + kPageSlack, 0xFF);
}

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    const bool failed = BadBlockMgr::BadBlocksReadNotify();
    if (!failed) MapBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        for (uint32_t k = 0; k + 1 < kBootListBytes; ++k)
            m_boot_list[i][k] = static_cast<uint8_t>(UnboundedPartitionTarget(i, k + 1));
    return failed;
}

void BBMgr_Skip_ECC_BL::BuildPage0(int dut, const uint8_t* image_page) const {
    uint8_t* page = m_page0_buf[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, image_page, m_mainarea_sz_bytes);
    std::memcpy(page + kListAt, m_boot_list[dut], kListOnPage);
    uint8_t* spare = page + m_mainarea_sz_bytes;
    for (uint32_t j = 0; j < kCodes; ++j) {
        uint8_t ecc1, ecc2, ecc3;
        SmartMediaEcc21(page + j * kCodedBytes, &ecc1, &ecc2, &ecc3);
        spare[kCodeStride * j] = ecc2;
        spare[kCodeStride * j + 1] = ecc1;
        spare[kCodeStride * j + 2] = ecc3;
    }
}

void BBMgr_Skip_ECC_BL::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page != 0) return;
    const uint8_t* image_page = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildPage0(i, image_page);
    m_page0_buf.HandOutPerDut(mode, data);
}

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() {
    dbgprintf("BBMgr_Skip_ECC_BL: dtor\n");
    m_boot_list.Release(m_flashapi_p);
    m_page0_buf.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip ECC BL", 261, ConstructIn<BBMgr_Skip_ECC_BL>);
