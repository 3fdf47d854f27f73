// "RBAQGN14" (ID 277): a device whose user blocks start at block 1, with a
// reserved block area from block 960 to the device end that gives every bad
// user block a replacement from the top down, and one table block (logical
// block 959) on physical block 0.
//
// Pages are 528-byte chunks (512 data bytes, 16 spare bytes: 6 bytes 0xFF and
// ten bytes of Reed-Solomon parity). The table, carried in the chunks' data
// parts, is little-endian: signature 0x8192A5A6, the blocks counted by the
// replacement walk (bad user blocks and reserve blocks stepped over), the
// next reserve candidate, then {bad block, replacement} for every bad block
// below 960 in list order, zeros behind. Every other page of the table block
// is the filler page: zero data with its chunk parity.
//
// Logical block L goes to physical block L + 1 (or that block's
// replacement), so the image starts on block 1 and never meets the table on
// block 0.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/ReserveReplacement.h"
#include "bbm/formats/ReserveTablePage.h"
#include "bbm/SchemePages.h"
#include "ecc/ReedSolomonChunk528.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgrRBAQGN14 : public BadBlockMgr {
public:
    static constexpr uint32_t RBA_START = 960;
    static constexpr uint32_t UBA_START = 1;
    static constexpr uint32_t TABLE_BLOCK = 959;
    static constexpr uint32_t UNMAPPED = 0xFFFFFFFF;
    // Little-endian 32-bit fields in the chunks' data parts: {count, next reserve candidate}.
    static constexpr ReserveTableFormat TABLE = {
        {0xA6, 0xA5, 0x92, 0x81}, 4, 2, 4, false, 0x00, TablePlacement::kChunkData};

    using BadBlockMgr::BadBlockMgr;


    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_uba_blks + 1; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrRBAQGN14() override;

    uint32_t m_usRBAStart = 0;
    uint32_t m_rba_blks = 0;
    uint32_t m_uba_start = 0;
    uint32_t m_uba_blks = 0;
    ReserveTablePage m_table;
    uint8_t* m_PBankpage = nullptr;
    uint32_t m_header[MAX_SOCKET_NUM][2] = {};  // blocks counted, next reserve candidate
    DutArrays<uint32_t> dwBlockMap;
    uint32_t m_bbt_blk = 0;

    // The parity of every chunk of a whole page.
    void Calculate_ECC(uint8_t* page) const;

private:
    void CheckGeometry() const;
    bool MapBlocks();
    void BMPBufferGenerate();
};

void BBMgrRBAQGN14::Initialize() {
    m_usRBAStart = RBA_START;
    m_uba_start = UBA_START;
    m_uba_blks = TABLE_BLOCK;
    m_bbt_blk = TABLE_BLOCK;
    m_rba_blks = m_dev_blocks > RBA_START ? m_dev_blocks - RBA_START : 0;
    m_table.Configure(TABLE, m_mainarea_sz_bytes, m_page_sz_bytes, m_usRBAStart);
    LogReserveArea(m_flashapi_p, m_dev_blocks, m_rba_blks, m_uba_start);
    if (m_dev_blocks < m_img_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    CheckGeometry();

    if (m_rba_blks < m_blk_bad_max) m_blk_bad_max = m_rba_blks;
    BadBlockMgr::Initialize();

    dwBlockMap.Allocate(m_flashapi_p, m_dev_blocks, UNMAPPED);
    m_table.AllocatePages(m_flashapi_p, 0x00);
    if (m_PBankpage == nullptr) {
        m_PBankpage = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (m_PBankpage == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough space for malloc m_PBankpage.");
        m_table.Blank(m_PBankpage);
        Calculate_ECC(m_PBankpage);
    }

    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_bbt_blk, 1);
    m_flashapi_p->BlockEnableCommit();
    for (uint32_t b = m_usRBAStart; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
}

// The layout needs a reserve above block 960, a spare area of 16 bytes per
// 512 main bytes, and room for the table in the chunks' data parts.
void BBMgrRBAQGN14::CheckGeometry() const {
    if (m_dev_blocks <= RBA_START)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "RBAQGN14 needs a device of more than 960 blocks.");
    if (uint64_t{m_table.Chunks()} * kRsChunkBytes > m_page_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "RBAQGN14 needs 16 spare bytes per 512 main bytes.");
    if (!m_table.Fits(m_blk_bad_max < m_rba_blks ? m_blk_bad_max : m_rba_blks))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "RBAQGN14 bad block table does not fit into one page.");
}

void BBMgrRBAQGN14::Calculate_ECC(uint8_t* page) const {
    for (uint32_t c = 0; c < m_table.Chunks(); ++c) {
        uint8_t* chunk = page + c * kRsChunkBytes;
        ReedSolomonChunkParity(chunk, chunk + kRsChunkDataBytes);
    }
}

// The base's count and required-good rules, with block 0 left to MapBlocks.
bool BBMgrRBAQGN14::BadBlocksReadNotify() {
    if (CheckSocketRules(false)) return true;
    const bool no_socket_left = MapBlocks();
    BMPBufferGenerate();
    return no_socket_left;
}

bool BBMgrRBAQGN14::MapBlocks() {
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        no_socket_left |= FailSocketOnBadBlockZero(*this, i);
        uint32_t below = 0;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) below += m_bad_blk_table[i][k].bad_blk < m_usRBAStart;
        const ReserveWalk walk = AssignReplacementsFromTop(*this, i, m_dev_blocks - 1, m_usRBAStart, m_usRBAStart);
        m_header[i][0] = below + walk.stepped_over;
        m_header[i][1] = static_cast<uint32_t>(walk.next);

        uint32_t* map = dwBlockMap[i];
        for (uint32_t m = 0; m < m_dev_blocks; ++m) map[m] = UNMAPPED;
        MapOverReplacements(map, m_bbt_blk, m_uba_start, m_bad_blk_table[i], m_bad_blk_listed[i], m_usRBAStart);
        map[m_bbt_blk] = 0;
    }
    return no_socket_left;
}

void BBMgrRBAQGN14::BMPBufferGenerate() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_table.Write(m_table.Page(i), m_header[i], m_bad_blk_table[i], m_bad_blk_listed[i]);
        Calculate_ECC(m_table.Page(i));
    }
}

void BBMgrRBAQGN14::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= NumBlocksProgGet()) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, NumBlocksProgGet());
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = dwBlockMap[i][logical];
}

void BBMgrRBAQGN14::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == m_bbt_blk) m_table.HandOut(page, mode, data, m_PBankpage);
}

BBMgrRBAQGN14::~BBMgrRBAQGN14() {
    dbgprintf("BBMgrRBAQGN14: dtor\n");
    dwBlockMap.Release(m_flashapi_p);
    m_table.ReleasePages(m_flashapi_p);
    if (m_PBankpage != nullptr) m_flashapi_p->Free(m_PBankpage);
    m_PBankpage = nullptr;
}

BB_REGISTER_SCHEME("RBAQGN14", 277, ConstructIn<BBMgrRBAQGN14>);
