// "Skip_iMX51_2Kpage" (ID 197): for 2 KB-page devices behind an i.MX51 NAND
// controller. Up to 16 partitions given in bytes ("SMP Partition N Start/End/
// Length", "SMP Partition Number") are programmed and the rest of the device
// is left out; the image is skip-mapped from block 0. Each socket's two-bit
// bad-block table lies in page 0 of the last two logical blocks, which map to
// the socket's two top good blocks:
//
//   bytes 0-511    map (2 bits per block, 11 good, 00 bad: at most 2048 blocks)
//   bytes 512-519  "1tbB" (mirror, block m_dev_blocks - 2) or "Bbt0" (main), 01 FF FF FF
//   bytes 520-527  the controller's 4-bit BCH parity of bytes 0-519
//   bytes 528-     0xFF
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/BlockMaps.h"
#include "bbm/formats/LinuxBbtPage.h"
#include "bbm/SchemePages.h"
#include "ecc/Imx51Bch.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
public:
    static constexpr uint32_t MAX_PARTITIONS = 16;
    static constexpr uint32_t MAIN_BYTES = 2048;
    static constexpr uint32_t MAP_BYTES = 512;
    static constexpr uint32_t RECORD_AT = 512;
    static constexpr uint32_t RECORD_BYTES = 8;
    static constexpr uint32_t PARITY_AT = RECORD_AT + RECORD_BYTES;  // 520

    BBMgr_Skip_iMX51_2Kpage(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                            uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                            uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                            uint32_t whole_max_size, uint32_t bb_mark_offset)
        : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                     die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
        m_flashapi_p->SFValueGet("Bad Block Marker Offset", &m_bb_mark_offset);
    }

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        m_maps.TranslateChecked(logical, phys);
    }
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_iMX51_2Kpage() override;

    uint32_t m_block_bytes = m_pages_per_blk * m_mainarea_sz_bytes;  // bytes of main area per block
    uint32_t m_num_parts = 0;
    uint32_t m_part_start[MAX_PARTITIONS] = {};
    uint32_t m_part_end[MAX_PARTITIONS] = {};
    uint32_t m_part_length[MAX_PARTITIONS] = {};
    uint32_t m_part_size[MAX_PARTITIONS] = {};

private:
    // Table page of DUT i: its mirror, then its main table.
    uint8_t* TablePage(int dut, linuxbbt::Table table) const {
        return m_bbt_pages[dut] + (table == linuxbbt::Table::Main ? m_page_sz_bytes : 0);
    }
    void ReadPartitions();
    void EditProgramList();
    void WriteTables(int dut);
    void MapTopGoodBlocks(int dut);

    BlockMaps m_maps{*this};
    SchemePages m_bbt_pages;  // per socket: mirror page, then main page
    SchemePages m_page_buf;   // per socket: one page (kept for the target's layout)
};

namespace {

void StoreTableParity(uint8_t* page) {
    ecc::ECC_Skip_iMX51_8BYTE(page, page + BBMgr_Skip_iMX51_2Kpage::PARITY_AT);
}

}  // namespace

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    m_page_buf.Release(m_flashapi_p);
    m_bbt_pages.Release(m_flashapi_p);
    m_maps.Release();
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
    SFValueGetPrivate("SMP Partition Number", &m_num_parts, __LINE__, __FILE_NAME__);
    m_num_parts = std::min(m_num_parts, MAX_PARTITIONS);
    for (uint32_t k = 0; k < m_num_parts; ++k) {
        char name[48];
        uint32_t start = 0, end = 0, length = 0;
        std::snprintf(name, sizeof name, "SMP Partition %u Start", k + 1);
        SFValueGetPrivate(name, &start, __LINE__, __FILE_NAME__);
        std::snprintf(name, sizeof name, "SMP Partition %u End", k + 1);
        SFValueGetPrivate(name, &end, __LINE__, __FILE_NAME__);
        std::snprintf(name, sizeof name, "SMP Partition %u Length", k + 1);
        SFValueGetPrivate(name, &length, __LINE__, __FILE_NAME__);
        // Byte addresses to blocks: the end rounded to the block that holds
        // its last byte, the length up to whole blocks.
        m_part_start[k] = start / m_block_bytes;
        // An end below the partition's first block (below one block, the end
        // block would wrap to all ones) leaves it no block at all.
        if ((uint64_t{end} + 1) / m_block_bytes <= m_part_start[k])
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                  "\"SMP Partition %u End\" (0x%X) lies below the first block of \"SMP Partition %u Start\" (0x%X)",
                  k + 1, end, k + 1, start);
        m_part_end[k] = static_cast<uint32_t>((uint64_t{end} + 1) / m_block_bytes) - 1;
        m_part_length[k] = static_cast<uint32_t>((uint64_t{length} + m_block_bytes - 1) / m_block_bytes);
        m_part_size[k] = m_part_end[k] - m_part_start[k] + 1;
        if (m_part_end[k] != 0xFFFFFFFF && m_part_end[k] >= m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition End Address exceeds device size.");
    }
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions();
    if (m_mainarea_sz_bytes != MAIN_BYTES) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.");
    }
    // The map's 512 bytes hold 2048 blocks; a larger device would run into the
    // record and the parity.
    if (linuxbbt::MapBytes(m_dev_blocks) > MAP_BYTES || m_dev_blocks < 3)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "The bad block table holds at most 2048 blocks; the device has %u", m_dev_blocks);
    m_maps.Allocate();
    EditProgramList();
    m_bbt_pages.Allocate(m_flashapi_p, MAX_SOCKET_NUM, 2 * m_page_sz_bytes, 0xFF);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_bbt_pages.Fill(i, 0xFF);
        for (linuxbbt::Table table : {linuxbbt::Table::Mirror, linuxbbt::Table::Main}) {
            uint8_t* page = TablePage(i, table);
            linuxbbt::WriteRecord(page + RECORD_AT, table, RECORD_BYTES);
            StoreTableParity(page);
        }
    }
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, "No Enough memory allocated\n");
}

