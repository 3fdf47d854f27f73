// "MTK_MTD_MP" (ID 214; the display name is shared with scheme 213): the
// image in place, a reserved area of M + 2 blocks at the top of the device
// (M = m_blk_bad_max) holding two map blocks and the replacements, and each
// socket's map page in page 0 of both map blocks (the sequence 1 copy and
// the sequence 0 copy).
//
// The map blocks are the first two good blocks from the reserved area's
// start R0; each bad block below R0 is replaced by the highest free good
// reserve block. The image blocks from R0 on, where the replacements lie,
// are not programmed: only the two map blocks of that range are. So that no
// image data are dropped there, an image that holds data in the reserved
// area (other than in the map blocks' pages after page 0, which go onto the
// map blocks) is refused before anything is switched or written.
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/formats/NalvoMapPage.h"
#include "bbm/ReserveReplacement.h"
#include "bbm/SchemePages.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_ZJ_NALVO : public BadBlockMgr {
public:
    static constexpr uint32_t MAX_BAD_BLOCKS = 120;
    // The page holds 120 entries for the M + 2 reserved blocks.
    static constexpr uint32_t MAX_FITTING_BAD_BLOCKS = nalvo::kMapEntries - 2;

    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_ZJ_NALVO() override;

    uint32_t m_map_blk_1 = 0;
    uint32_t m_map_blk_2 = 0;
    uint32_t m_reserved_start_blk = 0;
    uint32_t m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
    uint32_t m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
    SchemePages m_map_copy_p;  // sequence 0
    SchemePages m_map_page_p;  // sequence 1

private:
    void CheckBadBlockLimit() const;
    void RefuseDataInTheReservedArea();
    void BuildMapPages(int dut);
};

void BBMgr_ZJ_NALVO::Initialize() {
    BadBlockMgr::Initialize();
    m_map_copy_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    m_map_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    CheckBadBlockLimit();

    const uint32_t m = m_blk_bad_max;
    if (uint64_t{m} + 2 > NumBlocksProgGet())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "The reserved area does not fit the device.");
    const uint32_t b = NumBlocksProgGet() - m;
    m_map_blk_1 = b - 1;
    m_map_blk_2 = b - 2;
    EvtLogf("The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
            "empty in your data file\n",
            static_cast<int>(b - 1), static_cast<int>(b - 2));
    m_reserved_start_blk = m_dev_blocks - m - 2;
    RefuseDataInTheReservedArea();

    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_map_blk_1, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_map_blk_2, 1);
    // The replacements lie on the reserved blocks: image blocks there would overwrite them.
    for (uint32_t l = m_reserved_start_blk; l < NumBlocksProgGet(); ++l)
        if (l != m_map_blk_1 && l != m_map_blk_2) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 0);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_ZJ_NALVO::RefuseDataInTheReservedArea() {
    const uint64_t block_bytes = uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    uint8_t* scratch = m_map_copy_p[0];  // gets its map page only after power-up
    // A map block's page 0 carries the map page; its other pages are the image's.
    for (uint32_t l : {m_map_blk_2, m_map_blk_1})
        if (!ImageBytesErased(l * block_bytes, m_page_sz_bytes, scratch, m_page_sz_bytes))
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                  "Image Error: page 0 of image block %u carries the BBM map page and must be empty.",
                  static_cast<unsigned>(l));
    const uint32_t end = std::min(NumBlocksProgGet(), HostImageBlocks());
    for (uint32_t l = m_reserved_start_blk; l < end; ++l) {
        if (l == m_map_blk_1 || l == m_map_blk_2) continue;
        if (!ImageBytesErased(l * block_bytes, block_bytes, scratch, m_page_sz_bytes))
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                  "Image Error: image block %u lies in the reserved area (blocks %u-%u) and must be empty.",
                  static_cast<unsigned>(l), static_cast<unsigned>(m_reserved_start_blk),
                  static_cast<unsigned>(m_dev_blocks - 1));
    }
}

void BBMgr_ZJ_NALVO::CheckBadBlockLimit() const {
    const uint32_t m = m_blk_bad_max;
    if (m > MAX_BAD_BLOCKS) {
        EvtLogf("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                static_cast<int>(m));
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Too many bad block allowed");
    }
    if (m > MAX_FITTING_BAD_BLOCKS)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Too many bad block allowed: the map page has entries for 118 bad blocks.");
}

bool BBMgr_ZJ_NALVO::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const uint32_t r0 = m_reserved_start_blk;
    uint32_t phys[MAX_SOCKET_NUM];
    BlockNumTranslate_Skip(r0 + 1, phys, r0);
    std::memcpy(m_Map_PhyBlk_1, phys, sizeof phys);
    BlockNumTranslate_Skip(r0, phys, r0);
    std::memcpy(m_Map_PhyBlk_2, phys, sizeof phys);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildMapPages(i);
    return false;
}

void BBMgr_ZJ_NALVO::BuildMapPages(int dut) {
    const uint32_t r0 = m_reserved_start_blk;
    const uint32_t reserved = m_blk_bad_max + 2;
    uint32_t entries[nalvo::kMapEntries];
    for (uint32_t e = 0; e < reserved; ++e) entries[e] = nalvo::kFree;
    // Map blocks: byte 0 of their entries.
    for (uint32_t map_blk : {m_Map_PhyBlk_1[dut], m_Map_PhyBlk_2[dut]})
        if (map_blk < m_dev_blocks) entries[map_blk - r0] = (entries[map_blk - r0] & ~0xFFu) | 0xFC;

    // Replacements above both map blocks, from the device end down.
    const uint32_t floor = m_Map_PhyBlk_1[dut] + 1;
    AssignReplacementsFromTop(*this, dut, m_dev_blocks - 1, floor, r0);
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const BadBlkTable& e = m_bad_blk_table[dut][k];
        if (e.bad_blk >= r0) {
            entries[e.bad_blk - r0] = (entries[e.bad_blk - r0] & ~0xFFu) | 0xF9;
        } else if (e.replace_blk != e.bad_blk) {
            entries[e.replace_blk - r0] = e.bad_blk & 0x00FFFFFF;
        }
    }

    uint8_t* second = m_map_page_p[dut];
    m_map_page_p.Fill(dut, 0xFF);
    nalvo::WriteMapPage(second, 1, 0, entries, reserved);
    uint8_t* first = m_map_copy_p[dut];
    m_map_copy_p.Fill(dut, 0xFF);
    nalvo::WriteMapPage(first, 0, 0, entries, reserved);
}

void BBMgr_ZJ_NALVO::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = logical;
        if (const BadBlkTable* e = ListedBad(i).FindLast(logical)) phys[i] = e->replace_blk;
        if (logical == m_map_blk_1) phys[i] = m_Map_PhyBlk_1[i];
        if (logical == m_map_blk_2) phys[i] = m_Map_PhyBlk_2[i];
    }
}

void BBMgr_ZJ_NALVO::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0) return;
    if (block == m_map_blk_1) m_map_copy_p.HandOutPerDut(mode, data);
    if (block == m_map_blk_2) m_map_page_p.HandOutPerDut(mode, data);
}

BBMgr_ZJ_NALVO::~BBMgr_ZJ_NALVO() {
    m_map_copy_p.Release(m_flashapi_p);
    m_map_page_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("MTK_MTD_MP", 214, ConstructIn<BBMgr_ZJ_NALVO>);
