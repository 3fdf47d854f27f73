// "Skip with KVT" (ID 84): for 8-bit devices with pages of four 528-byte
// sectors. Of the N logical blocks, the body (0 to N - 5) is skipped onto good
// blocks from the bottom as by BBMgr_Skip, and the top (N - 4 to N - 1) goes
// onto the four highest good blocks, counting down from the device's end.
// Page 0 of each top block holds a boot header that is handed out per socket
// with its block numbers translated to that socket's blocks and the codes of
// its four sectors recomputed; the image's special bad-block-mark bytes are
// checked against a fixed template.
//
// Boot header (little-endian): at 52 a logical block (skip rule), at 68 the
// listed bad-block count, entries E[0] to E[14] at 104 + 48m (m = 0 to 8) and
// 120 + 48m (m = 9 to 14) whose leading increasing run is translated by the
// skip rule, E[15] at 840 translated downwards from the device's top; sector
// n's code of its 512 data bytes at 528n + 518, low byte first.
#include <algorithm>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "bbm/BBMarkTemplate.h"
#include "ecc/ControllerHamming.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_KVT : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        BlockNumTranslate(logical, phys, 0);
    }
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet() - TOP_BLOCKS; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override {
        BadBlockMgr::PageDataGetRead(block, page, data, window);
    }
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_special_mark.Codes(); }
    ~BBMgr_Skip_KVT() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start);

    static constexpr uint32_t PAGE_BYTES = 2112;
    static constexpr uint32_t SECTOR_BYTES = PAGE_BYTES / 4;
    static constexpr uint32_t TOP_BLOCKS = 4;
    static constexpr uint32_t TEMPLATE_ENTRIES = 56;
    static constexpr uint32_t TEMPLATE_BYTES = 112;

    SchemePages m_page_buf;
    BBMarkTemplate m_special_mark;

private:
    bool IsTopBlock(uint32_t logical) { return logical >= NumBlocksProgGet() - TOP_BLOCKS; }
    void PatchHeader(int dut, uint8_t* page) const;
};

namespace {

constexpr uint32_t kSkippedValueAt = 52;
constexpr uint32_t kBadCountAt = 68;
constexpr uint32_t kRunEntries = 15;   // E[0] to E[14]
constexpr uint32_t kRunCheckEnd = 14;  // the run's end is looked for among E[1] to E[13]
constexpr uint32_t kTopEntryAt = 840;  // E[15]
constexpr uint32_t kSectors = 4;
constexpr uint32_t kCodeAt = 518;

uint32_t EntryAt(uint32_t m) { return m <= 8 ? 104 + 48 * m : 120 + 48 * m; }

}  // namespace

void BBMgr_Skip_KVT::Initialize() {
    BadBlockMgr::Initialize();
    if (!m_special_mark.Exists()) {
        if (m_dev_word_size != 1)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
        m_special_mark.Create(m_flashapi_p, TEMPLATE_ENTRIES, TEMPLATE_BYTES);
        m_special_mark.Set(0, SBM_AND_FF00);
        m_special_mark.Set(53, SBM_AND_FF00);
        m_special_mark.Set(54, SBM_END);
        m_special_mark.Set(55, SBM_SKIP);
    }
    if (m_page_sz_bytes != PAGE_BYTES || NumBlocksProgGet() < TOP_BLOCKS)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Skip with KVT needs 2112-byte pages and an image of at least 4 blocks");
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_dev_word_size * (m_page_size + m_spare_sz_words), 0xFF,
                        "Allocation of KVT Failed.");
}

uint32_t BBMgr_Skip_KVT::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0u);
}

void BBMgr_Skip_KVT::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) {
    if (!IsTopBlock(logical)) {
        SkipTranslateFitting(*this, logical, phys, start, UnfitSockets());
        return;
    }
    // N - 1 goes to the highest good block, N - 2 to the next one down, ...
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        phys[i] = TopDownGoodBlock(*this, i, m_dev_blocks + logical - NumBlocksProgGet());
}

void BBMgr_Skip_KVT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsTopBlock(block) || page != 0) return;
    const uint8_t* image_page = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::memcpy(m_page_buf[i], image_page, m_page_buf.Bytes());
        PatchHeader(i, m_page_buf[i]);
    }
    m_page_buf.HandOutPerDut(mode, data);
}

void BBMgr_Skip_KVT::PatchHeader(int dut, uint8_t* page) const {
    StoreLE32(page + kSkippedValueAt, SkipListedBadBlocks(dut, LoadLE32(page + kSkippedValueAt), 0));
    StoreLE32(page + kBadCountAt, m_bad_blk_listed[dut]);

    uint32_t entry[kRunEntries];
    for (uint32_t m = 0; m < kRunEntries; ++m) entry[m] = LoadLE32(page + EntryAt(m));
    uint32_t run = 1;
    while (run < kRunCheckEnd && entry[run] > entry[run - 1]) ++run;
    for (uint32_t m = 0; m < run; ++m) StoreLE32(page + EntryAt(m), SkipListedBadBlocks(dut, entry[m], 0));
    StoreLE32(page + kTopEntryAt, TopDownGoodBlock(*this, dut, LoadLE32(page + kTopEntryAt)));

    for (uint32_t n = 0; n < kSectors; ++n) {
        uint8_t* sector = page + n * SECTOR_BYTES;
        const uint32_t code = make_ecc_256word(sector);
        for (uint32_t k = 0; k < 3; ++k) sector[kCodeAt + k] = static_cast<uint8_t>(code >> (8 * k));
    }
}

BBMgr_Skip_KVT::~BBMgr_Skip_KVT() {
    dbgprintf("BBMgr_Skip_KVT: dtor\n");
    m_page_buf.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip with KVT", 84, ConstructIn<BBMgr_Skip_KVT>);
