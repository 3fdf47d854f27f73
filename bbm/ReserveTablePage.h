// The replacement table page of the reserved-area schemes (RBAQGN14,
// RBAQGN25/22, TESSARK): one record describes a scheme's table (signature,
// header fields, field width, byte order, what lies behind the entries and
// where the table's bytes sit in the page), and the same record serves the
// writer and the reader, so the two cannot drift apart.
//
// The table is the signature, the header fields, then one entry {bad block,
// replacement} for every listed bad block below the scheme's bound, in list
// order, then the fill byte up to the end of the table's bytes. A page may
// hold the table in its main area, or run it on through the 512 data bytes
// of 528-byte chunks (main and spare interleaved), the 16 bytes behind each
// chunk's data being spare bytes. The scheme adds its own parity.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"

enum class TablePlacement : uint8_t {
    kMainArea,   // bytes 0 .. main bytes - 1; the spare area 0xFF
    kChunkData,  // the data parts of 528-byte chunks; each chunk's 16 spare bytes 0xFF
};

struct ReserveTableFormat {
    static constexpr uint32_t kMaxHeaderFields = 2;

    uint8_t signature[4];     // the first bytes of the table, in flash order
    uint8_t signature_bytes;  // 2 or 4
    uint8_t header_fields;    // fields behind the signature, at most kMaxHeaderFields
    uint8_t field_bytes;      // 2 or 4: each header field and each half of an entry
    bool big_endian;          // byte order of the fields
    uint8_t fill;             // the bytes behind the last entry (and under a chunk's data)
    TablePlacement placement;
};

class ReserveTablePage {
public:
    static constexpr uint32_t kChunkBytes = 528;
    static constexpr uint32_t kChunkDataBytes = 512;

    // The format, the page it lives in (main bytes, main plus spare bytes) and
    // the entry bound: the table lists the bad blocks below `entry_below`.
    void Configure(const ReserveTableFormat& format, uint32_t main_bytes, uint32_t page_bytes, uint32_t entry_below);
    const ReserveTableFormat& Format() const { return m_format; }

    uint32_t HeaderBytes() const {
        return m_format.signature_bytes + uint32_t{m_format.header_fields} * m_format.field_bytes;
    }
    uint32_t EntryBytes() const { return 2u * m_format.field_bytes; }
    // 528-byte chunks that cover the main area.
    uint32_t Chunks() const { return (m_main_bytes + kChunkDataBytes - 1) / kChunkDataBytes; }
    // Bytes the table may use: the main area, or the data parts of the chunks.
    uint32_t TableBytes() const;
    bool Fits(uint64_t entries) const { return HeaderBytes() + uint64_t{EntryBytes()} * entries <= TableBytes(); }

    // A page without a table: the fill byte over the table's bytes (over the
    // whole page for chunks), 0xFF over the spare bytes.
    void Blank(uint8_t* page) const;
    // A blank page with the table: `header` (header_fields values) and the
    // entries of `list` whose bad block is below the bound; entries that do not
    // fit are left out.
    void Write(uint8_t* page, const uint32_t* header, const BadBlockMgr::BadBlkTable* list, uint32_t listed) const;
    // The table of `page`: false when the signature does not hold. The
    // entries run to the first one made of fill bytes or to the end of the
    // table's bytes; at most `max` are kept, `*count` of them.
    bool Read(const uint8_t* page, uint32_t* header, BadBlockMgr::BadBlkTable* entries, uint32_t max,
              uint32_t* count) const;

    // The table page of every DUT (`fill` until written), from the host heap.
    void AllocatePages(FlashProgAPI* host, uint8_t fill) { m_pages.Allocate(host, MAX_SOCKET_NUM, m_page_bytes, fill); }
    void ReleasePages(FlashProgAPI* host) { m_pages.Release(host); }
    uint8_t* Page(int dut) const { return m_pages[dut]; }
    // A table block's page: page 0 is each DUT's table page; every other page
    // is `filler` for all sockets, or stays as handed out when there is none.
    void HandOut(uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM], uint8_t* filler) const;

private:
    // The page byte of table byte `at`.
    uint32_t PageByte(uint32_t at) const;
    void StoreField(uint8_t* page, uint32_t at, uint32_t value) const;
    uint32_t LoadField(const uint8_t* page, uint32_t at) const;
    bool IsFill(const uint8_t* page, uint32_t at, uint32_t bytes) const;

    ReserveTableFormat m_format = {};
    uint32_t m_main_bytes = 0;
    uint32_t m_page_bytes = 0;
    uint32_t m_entry_below = 0;
    SchemePages m_pages;
};

// The block map of a reserved-area scheme: logical blocks 0 .. count - 1 on
// physical blocks first .. first + count - 1, and every listed bad block
// from `first` to below `below` on its replacement in list order.
void MapOverReplacements(uint32_t* map, uint32_t count, uint32_t first, const BadBlockMgr::BadBlkTable* list,
                         uint32_t listed, uint32_t below);

// A reserved-area scheme whose table or image needs block 0 fails DUT
// `dut` alone when block 0 is listed bad on it; true when no socket is left.
bool FailSocketOnBadBlockZero(BadBlockMgr& scheme, int dut);

// The event-log lines with which each reserved-area scheme states its layout.
void LogReserveArea(FlashProgAPI* host, uint32_t dev_blocks, uint32_t reserve_blocks, uint32_t user_start);
