// "Mixed style Multiple Partition" (ID 156): up to 16 partitions ("QMP
// Partition N Start/End/Length/Attribute/Style/maxBB", all optional), each
// with its own style: 0 no skipping (a bad block is simply not written on its
// socket), 1 skipping upward from the partition start, 2 a bad-block map
// partition skipping downward from its end, 3 a map partition without
// skipping. Each partition has its own bad-block limit per socket.
//
// The map ("BB map page", one per page index p of each map block, see
// bbm/BbMapPage.h) holds 2 bits per device block in 528-byte chunks.
// When a map partition is used, power-up reads the map back from the devices
// (table mark style); a map page counts only when chunk 0's signature holds
// and every chunk with blocks of the device has a checking parity.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/formats/BbMapPage.h"
#include "bbm/SchemePages.h"
#include "ecc/ReedSolomon512.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kNone = kPartitions;  // FindPartition: no partition
constexpr uint32_t UNUSED = 0xFFFFFFFF;
constexpr uint32_t kNoPadding = 0x80;  // attribute bit 7
constexpr uint32_t kStyleBits = 0x7F;

enum Style : uint32_t { STYLE_NONE = 0, STYLE_SKIP = 1, STYLE_MAP_SKIP = 2, STYLE_MAP_NONE = 3 };

bool IsMapStyle(uint32_t style) { return style == STYLE_MAP_SKIP || style == STYLE_MAP_NONE; }

}  // namespace

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    BBMgr_MixedStyleMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                        uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                        uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                        uint32_t whole_max_size, uint32_t bb_mark_offset)
        : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                      data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
        dbgprintf("BBMgr_MixedStyleMPF: construct\n");
        for (auto& done : m_table_page_done) done = -1;
    }


    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override { return m_disturb_blank_check; }
    BB_MARK_STYLE_E BB_QueryStyle() override { return MapPartition() != kNone ? BBMARK_TABLE : BBMARK_DEFAULT; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_TableGetNumPages() override { return m_BBTablepages; }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_MixedStyleMPF() override;
    virtual void Skip_Rev(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t end);

    uint32_t FindPartition(uint32_t block) const;
    bool IsPartitionUsed(uint32_t n) const {
        return m_part_start[n] != UNUSED && m_part_length[n] != 0 && m_part_length[n] != UNUSED;
    }

    uint32_t m_part_data_start[kPartitions] = {};
    uint32_t m_part_start[kPartitions] = {};
    uint32_t m_part_end[kPartitions] = {};
    uint32_t m_part_length[kPartitions] = {};
    uint32_t m_part_style[kPartitions] = {};
    uint32_t m_part_max_bb[kPartitions] = {};
    bool m_part_no_padding[kPartitions] = {};
    SchemePages m_page_buf;                // per socket: generated map pages, decoded pages
    int32_t m_BBTablepages = 0;
    int32_t m_BBTablepagesPerBlock = 0;
    int32_t m_table_page_done[MAX_SOCKET_NUM];
    uint8_t* m_BadBlockInfo_p = nullptr;   // bits decoded from the map, bit i = bad on DUT i
    ReedSolomonCode m_rs_code;
    BbMapPage m_map;
    uint32_t m_bbmark_location = 0;
    uint16_t m_bbmarkmask = 0xFF00;
    uint32_t m_bbmap_block = UNUSED;       // highest logical block of a map partition
    SchemePages m_bbmap_image_buf;         // the exchanged block's image page
    bool m_disturb_blank_check = false;    // rebuilt by every Initialize

private:
    void ReadPartition(uint32_t n);
    void ApplyNoPadding();
    void CheckAndLogPartitions();
    void SwitchProgramList();
    void CheckMapLayout() const;
    uint32_t MapPartition() const;  // first used map partition, kNone when none
    bool Exchanges() const;
    uint32_t Exchanged(uint32_t logical) const;
    // DUT `dut`'s map page `page` over its image page in m_page_buf, in the device's byte order.
    void BuildMapPage(int dut, uint32_t block_p, uint32_t page);
    // The bad blocks of map page `page` as the device handed it over, into
    // `bad`; false when it is not a map page.
    bool DecodeMapPage(const uint16_t* words, uint8_t* buf, uint32_t page, uint32_t* bad, uint32_t* count);
    void Log(const char* format, ...) const;
    // Pages of a map block decoded on each DUT, bit p = page index p.
    uint64_t m_pages_decoded[MAX_SOCKET_NUM] = {};
};

