// "Skip Drosvik" (ID 39): the image is skipped onto each socket's good blocks
// as by BBMgr_Skip, and page 15 of block 0 is replaced on every socket by a
// list page of that socket's bad blocks between two marker words, with a
// CRC-32 of the main area in the spare area. A socket with three or more bad
// blocks among blocks 0 to 3 is failed. The layout is for 8-bit devices.
//
// List page (little-endian): CE FA AD BA, the count n, n 32-bit block numbers
// (low 16 bits), AF DE FE CA, 0xFF to the end of the main area; the CRC at
// spare bytes 1-4 on 2048-byte main areas (spare byte 0 keeps the factory
// mark), at spare bytes 0-3 otherwise (the factory mark is then read at spare
// byte 5); every other spare byte 0xFF.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "ecc/Crc32Msb.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_Drosvik : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_Drosvik() override;

    static constexpr uint32_t LIST_BLOCK = 0;
    static constexpr uint32_t LIST_PAGE = 15;
    static constexpr uint32_t LARGE_MAIN_BYTES = 2048;
    static constexpr uint32_t SMALL_PAGE_MARK_OFFSET = 5;  // factory mark byte in the spare area
    static constexpr uint32_t EARLY_BLOCKS = 4;             // blocks 0 to 3
    static constexpr uint32_t EARLY_BAD_MAX = 2;

    uint8_t m_marker[2][4] = {};
    SchemePages m_list_page_p;
    uint32_t m_list_count[MAX_SOCKET_NUM] = {};

private:
    void MapBlocks();
    // Built at each request from the lists of the last power-up.
    void BuildListPage(int dut) const;
    uint32_t CrcOffset() const { return m_mainarea_sz_bytes + (m_mainarea_sz_bytes == LARGE_MAIN_BYTES ? 1 : 0); }

    UnfitSockets m_early_bad;
};

namespace {

constexpr uint8_t kHeadMarker[4] = {0xCE, 0xFA, 0xAD, 0xBA};  // 0xBAADFACE
constexpr uint8_t kTailMarker[4] = {0xAF, 0xDE, 0xFE, 0xCA};  // 0xCAFEDEAF
constexpr uint32_t kListOverhead = 12;                        // two markers and the count
constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kCrcBytes = 4;

}  // namespace

void BBMgr_Skip_Drosvik::Initialize() {
    std::memcpy(m_marker[0], kHeadMarker, sizeof kHeadMarker);
    std::memcpy(m_marker[1], kTailMarker, sizeof kTailMarker);
    // A 16-bit device reads its factory mark from the spare word the CRC would cover.
    if (m_dev_word_size != 1)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Skip Drosvik supports 8-bit devices only");
    if (m_pages_per_blk <= LIST_PAGE || CrcOffset() + kCrcBytes > m_page_sz_bytes ||
        kListOverhead + kEntryBytes * uint64_t{m_blk_bad_max} > m_mainarea_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Skip Drosvik list page does not fit the device's page");
    m_list_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    for (uint32_t& count : m_list_count) count = 0;
    m_bb_mark_offset = m_mainarea_sz_bytes == LARGE_MAIN_BYTES ? 0 : SMALL_PAGE_MARK_OFFSET;
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Drosvik::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    SkipTranslateFitting(*this, logical, phys, 0, UnfitSockets());
}

uint32_t BBMgr_Skip_Drosvik::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0u);
}

uint32_t BBMgr_Skip_Drosvik::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_Drosvik::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    MapBlocks();
    return stop || m_early_bad.NoSocketLeft();
}

void BBMgr_Skip_Drosvik::MapBlocks() {
    m_early_bad.Clear();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t early = ListedBad(i).CountIn(0, EARLY_BLOCKS);
        if (early > EARLY_BAD_MAX) {
            m_early_bad.Failf(*this, i, "Too many early bad blocks on Skt%u", SocketNumChange(i + 1));
        }
        m_list_count[i] = m_bad_blk_listed[i];
    }
}

void BBMgr_Skip_Drosvik::BuildListPage(int dut) const {
    uint8_t* page = m_list_page_p[dut];
    m_list_page_p.Fill(dut, 0xFF);
    std::memcpy(page, m_marker[0], sizeof m_marker[0]);
    StoreLE32(page + 4, m_list_count[dut]);
    uint8_t* entry = page + 8;
    // The list keeps block numbers below 65536.
    for (uint32_t k = 0; k < m_list_count[dut]; ++k, entry += kEntryBytes)
        StoreLE32(entry, m_bad_blk_table[dut][k].bad_blk & 0xFFFF);
    std::memcpy(entry, m_marker[1], sizeof m_marker[1]);
    StoreLE32(page + CrcOffset(), calc_crc(page, m_mainarea_sz_bytes));
}

void BBMgr_Skip_Drosvik::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block == LIST_BLOCK && page == LIST_PAGE) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildListPage(i);
        m_list_page_p.HandOutPerDut(mode, data);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

BBMgr_Skip_Drosvik::~BBMgr_Skip_Drosvik() {
    dbgprintf("BBMgr_Skip_Drosvik: dtor\n");
    m_list_page_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip Drosvik", 39, ConstructIn<BBMgr_Skip_Drosvik>);
