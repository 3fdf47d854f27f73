#include "bbm/schemes/BBMgr_RBA_QGN25.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/ReserveReplacement.h"
#include "ecc/BchM14T4.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

void BBMgrRBAQGN25::Initialize() { InitializeLayout(1984, 1976, "RBAQGN25"); }

void BBMgrRBAQGN25::InitializeLayout(uint32_t rba_start, uint32_t table_block, const char* name) {
    m_uba_start = 0;
    m_bbt_blk = table_block;
    m_bbt_dup_blk = table_block + 1;
    m_usRBAStart = rba_start;
    m_uba_blks = table_block;
    m_rba_blks = m_dev_blocks > rba_start ? m_dev_blocks - rba_start : 0;
    m_table.Configure(TABLE, m_mainarea_sz_bytes, m_page_sz_bytes, m_usRBAStart);
    LogReserveArea(m_flashapi_p, m_dev_blocks, m_rba_blks, m_uba_start);
    char text[96];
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
    m_table.AllocatePages(m_flashapi_p, 0x00);
    if (m_PBankpage == nullptr) {
        m_PBankpage = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (m_PBankpage == nullptr) FailAllocation();
    }
    m_table.Blank(m_PBankpage);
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
        no_socket_left |= FailSocketOnBadBlockZero(*this, i);
        uint32_t count = 0;
        uint32_t entries = 0;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            count += m_bad_blk_table[i][k].bad_blk < m_bbt_blk;
            entries += m_bad_blk_table[i][k].bad_blk < m_usRBAStart;
        }
        // A socket whose entries do not fit into the table page fails alone.
        if (!m_table.Fits(entries)) {
            char text[80];
            std::snprintf(text, sizeof text, "Bad block table of DUT%d does not fit into one page",
                          static_cast<int>(SocketNumChange(i + 1)));
            no_socket_left |= FailSocket(i, text);
        }
        const ReserveWalk walk = AssignReplacementsFromTop(*this, i, m_dev_blocks - 1, m_usRBAStart, m_usRBAStart);
        m_header[i][0] = count + walk.stepped_over;
        m_header[i][1] = static_cast<uint32_t>(walk.next);

        uint32_t* map = dwBlockMap[i];
        MapOverReplacements(map, m_dev_blocks, m_uba_start, m_bad_blk_table[i], m_bad_blk_listed[i], m_usRBAStart);
        FindTableBlocks(i, map[m_bbt_blk], map[m_bbt_dup_blk]);
    }
    return no_socket_left;
}

void BBMgrRBAQGN25::FindTableBlocks(int dut, uint32_t& t1, uint32_t& t2) const {
    t1 = m_bbt_blk;
    while (t1 < m_usRBAStart - 1 && ListedBad(dut).Has(t1)) ++t1;
    t2 = m_usRBAStart - 1;
    while (t2 > t1 && ListedBad(dut).Has(t2)) --t2;
    if (t1 >= m_usRBAStart - 1 || t2 <= t1) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, ".");
}

void BBMgrRBAQGN25::BMPBufferGenerate() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_table.Write(m_table.Page(i), m_header[i], m_bad_blk_table[i], m_bad_blk_listed[i]);
        SetSpareAreaValues(m_table.Page(i));
    }
}

// Spare bytes 16 s .. 16 s + 8 are 0xFF when this runs, so the message of
// each sector is the sector and nine 0xFF bytes.
void BBMgrRBAQGN25::SetSpareAreaValues(uint8_t* page) const {
    CalculateSpareData(page, page + m_mainarea_sz_bytes, m_mainarea_sz_bytes);
}

void BBMgrRBAQGN25::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = dwBlockMap[i][logical];
}

void BBMgrRBAQGN25::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == m_bbt_blk || block == m_bbt_dup_blk) m_table.HandOut(page, mode, data, m_PBankpage);
}

BBMgrRBAQGN25::~BBMgrRBAQGN25() {
    dbgprintf("BBMgrRBAQGN25: dtor\n");
    dwBlockMap.Release(m_flashapi_p);
    m_table.ReleasePages(m_flashapi_p);
    if (m_PBankpage != nullptr) m_flashapi_p->Free(m_PBankpage);
    m_PBankpage = nullptr;
}

BB_REGISTER_SCHEME("RBAQGN25", 275, ConstructIn<BBMgrRBAQGN25>);