// ---------------------------------------------------------------- settings

void BBMgr_MixedStyleMPF::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    m_bbmap_block = UNUSED;
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    m_bbmap_image_buf.Allocate(m_flashapi_p, 1, m_page_sz_bytes, 0xFF);
    for (uint32_t n = 0; n < kPartitions; ++n) ReadPartition(n);
    ApplyNoPadding();
    CheckAndLogPartitions();
    SwitchProgramList();

    if (m_BadBlockInfo_p == nullptr) m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: m_BadBlockInfo_p");

    m_map.Configure(m_mainarea_sz_bytes, m_page_sz_bytes, m_dev_blocks);
    m_bbmarkmask = 0xFF00;
    m_bbmark_location = m_map.Chunks() * BbMapPage::kChunkBytes - 15;
    if (m_dev_word_size == 2)
        m_flashapi_p->EvtLogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                                 "remapping function under 16bit mode.\n");
    const uint32_t blocks_per_page = m_map.BlocksPerPage();
    m_BBTablepagesPerBlock = static_cast<int32_t>((m_dev_blocks + blocks_per_page - 1) / blocks_per_page);
    const uint32_t map = MapPartition();
    m_BBTablepages = map == kNone ? 0 : m_BBTablepagesPerBlock * static_cast<int32_t>(m_part_length[map]);
    if (map != kNone) CheckMapLayout();
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", m_BBTablepagesPerBlock, m_BBTablepages);
    Log("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
        static_cast<int>((m_bbmark_location - m_mainarea_sz_words) / m_dev_word_size), m_bbmarkmask);

    m_disturb_blank_check = false;
    for (uint32_t n = 0; n < kPartitions; ++n)
        if (IsPartitionUsed(n) && (m_part_style[n] == STYLE_NONE || m_part_style[n] == STYLE_MAP_NONE))
            m_disturb_blank_check = true;
}

void BBMgr_MixedStyleMPF::ReadPartition(uint32_t n) {
    auto read = [&](const char* member, uint32_t& value) {
        char name[48];
        std::snprintf(name, sizeof name, "QMP Partition %d %s", static_cast<int>(n + 1), member);
        return m_flashapi_p->SFValueGet(name, &value) != 0;
    };
    uint32_t start = UNUSED, end = UNUSED, length = 0, attribute = 0, style = 0, max_bb = 0;
    if (!read("Start", start)) start = UNUSED;
    if (!read("End", end)) end = UNUSED;
    if (!read("Length", length)) length = 0;
    const bool has_attribute = read("Attribute", attribute);
    const bool style_none = read("Style", style) && style == 0xFFFFFFFF;
    const bool max_bb_unlimited = read("maxBB", max_bb) && max_bb == 0xFFFFFFFF;

    m_part_start[n] = start;
    m_part_data_start[n] = start;
    m_part_end[n] = end;
    m_part_length[n] = length;
    m_part_no_padding[n] = false;
    if (style_none) {
        m_part_style[n] = 0xFFFFFFFF;
    } else if (has_attribute && (attribute & 0xFF) != 0xFF) {
        m_part_style[n] = attribute & kStyleBits;
        m_part_no_padding[n] = (attribute & kNoPadding) != 0;
    } else {
        m_part_style[n] = STYLE_SKIP;
    }
    if (max_bb_unlimited)
        m_part_max_bb[n] = 0xFFFFFFFF;
    else if (has_attribute && (attribute >> 16) != 0xFFFF)
        m_part_max_bb[n] = attribute >> 16;
    else if (m_part_style[n] == STYLE_NONE)
        m_part_max_bb[n] = end - start;
    else if (m_part_style[n] == STYLE_MAP_NONE)
        m_part_max_bb[n] = end == start ? 0 : end - start - 1;
    else
        m_part_max_bb[n] = end - start - length + 1;
}

