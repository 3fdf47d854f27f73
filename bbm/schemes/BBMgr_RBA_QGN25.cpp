#include "bbm/schemes/BBMgr_RBA_QGN25.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/ReserveReplacement.h"
#include "ecc/BchM14T4.h"
#include "frame/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSignature = 0x8192A5A7;
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kEntryBytes = 8;

}  // namespace

void BBMgrRBAQGN25::Initialize() { InitializeLayout(1984, 1976, "RBAQGN25"); }

void BBMgrRBAQGN25::InitializeLayout(uint32_t rba_start, uint32_t table_block, const char* name) {
    m_uba_start = 0;
    m_bbt_blk = table_block;
    m_bbt_dup_blk = table_block + 1;
    m_usRBAStart = rba_start;
    m_uba_blks = table_block;
    m_rba_blks = m_dev_blocks > rba_start ? m_dev_blocks - rba_start : 0;
    char text[96];
    std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(m_dev_blocks),
                  static_cast<int>(m_rba_blks));
    m_flashapi_p->EvtLogPost(text);
    std::snprintf(text, sizeof text, "User Block Start=%d", static_cast<int>(m_uba_start));
    m_flashapi_p->EvtLogPost(text);
    if (m_dev_blocks < m_img_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    // The fixed layout needs a reserve above its RBA start and 16 spare bytes per sector.
    if (m_rba_blks == 0) {
        std::snprintf(text, sizeof text, "%s needs a device of more than %d blocks.", name, static_cast<int>(rba_start));
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
    }
    const uint32_t sectors = (m_mainarea_sz_bytes + kBch14SectorBytes - 1) / kBch14SectorBytes;
    if (m_spare_sz_bytes < kBch14SpareGroupBytes * sectors) {
        std::snprintf(text, sizeof text, "%s needs 16 spare bytes per 512 main bytes.", name);
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
    }

    if (m_rba_blks < m_blk_bad_max) m_blk_bad_max = m_rba_blks;
    BadBlockMgr::Initialize();

    dwBlockMap.Allocate(m_flashapi_p, m_dev_blocks, 0xFFFFFFFF);
    m_table_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0x00);
    if (m_PBankpage == nullptr) {
        m_PBankpage = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (m_PBankpage == nullptr) FailAllocation();
    }
    std::memset(m_PBankpage, 0x00, m_mainarea_sz_bytes);
    std::memset(m_PBankpage + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    SetSpareAreaValues(m_PBankpage);

    for (uint32_t b = m_bbt_blk; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_bbt_blk, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_bbt_dup_blk, 1);
    m_flashapi_p->BlockEnableCommit();
}

bool BBMgrRBAQGN25::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool no_socket_left = MapBlocks();
    BMPBufferGenerate();
    return no_socket_left;
}

bool BBMgrRBAQGN25::MapBlocks() {
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_stBadBlkInfo[i].dwSignature = kSignature;
        if (IsListedBad(*this, i, 0)) {
            char text[64];
            std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n", static_cast<int>(SocketNumChange(i + 1)));
            no_socket_left |= FailSocket(i, text);
        }
        uint32_t count = 0;
        uint32_t entries = 0;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            count += m_bad_blk_table[i][k].bad_blk < m_bbt_blk;
            entries += m_bad_blk_table[i][k].bad_blk < m_usRBAStart;
        }
        // A socket whose entries do not fit into the table page fails alone.
        if (kHeaderBytes + uint64_t{kEntryBytes} * entries > m_mainarea_sz_bytes) {
            char text[80];
            std::snprintf(text, sizeof text, "Bad block table of DUT%d does not fit into one page",
                          static_cast<int>(SocketNumChange(i + 1)));
            no_socket_left |= FailSocket(i, text);
        }
        const ReserveWalk walk = AssignReplacementsFromTop(*this, i, m_dev_blocks - 1, m_usRBAStart, m_usRBAStart);
        m_stBadBlkInfo[i].dwBadBlkCnt = count + walk.stepped_over;
        m_stBadBlkInfo[i].dwReDirectBlkIdx = static_cast<uint32_t>(walk.next);

        uint32_t* map = dwBlockMap[i];
        for (uint32_t m = 0; m < m_dev_blocks; ++m) map[m] = m_uba_start + m;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const BadBlkTable& e = m_bad_blk_table[i][k];
            if (e.bad_blk < m_usRBAStart) map[e.bad_blk] = e.replace_blk;
        }
        // The table on the lowest good block from the table block up, its copy
        // on the highest good block below the RBA.
        uint32_t t1 = m_bbt_blk;
        while (t1 < m_usRBAStart - 1 && IsListedBad(*this, i, t1)) ++t1;
        uint32_t t2 = m_usRBAStart - 1;
        while (t2 > t1 && IsListedBad(*this, i, t2)) --t2;
        if (t1 >= m_usRBAStart - 1 || t2 <= t1) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, ".");
        map[m_bbt_blk] = t1;
        map[m_bbt_dup_blk] = t2;
    }
    return no_socket_left;
}

void BBMgrRBAQGN25::BMPBufferGenerate() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* page = m_table_page_p[i];
        std::memset(page, 0x00, m_mainarea_sz_bytes);
        StoreBE32(page, m_stBadBlkInfo[i].dwSignature);
        StoreBE32(page + 4, m_stBadBlkInfo[i].dwBadBlkCnt);
        StoreBE32(page + 8, m_stBadBlkInfo[i].dwReDirectBlkIdx);
        uint32_t at = kHeaderBytes;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const BadBlkTable& e = m_bad_blk_table[i][k];
            if (e.bad_blk >= m_usRBAStart) continue;
            if (at + kEntryBytes > m_mainarea_sz_bytes) break;  // that socket has failed
            StoreBE32(page + at, e.bad_blk);
            StoreBE32(page + at + 4, e.replace_blk);
            at += kEntryBytes;
        }
        std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
        SetSpareAreaValues(page);
    }
}

// Spare bytes 16 s .. 16 s + 8 are 0xFF when this runs, so the message of
// each sector is the sector and nine 0xFF bytes.
void BBMgrRBAQGN25::SetSpareAreaValues(uint8_t* page) const {
    CalculateSpareData(page, page + m_mainarea_sz_bytes, m_mainarea_sz_bytes);
}

void BBMgrRBAQGN25::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, nullptr);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = dwBlockMap[i][logical];
}

void BBMgrRBAQGN25::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != m_bbt_blk && block != m_bbt_dup_blk) return;
    if (page == 0) {
        m_table_page_p.HandOutPerDut(mode, data);
        return;
    }
    mode = DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_PBankpage;
}

BBMgrRBAQGN25::~BBMgrRBAQGN25() {
    dbgprintf("BBMgrRBAQGN25: dtor\n");
    dwBlockMap.Release(m_flashapi_p);
    m_table_page_p.Release(m_flashapi_p);
    if (m_PBankpage != nullptr) m_flashapi_p->Free(m_PBankpage);
    m_PBankpage = nullptr;
}

BB_REGISTER_SCHEME("RBAQGN25", 275, ConstructIn<BBMgrRBAQGN25>);