void BBMgr_Skip_iMX51_2Kpage::EditProgramList() {
    auto set = [this](uint32_t block, int on) {
        if (block < m_dev_blocks) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, block, on);
    };
    uint32_t last_end = 0;
    for (uint32_t k = 0; k < m_num_parts; ++k) {
        for (uint32_t b = m_part_start[k]; b < m_part_start[k] + m_part_length[k] && b < m_dev_blocks; ++b) set(b, 1);
        for (uint32_t b = m_part_start[k] + m_part_length[k]; b <= m_part_end[k] && b < m_dev_blocks; ++b) set(b, 0);
        last_end = m_part_end[k];
    }
    for (uint32_t b = m_num_parts > 0 ? last_end + 1 : 0; b < m_dev_blocks - 2; ++b) set(b, 0);
    set(m_dev_blocks - 2, 1);
    set(m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_Skip_iMX51_2Kpage::WriteTables(int dut) {
    for (linuxbbt::Table table : {linuxbbt::Table::Mirror, linuxbbt::Table::Main}) {
        uint8_t* page = TablePage(dut, table);
        std::memset(page, 0xFF, MAP_BYTES);
        linuxbbt::WriteMap(page, linuxbbt::MapPlacement::Contiguous, m_bad_blk_table[dut], m_bad_blk_listed[dut],
                           m_dev_blocks);
        StoreTableParity(page);
    }
}

// The table blocks on the socket's two top good blocks, as the 4 KB-page
// sibling places its top blocks.
void BBMgr_Skip_iMX51_2Kpage::MapTopGoodBlocks(int dut) {
    uint32_t candidate = m_dev_blocks - 1;
    for (uint32_t logical = m_dev_blocks - 1; logical >= m_dev_blocks - 2; --logical) {
        while (candidate > 0 && m_maps.IsBad(dut, candidate)) --candidate;
        if (m_maps.IsBad(dut, candidate)) return;  // no good block left: the entry stays unmapped
        m_maps.Set(dut, logical, candidate--);
    }
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_maps.Clear(i);
        // A socket the base rules failed for too many bad blocks keeps the
        // blocks its walk cannot place unmapped.
        for (uint32_t L = 0; L + m_blk_bad_max < m_dev_blocks; ++L) {
            const uint32_t phys = SkipListedBadBlocks(i, L, 0);
            if (phys < m_dev_blocks) m_maps.Set(i, L, phys);
        }
        MapTopGoodBlocks(i);
        WriteTables(i);
    }
    return false;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                          uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || block < m_dev_blocks - 2) return;
    const linuxbbt::Table table = block == m_dev_blocks - 1 ? linuxbbt::Table::Main : linuxbbt::Table::Mirror;
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = TablePage(i, table);
}

BB_REGISTER_SCHEME("Skip_iMX51_2Kpage", 197, ConstructIn<BBMgr_Skip_iMX51_2Kpage>);