void BBMgr_MixedStyleMPF::ApplyNoPadding() {
    for (uint32_t n = 0; n < kPartitions; ++n) {
        if (!IsPartitionUsed(n) || !m_part_no_padding[n]) continue;
        const uint32_t pad = m_part_end[n] - m_part_start[n] - m_part_length[n] + 1;
        for (uint32_t k = 0; k < kPartitions; ++k)
            if (IsPartitionUsed(k) && m_part_start[k] > m_part_start[n]) m_part_data_start[k] -= pad;
    }
}

void BBMgr_MixedStyleMPF::CheckAndLogPartitions() {
    for (uint32_t n = 0; n < kPartitions; ++n) {
        if (!IsPartitionUsed(n)) continue;
        // A used partition lies on the device and holds its data (all checked
        // before anything is switched). Without an End (-1) it reaches to the
        // device's end: the translation stops any block beyond it.
        if (m_part_end[n] == UNUSED) {
            // The downward skip and the map pages of this style count from the End.
            if (m_part_style[n] == STYLE_MAP_SKIP)
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "A BB map skip partition needs an End Address.");
        } else {
            if (m_part_end[n] >= m_dev_blocks)
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition End Address exceeds device size.");
            if (m_part_end[n] < m_part_start[n])
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Start address exceeds end address.");
            if (m_part_length[n] > m_part_end[n] - m_part_start[n] + 1)
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition length exceeds partition size.");
        }
        char text[200];
        std::snprintf(text, sizeof text,
                      "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %sstyle = 0x%X, "
                      "maxBB = #%d [IN BLOCK]\n",
                      static_cast<int>(n), m_part_start[n], m_part_end[n], m_part_length[n],
                      static_cast<int>(m_part_data_start[n]), m_part_no_padding[n] ? "NO PADDING " : "",
                      m_part_style[n], static_cast<int>(m_part_max_bb[n]));
        m_flashapi_p->EvtLogPost(text);
    }
    m_flashapi_p->EvtLogPost(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
}

void BBMgr_MixedStyleMPF::SwitchProgramList() {
    for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) {
        const uint32_t n = FindPartition(b);
        if (n == kNone) {
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
            m_flashapi_p->BlockEnableCommit();
        } else if (IsMapStyle(m_part_style[n])) {
            m_bbmap_block = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
            m_flashapi_p->BlockEnableCommit();
        }
    }
}

// The map pages are cut into 528-byte chunks of 2048 blocks each; the page
// must hold them exactly as the 2 bits per block of its main area need.
void BBMgr_MixedStyleMPF::CheckMapLayout() const {
    if (!m_map.ChunksFitMainArea())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "BB map pages need 528 bytes of page for every 512 bytes of main area.");
    if (static_cast<uint32_t>(m_BBTablepagesPerBlock) > m_pages_per_blk || m_BBTablepagesPerBlock > 64)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BB map does not fit into one block.");
}

uint32_t BBMgr_MixedStyleMPF::FindPartition(uint32_t block) const {
    for (uint32_t n = 0; n < kPartitions; ++n) {
        if (!IsPartitionUsed(n) || block < m_part_start[n] || block > m_part_end[n]) continue;
        if (m_part_style[n] == STYLE_MAP_SKIP) {
            if (block > m_part_end[n] - m_part_length[n]) return n;
        } else if (m_part_data_start[n] <= block && block - m_part_data_start[n] < m_part_length[n]) {
            return n;
        }
    }
    return kNone;
}

