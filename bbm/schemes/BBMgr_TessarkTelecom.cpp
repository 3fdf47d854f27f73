// "TESSARK" (ID 218): the image lies unchanged on the user blocks from block
// 0; a reserve of 20 blocks per 1024 device blocks just below the last two
// blocks gives every bad user block a good replacement, taken from the top
// down. Each socket's replacement table is page 0 of both of the last two
// blocks:
//
//   bytes 0-1   81 7E
//   bytes 2-3   blocks counted by the replacement walk (replaced user blocks
//               and reserve blocks stepped over), low byte first
//   4 + 4k      bad block k below the table blocks, then its replacement,
//               16 bits each, low byte first; 0xFF after the last entry
//   spare 6-8   the inverted 3-byte Hamming code of main bytes 0-511;
//               every other spare byte 0xFF
//
// The code numbers the sector's bytes in their flash order: the target reads
// the sector as big-endian 32-bit words and reverses each word, which puts
// byte 4w + k at bits 8k of the word, where a little-endian reader has it.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/BadBlockMgr.h"
#include "bbm/ReserveReplacement.h"
#include "bbm/formats/ReserveTablePage.h"
#include "bbm/SchemePages.h"
#include "ecc/Hamming512.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgrTESSARK : public BadBlockMgr {
public:
    static constexpr uint32_t RBA_PER_1024 = 20;
    static constexpr uint32_t TABLE_BLOCKS = 2;
    static constexpr uint32_t SECTOR_BYTES = 512;
    static constexpr uint32_t ECC_AT = 6;  // spare byte of the sector code
    // Little-endian 16-bit fields in the main area: {count}; 0xFF behind the entries.
    static constexpr ReserveTableFormat TABLE = {{0x81, 0x7E}, 2, 1, 2, false, 0xFF, TablePlacement::kMainArea};

    using BadBlockMgr::BadBlockMgr;


    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrTESSARK() override;

    uint32_t m_usRBAStart = 0;
    uint32_t m_usRBABlkAmount = 0;
    uint32_t m_usUBAStart = 0;
    ReserveTablePage m_table;
    uint32_t m_header[MAX_SOCKET_NUM][1] = {};  // blocks counted
    DutArrays<uint32_t> m_blk_map;
    uint32_t m_bbt_blk = 0;
    uint32_t m_bbt_dup_blk = 0;

private:
    void CheckGeometry(int64_t rba_start) const;
    bool MapBlocks();
    bool MapSocket(int dut);
    void BMPBufferGenerate();
    void SetSpareAreaValues(const uint8_t* page, uint8_t* spare) const;
};

void BBMgrTESSARK::Initialize() {
    const uint32_t d = m_dev_blocks;
    m_usRBABlkAmount = RBA_PER_1024 * (d / 1024);
    const int64_t rba_start = int64_t{d} - m_usRBABlkAmount - TABLE_BLOCKS;
    m_bbt_blk = d - 2;
    m_bbt_dup_blk = d - 1;
    dbgprintf("%d , %d \n", static_cast<int>(m_bbt_blk), static_cast<int>(m_bbt_dup_blk));
    m_table.Configure(TABLE, m_mainarea_sz_bytes, m_page_sz_bytes, m_bbt_blk);
    LogReserveArea(m_flashapi_p, d, m_usRBABlkAmount, m_usUBAStart);
    CheckGeometry(rba_start);
    m_usRBAStart = static_cast<uint32_t>(rba_start);

    if (m_blk_bad_max > m_usRBABlkAmount) m_blk_bad_max = m_usRBABlkAmount;
    BadBlockMgr::Initialize();

    m_blk_map.Allocate(m_flashapi_p, m_dev_blocks, 0xFFFFFFFF);
    m_table.AllocatePages(m_flashapi_p, 0xFF);

    for (uint32_t b : {m_bbt_blk, m_bbt_dup_blk}) {
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
        dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(b));
    }
    m_flashapi_p->BlockEnableCommit();
    for (uint32_t b = m_usRBAStart; b < m_bbt_blk; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgrTESSARK::CheckGeometry(int64_t rba_start) const {
    const int64_t d = m_dev_blocks;
    auto refuse = [](uint16_t line, const char* message) { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, message); };
    if (m_dev_blocks < m_img_blocks) refuse(__LINE__, "Image blks exceed device blks");
    if (m_usUBAStart >= d) refuse(__LINE__, "UBA area exceeds device size.");
    if (d < m_usRBABlkAmount + rba_start) refuse(__LINE__, "RBA area exceeds device size.");
    if (rba_start <= m_usUBAStart && m_usUBAStart <= rba_start + m_usRBABlkAmount)
        refuse(__LINE__, "UBA start block is in RBA area.");
    // The sector code covers 512 main bytes and sits at spare bytes 6-8; the
    // table holds one entry per bad block the reserve can replace.
    if (m_mainarea_sz_bytes < SECTOR_BYTES || m_spare_sz_bytes < ECC_AT + 3)
        refuse(__LINE__, "TESSARK needs pages of at least 512 main and 9 spare bytes.");
    const uint32_t entries = m_blk_bad_max < m_usRBABlkAmount ? m_blk_bad_max : m_usRBABlkAmount;
    if (!m_table.Fits(entries))
        refuse(__LINE__, "TESSARK bad block table does not fit into one page.");
}

