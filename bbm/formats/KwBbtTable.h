// The on-flash bad-block table of the Skip_KW_BBT layouts, built per socket
// in the host work space: two copies, each a header page and a map page.
//
// Header (little-endian): 42 42 54 00 ("BBT"), 0, the copy number, 0x200,
// the socket's listed bad-block count, 00 to byte 30, 0xFF to the end of the
// main area. Map: 2 bits per block, block b in bits 2 (b mod 4) and
// 2 (b mod 4) + 1 of byte b / 4; 11 good, 00 listed bad. Spare of every page:
// bytes 2m, 2m + 1 (m = 0 to 7) the 16-bit parity code of main bytes
// 256m to 256m + 255, low byte first; the other spare bytes 0xFF.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class KwBbtTable {
public:
    static constexpr uint32_t MAIN_BYTES = 2048;
    static constexpr uint32_t COPIES = 2;
    static constexpr uint32_t PAGES_PER_COPY = 2;  // header, map
    static constexpr uint32_t PAGES_PER_SOCKET = COPIES * PAGES_PER_COPY;
    static constexpr uint32_t MAX_BLOCKS = 4 * MAIN_BYTES;  // blocks the map page can describe

    // Work-space bytes for four sockets' tables.
    static uint32_t WorkSpaceNeed(uint32_t page_bytes) { return MAX_SOCKET_NUM * PAGES_PER_SOCKET * page_bytes; }
    // The layout fits the device: a 2048-byte main area, room for the codes, a map for every block.
    static bool Fits(uint32_t main_bytes, uint32_t spare_bytes, uint32_t dev_blocks);

    // Takes the host's work space (checked to hold WorkSpaceNeed first).
    void Attach(uint8_t* work_space, uint32_t page_bytes);
    // Every socket's pages as before any table: header bytes 0 to 30 zero, everything else 0xFF.
    void Prefill() const;
    // Writes DUT `dut`'s two copies from its listed bad blocks, codes included.
    void Write(int dut, const BadBlockMgr::BadBlkTable* list, uint32_t count) const;
    // Page `page` (0 header, 1 map) of copy `copy` of DUT `dut`.
    uint8_t* Page(int dut, uint32_t copy, uint32_t page) const;
    // Logical block dev_blocks - 1 carries copy 0 and dev_blocks - 2 copy 1 in
    // its pages 0 and 1: for those pages, hands out each DUT's table page and
    // answers true; any other page is not the table's (false, nothing set).
    bool TablePageData(uint32_t dev_blocks, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                       uint8_t* data[MAX_SOCKET_NUM]) const;

private:
    uint8_t* m_space = nullptr;
    uint32_t m_page_bytes = 0;
};