uint32_t BBMgr_MixedStyleMPF::MapPartition() const {
    for (uint32_t n = 0; n < kPartitions; ++n)
        if (IsPartitionUsed(n) && IsMapStyle(m_part_style[n])) return n;
    return kNone;
}

void BBMgr_MixedStyleMPF::Log(const char* format, ...) const {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_flashapi_p->EvtLogPost(text);
}

// ---------------------------------------------------------------- translation

bool BBMgr_MixedStyleMPF::Exchanges() const {
    if (m_bbmap_block == UNUSED) return false;
    const int op = m_flashapi_p->CurrentOpGet()[0];
    return op == HOST_OP_PROGRAM || op == HOST_OP_VERIFY;
}

// The map block is processed first, in block 0's turn, and block 0 in the map block's turn.
uint32_t BBMgr_MixedStyleMPF::Exchanged(uint32_t logical) const {
    if (!Exchanges()) return logical;
    if (logical == 0) return m_bbmap_block;
    if (logical == m_bbmap_block) return 0;
    return logical;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    logical = Exchanged(logical);
    const uint32_t n = FindPartition(logical);
    if (n == kNone) {
        // Outside every partition's data (left out of the program list): read in place.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = logical;
        return;
    }
    const uint32_t p = logical + m_part_start[n] - m_part_data_start[n];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = p;
    switch (m_part_style[n]) {
        case STYLE_NONE:
        case STYLE_MAP_NONE: return;
        case STYLE_SKIP: BlockNumTranslate_Skip(p, phys, m_part_start[n]); return;
        case STYLE_MAP_SKIP: Skip_Rev(p, phys, m_part_end[n]); return;
        default: Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "partition %d has an unknown style", n);
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t end) {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint32_t hi = end;
        uint32_t lo = logical;
        uint32_t k;
        do {
            k = 0;
            for (uint32_t j = 0; j < m_bad_blk_listed[i]; ++j) {
                const uint32_t b = m_bad_blk_table[i][j].bad_blk;
                if (lo <= b && b <= hi) ++k;
            }
            hi = lo - 1;
            lo = lo - k;
        } while (k != 0);
        phys[i] = lo;
        if (phys[i] >= m_dev_blocks && (active & (1u << i)) != 0)
            FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}

// ---------------------------------------------------------------- pages

void BBMgr_MixedStyleMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    uint32_t logical = block;
    if (Exchanges() && (block == 0 || block == m_bbmap_block)) {
        mode = DATA_MODE_COMMON;
        logical = Exchanged(block);
        const uint64_t offset = (uint64_t{logical} * m_pages_per_blk + page) * m_page_sz_bytes;
        uint8_t* buf = m_bbmap_image_buf[0];
        std::memset(buf, 0xFF, m_page_sz_bytes);
        m_flashapi_p->ImageBufGet(offset, &buf, m_page_sz_bytes);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_bbmap_image_buf[0];
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
    }
    const uint32_t n = FindPartition(logical);
    if (n == kNone) return;  // not programmed: the program list leaves it out
    const uint32_t p = logical + m_part_start[n] - m_part_data_start[n];
    const uint32_t style = m_part_style[n];
    if (style == STYLE_NONE || style == STYLE_MAP_NONE) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (!ListedBad(i).Has(p)) continue;
            mode = DATA_MODE_PER_DUT;
            data[i] = nullptr;
        }
    }
    if (!IsMapStyle(style) || uint64_t{m_dev_blocks} < uint64_t{page} * 4 * m_mainarea_sz_bytes) return;
    if (mode == DATA_MODE_COMMON)
        for (int i = 1; i < MAX_SOCKET_NUM; ++i) data[i] = data[0];
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (data[i] == nullptr) continue;
        std::memcpy(m_page_buf[i], data[i], m_page_sz_bytes);
        BuildMapPage(i, p, page);
        data[i] = m_page_buf[i];
    }
}

void BBMgr_MixedStyleMPF::BuildMapPage(int dut, uint32_t block_p, uint32_t page) {
    uint8_t* buf = m_page_buf[dut];
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
    m_map.Encode(buf, page, block_p == m_dev_blocks - 1, m_bad_blk_table[dut], m_bad_blk_listed[dut]);
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
}

