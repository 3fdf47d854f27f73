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
#include "bbm/SchemePages.h"
#include "ecc/ReedSolomonChunk528.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgrRBAQGN14 : public BadBlockMgr {
public:
    static constexpr uint32_t RBA_START = 960;
    static constexpr uint32_t UBA_START = 1;
    static constexpr uint32_t TABLE_BLOCK = 959;
    static constexpr uint32_t SIGNATURE = 0x8192A5A6;
    static constexpr uint32_t HEADER_BYTES = 12;
    static constexpr uint32_t ENTRY_BYTES = 8;
    static constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructIn<BBMgrRBAQGN14>(params); }

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_uba_blks + 1; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrRBAQGN14() override;

    struct BadBlkInfo {
        uint32_t dwSignature;
        uint32_t dwBadBlkCnt;
        uint32_t dwReDirectBlkIdx;
    };

    uint32_t m_usRBAStart = 0;
    uint32_t m_rba_blks = 0;
    uint32_t m_uba_start = 0;
    uint32_t m_uba_blks = 0;
    SchemePages m_table_page_p;
    uint8_t* m_PBankpage = nullptr;
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM] = {};
    DutArrays<uint32_t> dwBlockMap;
    uint32_t m_bbt_blk = 0;

    // The parity of every chunk of a whole page.
    void Calculate_ECC(uint8_t* page) const;

private:
    uint32_t Chunks() const { return (m_mainarea_sz_bytes + kRsChunkDataBytes - 1) / kRsChunkDataBytes; }
    void CheckGeometry() const;
    bool MapBlocks();
    void BMPBufferGenerate();
    void FormatChunks(uint8_t* page) const;
};

void BBMgrRBAQGN14::Initialize() {
    m_usRBAStart = RBA_START;
    m_uba_start = UBA_START;
    m_uba_blks = TABLE_BLOCK;
    m_bbt_blk = TABLE_BLOCK;
    m_rba_blks = m_dev_blocks > RBA_START ? m_dev_blocks - RBA_START : 0;
    char text[96];
    std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(m_dev_blocks),
                  static_cast<int>(m_rba_blks));
    m_flashapi_p->EvtLogPost(text);
    std::snprintf(text, sizeof text, "User Block Start=%d", static_cast<int>(m_uba_start));
    m_flashapi_p->EvtLogPost(text);
    if (m_dev_blocks < m_img_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    CheckGeometry();

    if (m_rba_blks < m_blk_bad_max) m_blk_bad_max = m_rba_blks;
    BadBlockMgr::Initialize();

    dwBlockMap.Allocate(m_flashapi_p, m_dev_blocks, UNMAPPED);
    m_table_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0x00);
    if (m_PBankpage == nullptr) {
        m_PBankpage = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (m_PBankpage == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough space for malloc m_PBankpage.");
        FormatChunks(m_PBankpage);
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
    if (uint64_t{Chunks()} * kRsChunkBytes > m_page_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "RBAQGN14 needs 16 spare bytes per 512 main bytes.");
    const uint32_t entries = m_blk_bad_max < m_rba_blks ? m_blk_bad_max : m_rba_blks;
    if (HEADER_BYTES + uint64_t{ENTRY_BYTES} * entries > uint64_t{Chunks()} * kRsChunkDataBytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "RBAQGN14 bad block table does not fit into one page.");
}

// Every chunk: 512 zero data bytes and 16 spare bytes 0xFF.
void BBMgrRBAQGN14::FormatChunks(uint8_t* page) const {
    std::memset(page, 0x00, m_page_sz_bytes);
    for (uint32_t c = 0; c < Chunks(); ++c)
        std::memset(page + c * kRsChunkBytes + kRsChunkDataBytes, 0xFF, kRsChunkSpareBytes);
}

void BBMgrRBAQGN14::Calculate_ECC(uint8_t* page) const {
    for (uint32_t c = 0; c < Chunks(); ++c) {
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
        m_stBadBlkInfo[i].dwSignature = SIGNATURE;
        if (IsListedBad(*this, i, 0)) {
            char text[64];
            std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n", static_cast<int>(SocketNumChange(i + 1)));
            no_socket_left |= FailSocket(i, text);
        }
        uint32_t below = 0;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) below += m_bad_blk_table[i][k].bad_blk < m_usRBAStart;
        const ReserveWalk walk = AssignReplacementsFromTop(*this, i, m_dev_blocks - 1, m_usRBAStart, m_usRBAStart);
        m_stBadBlkInfo[i].dwBadBlkCnt = below + walk.stepped_over;
        m_stBadBlkInfo[i].dwReDirectBlkIdx = static_cast<uint32_t>(walk.next);

        uint32_t* map = dwBlockMap[i];
        for (uint32_t m = 0; m < m_dev_blocks; ++m) map[m] = UNMAPPED;
        for (uint32_t m = 0; m < m_bbt_blk; ++m) map[m] = m_uba_start + m;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const BadBlkTable& e = m_bad_blk_table[i][k];
            if (e.bad_blk >= m_uba_start && e.bad_blk < m_usRBAStart) map[e.bad_blk - m_uba_start] = e.replace_blk;
        }
        map[m_bbt_blk] = 0;
    }
    return no_socket_left;
}

void BBMgrRBAQGN14::BMPBufferGenerate() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* page = m_table_page_p[i];
        FormatChunks(page);
        // The table runs on through the data parts of the chunks, 512 bytes each.
        uint32_t at = 0;
        auto put = [&](uint32_t v) {
            for (int b = 0; b < 4; ++b, ++at)
                page[(at / kRsChunkDataBytes) * kRsChunkBytes + at % kRsChunkDataBytes] = static_cast<uint8_t>(v >> (8 * b));
        };
        put(m_stBadBlkInfo[i].dwSignature);
        put(m_stBadBlkInfo[i].dwBadBlkCnt);
        put(m_stBadBlkInfo[i].dwReDirectBlkIdx);
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const BadBlkTable& e = m_bad_blk_table[i][k];
            if (e.bad_blk >= m_usRBAStart) continue;
            put(e.bad_blk);
            put(e.replace_blk);
        }
        Calculate_ECC(page);
    }
}

void BBMgrRBAQGN14::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= NumBlocksProgGet()) ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, nullptr);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = dwBlockMap[i][logical];
}

void BBMgrRBAQGN14::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != m_bbt_blk) return;
    if (page == 0) {
        m_table_page_p.HandOutPerDut(mode, data);
        return;
    }
    mode = DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_PBankpage;
}

BBMgrRBAQGN14::~BBMgrRBAQGN14() {
    dbgprintf("BBMgrRBAQGN14: dtor\n");
    dwBlockMap.Release(m_flashapi_p);
    m_table_page_p.Release(m_flashapi_p);
    if (m_PBankpage != nullptr) m_flashapi_p->Free(m_PBankpage);
    m_PBankpage = nullptr;
}

BB_REGISTER_SCHEME("RBAQGN14", 277, ConstructIn<BBMgrRBAQGN14>);
