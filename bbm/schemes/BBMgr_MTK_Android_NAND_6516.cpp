// "MTK Android Nand Writer 6516" (ID 238): MediaTek's MT6516 Android layout.
// The image is skipped over bad blocks as by BBMgr_Skip, and one extra logical
// block, the marker block, goes to every device's last block: pages 0, 1,
// P - 4 and P - 2 carry the text "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!"
// with a bad-block mark byte, page P - 1 the device's bad blocks (32-bit
// entries, most significant byte first, then zero bytes), every other page
// 0xFF.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override { return true; }
    ~BBMgr_MTK6516() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) override;

    static const char MARK[41];
    static constexpr uint32_t MARK_POS_DEFAULT = 24;        // words into the spare area
    static constexpr uint32_t MARK_POS_PRESET = 0x0FFFFFFF; // the host's "not set" value, taken as the default
    static constexpr uint32_t MIN_PAGES = 4;
    enum : int { MARKER_PAGE = 0, BLANK_PAGE = 1 };

    uint32_t m_mark_blk = 0;
    uint8_t m_bSetBBTable = 0;
    uint32_t m_bb_mark_pos = MARK_POS_DEFAULT;
    SchemePages m_bbt_buf_p;
    SchemePages m_mark_pages;  // the marker page and an erased-looking page, the same for every socket

private:
    bool IsMarkerPage(uint32_t page) const;
    uint32_t MarkBytePosition() const { return 2 * (m_mainarea_sz_bytes / 2 + m_bb_mark_pos); }
    void ReadMarkPosition();
    void BuildMarkerPage();
    void BuildTablePages() const;

    UnfitSockets m_unfit;
};

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

namespace {

constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kSwappedBytes = sizeof BBMgr_MTK6516::MARK + 1;  // the text, its NUL and one more byte

}  // namespace

void BBMgr_MTK6516::Initialize() {
    BadBlockMgr::Initialize();
    ReadMarkPosition();
    if (m_pages_per_blk < MIN_PAGES || kEntryBytes * uint64_t{m_blk_bad_max} > m_page_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "MT6516 marker block does not fit the device's block");
    m_bbt_buf_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0x00);
    m_mark_pages.Allocate(m_flashapi_p, 2, m_page_sz_bytes, 0xFF);
    BuildMarkerPage();
    m_mark_blk = NumBlocksProgGet() - 1;
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, NumBlocksProgGet() - 1, 1);
    m_flashapi_p->BlockEnableCommit();
    dbgprintf("BBMgr_MTK6516::Initialize\n");
}

void BBMgr_MTK6516::ReadMarkPosition() {
    uint32_t position = MARK_POS_DEFAULT;
    if (m_flashapi_p->SFValueGet("BB: mark position", &position) && position != MARK_POS_PRESET)
        m_bb_mark_pos = position;
    else
        m_bb_mark_pos = MARK_POS_DEFAULT;
    if (m_bb_mark_pos >= m_spare_sz_words || MarkBytePosition() >= m_page_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"BB: mark position\"");
}

void BBMgr_MTK6516::BuildMarkerPage() {
    uint8_t* page = m_mark_pages[MARKER_PAGE];
    m_mark_pages.Fill(MARKER_PAGE, 0xFF);
    std::memcpy(page, MARK, sizeof MARK);
    page[MarkBytePosition()] = 0x00;
    // 16-bit devices take the text with the bytes of each word swapped.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, kSwappedBytes, nullptr, 16);
}

uint32_t BBMgr_MTK6516::NumBlocksProgGet() {
    return ImageBlocksWithinAllowance() + 1;
}

uint32_t BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK6516::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, phys, 0);
}

void BBMgr_MTK6516::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) {
    if (logical == m_mark_blk) {
        std::fill(phys, phys + MAX_SOCKET_NUM, m_dev_blocks - 1);
        return;
    }
    SkipTranslateFitting(*this, logical, phys, start, m_unfit);
}

bool BBMgr_MTK6516::IsMarkerPage(uint32_t page) const {
    const uint32_t p = m_pages_per_blk;
    return page == 0 || page == 1 || page == p - 4 || page == p - 2;
}

void BBMgr_MTK6516::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    const bool table_page = page == m_pages_per_blk - 1;
    // The marker block's pages come from the scheme's own buffers, never from the image window.
    if (block != m_mark_blk || (table_page && !m_bSetBBTable)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    if (page >= m_pages_per_blk) Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "page %u lies beyond the block's %u pages", page, m_pages_per_blk);
    if (table_page) {
        BuildTablePages();
        m_bbt_buf_p.HandOutPerDut(mode, data);
    } else {
        m_mark_pages.HandOutCommon(IsMarkerPage(page) ? MARKER_PAGE : BLANK_PAGE, mode, data);
    }
}

void BBMgr_MTK6516::BuildTablePages() const {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_bbt_buf_p.Fill(i, 0x00);
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k)
            StoreBE32(m_bbt_buf_p[i] + kEntryBytes * k, m_bad_blk_table[i][k].bad_blk);
    }
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
    m_bSetBBTable = 0;
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    dbgprintf("MARK = %s\n", MARK);
    dbgprintf("m_bSetBBTable = %d\n", 1);
    m_bSetBBTable = 1;
    // The last image block the job programs must stay below the marker block on the device's last block.
    m_unfit.Clear();
    const uint32_t end = ProgramListEnd(m_mark_blk);
    for (int i = 0; end > 0 && i < MAX_SOCKET_NUM; ++i) {
        if (SkipListedBadBlocks(i, end - 1, 0) < m_dev_blocks - 1) continue;
        m_unfit.Failf(*this, i, "Image reaches the marker block on Skt%u", SocketNumChange(i + 1));
    }
    return stop || m_unfit.NoSocketLeft();
}

BBMgr_MTK6516::~BBMgr_MTK6516() {
    dbgprintf("BBMgr_MTK6516: dtor\n");
    m_bbt_buf_p.Release(m_flashapi_p);
    m_mark_pages.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("MTK Android Nand Writer 6516", 238, ConstructIn<BBMgr_MTK6516>);