bool BBMgr_MixedStyleMPF::DecodeMapPage(const uint16_t* words, uint8_t* buf, uint32_t page, uint32_t* bad,
                                        uint32_t* count) {
    std::memset(buf, 0xFF, m_page_sz_bytes);
    TableWordsToBytes(words, m_page_sz_words, m_dev_word_size, buf);
    BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 0);
    return m_map.Decode(buf, page, bad, count);
}

// ---------------------------------------------------------------- power-up

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint32_t count[kPartitions] = {};
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const uint32_t b = m_bad_blk_table[i][k].bad_blk;
            for (uint32_t n = 0; n < kPartitions; ++n) {
                if (!IsPartitionUsed(n) || b < m_part_start[n] || b > m_part_end[n]) continue;
                ++count[n];
                break;
            }
        }
        for (uint32_t n = 0; n < kPartitions; ++n) {
            if (!IsPartitionUsed(n) || count[n] <= m_part_max_bb[n]) continue;
            Log("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                static_cast<int>(count[n]), static_cast<int>(n), i, static_cast<int>(m_part_max_bb[n]));
            if (m_flashapi_p->SocketFailSet(AlgorithmTypes::BBSCAN, static_cast<uint8_t>(1u << i), 0, 1) == 0)
                return true;
        }
    }
    return false;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_table_page_done[i] = -1;
        m_pages_decoded[i] = 0;
    }
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
    const uint32_t n = MapPartition();
    if (index < 0 || index >= m_BBTablepages || n == kNone) return 0;
    page = index % m_BBTablepagesPerBlock;
    const uint32_t a = static_cast<uint32_t>(index / m_BBTablepagesPerBlock);
    const uint32_t length = static_cast<uint32_t>(m_BBTablepages / m_BBTablepagesPerBlock);
    block = static_cast<int>(m_part_style[n] == STYLE_MAP_NONE ? m_part_start[n] + a
                                                               : m_part_end[n] - length + 1 + a);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, uint16_t** data) {
    if (index < 0 || index >= m_BBTablepages) return 0;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    const uint32_t page = static_cast<uint32_t>(index % m_BBTablepagesPerBlock);
    // A page's bad blocks count only once the whole page checked.
    uint32_t* bad = static_cast<uint32_t*>(m_flashapi_p->Malloc(4 * m_map.MaxBadPerPage()));
    if (bad == nullptr) FailAllocation();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0) continue;
        uint32_t count = 0;
        if (!DecodeMapPage(data[i], m_page_buf[i], page, bad, &count)) continue;
        for (uint32_t k = 0; k < count; ++k) m_BadBlockInfo_p[bad[k]] = static_cast<uint8_t>(m_BadBlockInfo_p[bad[k]] | 1u << i);
        m_pages_decoded[i] |= uint64_t{1} << page;
        if (static_cast<int32_t>(page) > m_table_page_done[i]) m_table_page_done[i] = static_cast<int32_t>(page);
    }
    m_flashapi_p->Free(bad);
    return 1;
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(uint8_t* info) {
    if (info == nullptr || m_BBTablepagesPerBlock <= 0) return false;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    // Every page index of a map block must have been read back on every active DUT.
    const uint64_t all = m_BBTablepagesPerBlock >= 64 ? ~uint64_t{0} : (uint64_t{1} << m_BBTablepagesPerBlock) - 1;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) != 0 && (m_pages_decoded[i] & all) != all) return false;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    m_page_buf.Release(m_flashapi_p);
    m_bbmap_image_buf.Release(m_flashapi_p);
    if (m_BadBlockInfo_p != nullptr) m_flashapi_p->Free(m_BadBlockInfo_p);
}

BB_REGISTER_SCHEME("Mixed style Multiple Partition", 156, ConstructIn<BBMgr_MixedStyleMPF>);
