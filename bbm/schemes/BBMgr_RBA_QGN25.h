// The fixed reserved-area schemes "RBAQGN25" (ID 275) and "RBAQGN22" (ID
// 280): user blocks from block 0, a reserved block area (RBA) from a fixed
// block to the device end that replaces every bad user block from the top
// down, and the bad-block table on the lowest good block from the table
// block up, its copy on the highest good block below the RBA.
//
// Table page (big-endian): signature 0x8192A5A7, the blocks counted (bad
// blocks below the table, reserve blocks stepped over), the next reserve
// candidate, then {bad block, replacement} for every bad block below the RBA
// in list order, zeros behind. Each 512-byte sector of the table page and of
// the table blocks' other pages (zeros) has the BCH parity of its sector and
// nine 0xFF spare bytes at spare bytes 16 s + 9 .. 16 s + 15.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/formats/ReserveTablePage.h"
#include "bbm/SchemePages.h"

class BBMgrRBAQGN25 : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;


    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_uba_blks + 2; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrRBAQGN25() override;

    // Big-endian 32-bit fields in the main area: {count, next reserve candidate}.
    static constexpr ReserveTableFormat TABLE = {
        {0x81, 0x92, 0xA5, 0xA7}, 4, 2, 4, true, 0x00, TablePlacement::kMainArea};

    uint32_t m_usRBAStart = 0;
    uint32_t m_rba_blks = 0;
    uint32_t m_uba_start = 0;
    uint32_t m_uba_blks = 0;
    ReserveTablePage m_table;
    uint32_t m_header[MAX_SOCKET_NUM][2] = {};  // blocks counted, next reserve candidate
    DutArrays<uint32_t> dwBlockMap;
    uint32_t m_bbt_blk = 0;
    uint32_t m_bbt_dup_blk = 0;
    uint8_t* m_PBankpage = nullptr;

protected:
    // The steps of Initialize with the scheme's RBA start and table block.
    void InitializeLayout(uint32_t rba_start, uint32_t table_block, const char* name);

private:
    bool MapBlocks();
    // The lowest good block from the table block up and the highest good block below the RBA.
    void FindTableBlocks(int dut, uint32_t& t1, uint32_t& t2) const;
    void BMPBufferGenerate();
    void SetSpareAreaValues(uint8_t* page) const;
};