bool BBMgrTESSARK::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    const bool no_socket_left = MapBlocks();
    BMPBufferGenerate();
    return no_socket_left;
}

bool BBMgrTESSARK::MapBlocks() {
    dbgprintf("MapBlocks()\n");
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) no_socket_left |= MapSocket(i);
    dbgprintf("============Bad Block ReAlocate Debug Log============\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        dbgprintf("SOCKET = %d\n", i);
        for (uint32_t b = 0; b < m_dev_blocks; ++b)
            if (m_blk_map[i][b] != b)
                dbgprintf("Log Block#%d  Phy Block#%d\n", static_cast<int>(b), static_cast<int>(m_blk_map[i][b]));
    }
    return no_socket_left;
}

bool BBMgrTESSARK::MapSocket(int dut) {
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    BadBlkTable* list = m_bad_blk_table[dut];
    const uint32_t listed = m_bad_blk_listed[dut];
    dbgprintf("BadBlockNum[%d] = %d\n", dut, static_cast<int>(listed));
    dbgprintf("m_usRBAStart#%d\n", static_cast<int>(m_usRBAStart));

    // Every reserve block from the one below the table down to the first is a candidate.
    const ReserveWalk walk = AssignReplacementsFromTop(*this, dut, m_bbt_blk - 1, m_usRBAStart, m_usRBAStart);
    const uint16_t counted = static_cast<uint16_t>(walk.replaced + walk.stepped_over);
    m_header[dut][0] = counted;
    dbgprintf("dwBadBlkCnt : %4X \n", static_cast<int>(walk.replaced + walk.stepped_over));
    dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", counted, counted);

    bool no_socket_left = false;
    char text[96];
    if (walk.unserved != 0) {
        std::snprintf(text, sizeof text, "Not enough blocks for reserved %d on DUT%d \n",
                      static_cast<int>(walk.unserved), socket);
        no_socket_left |= FailSocket(dut, text);
    }

    for (uint32_t k = 0; k < listed; ++k) {
        if (list[k].replace_blk == list[k].bad_blk) continue;
        dbgprintf("Skt#%d: fill a Replace Block of Invalid Block:: InvalidBlock#%d, RelocatedBlock#%d\n", dut,
                  static_cast<int>(list[k].bad_blk), static_cast<int>(list[k].replace_blk));
        dbgprintf("Skt#%d: Rererved alloc Blk#%d to Blk#%d\n", dut, static_cast<int>(list[k].bad_blk),
                  static_cast<int>(list[k].replace_blk));
    }
    // A block that kept itself maps to itself either way.
    uint32_t* map = m_blk_map[dut];
    MapOverReplacements(map, m_dev_blocks, 0, list, listed, m_dev_blocks);
    // The table copies stay on the device's last two blocks, whatever its size.
    for (uint32_t b : {m_bbt_blk, m_bbt_dup_blk}) {
        map[b] = b;
        if (!ListedBad(dut).Has(b)) continue;
        std::snprintf(text, sizeof text, "Not enough blocks for bad block table area %d on DUT%d \n",
                      static_cast<int>(b), socket);
        no_socket_left |= FailSocket(dut, text);
    }
    return no_socket_left;
}

void BBMgrTESSARK::BMPBufferGenerate() {
    dbgprintf("BBMgrRBA4QGN::BMPBufferGenerate()\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        dbgprintf("BBMgrRBA4QGN::Make BadBlock Table Data\n");
        uint8_t* page = m_table.Page(i);
        m_table.Write(page, m_header[i], m_bad_blk_table[i], m_bad_blk_listed[i]);
        SetSpareAreaValues(page, page + m_mainarea_sz_bytes);

        dbgprintf("=========== Bad Block Information Page View ===================\n");
        for (uint32_t row = 0; row < 160; row += 16) {
            dbgprintf("0x%8Xh : ", static_cast<unsigned>(row));
            for (uint32_t j = 0; j < 16; ++j) dbgprintf("%02X ", page[row + j]);
            dbgprintf("\n");
        }
        dbgprintf("=========== Bad Block Information Spare View ===================\n");
        for (uint32_t row = 0; row < 64 && row < m_spare_sz_bytes; row += 16) {
            dbgprintf("0x%8Xh : ", static_cast<unsigned>(row));
            for (uint32_t j = 0; j < 16 && row + j < m_spare_sz_bytes; ++j)
                dbgprintf("%02X ", page[m_mainarea_sz_bytes + row + j]);
            dbgprintf("\n");
        }
    }
}

void BBMgrTESSARK::SetSpareAreaValues(const uint8_t* page, uint8_t* spare) const { EccGen_S(page, spare + ECC_AT); }

void BBMgrTESSARK::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_blk_map[i][logical];
}

void BBMgrTESSARK::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == m_bbt_blk || block == m_bbt_dup_blk) m_table.HandOut(page, mode, data, nullptr);
}

BBMgrTESSARK::~BBMgrTESSARK() {
    dbgprintf("BBMgrTESSARK: dtor\n");
    m_blk_map.Release(m_flashapi_p);
    m_table.ReleasePages(m_flashapi_p);
}

BB_REGISTER_SCHEME("TESSARK", 218, ConstructIn<BBMgrTESSARK>);
