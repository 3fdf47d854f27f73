// The FlashFX Pro 3.3 and Tera layouts: logical block L on block L, data-area
// bad blocks replaced from a reserve of R' = X + 2 blocks at the top, and the
// "dBBM5.00" block table in the main area of the first pages of one of the
// two header blocks (the highest good blocks U > W).
//
//   0 .. D - X - 1    data area, bad blocks replaced
//   D - X .. D - 1    reserve, not programmed (except the header block G)
//   U, W              header blocks; G (a logical block near the image end)
//                     goes to the one that carries the table
//
// Table (H = 4R' + 48 bytes, little-endian, x16: every word byte-exchanged):
//   0 "dBBM5.00", 8 serial, 12: 12, 16 pages per block, 18 log2 M, 20 R',
//   24 D - R', 28 R', 32: 1, 36 the other header block (24 bits),
//   44 CRC-32 (IEEE) of the H bytes with itself 0,
//   44 + 4k entry for block D - k (k = 1 .. R'): 0xFFFFFFFF free, b holds
//   bad block b's data, 0x10000000 + n header block n.
//
// Replacements that would fall below the reserve are refused: the socket
// fails instead of a data block getting a second user.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"

struct Dbbm5Member {
    const char* dtor_line;     // the destructor's debug line
    uint32_t share_per_1024;   // X = D * share / 1024 without "BB: max allowed"
    uint32_t header_from_end;  // G = m_img_blocks - header_from_end
    bool table_on_upper;       // the table on U (else on W)
};

class BBMgrDatalight_v33 : public BadBlockMgr {
public:
    BBMgrDatalight_v33(const Dbbm5Member& member, const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    ~BBMgrDatalight_v33() override;
    virtual bool BMPBufferGenerate();

    uint32_t HeaderBlock() const { return m_img_blocks - m_member.header_from_end; }

    uint32_t m_table_size = 0;     // H
    SchemePages m_table_buf_p;     // per DUT: H + M bytes, 0xFF beyond the table
    SchemePages m_page_buf_p;      // per DUT: a header page as handed out
    uint32_t m_ReservedAreaBlocks = 0;  // R'
    uint32_t m_serial_number = 0;
    uint32_t m_HeaderPhyBlock[MAX_SOCKET_NUM];      // W
    uint32_t m_HeaderPhyBlockNext[MAX_SOCKET_NUM];  // U

protected:
    // The member's settings once the base set-up is done.
    virtual void ReadMemberSettings() {}
    // The member's spare bytes of a table page (main area in place).
    virtual void StoreSpareTag(uint8_t* page) { (void)page; }
    // NANDCalcSwEcc of each 512-byte piece, complemented, at spare byte `from` + 3k.
    void StorePageEcc(uint8_t* page, uint32_t from) const;
    uint32_t TableBlock(int dut) const {
        return m_member.table_on_upper ? m_HeaderPhyBlockNext[dut] : m_HeaderPhyBlock[dut];
    }
    uint32_t OtherHeaderBlock(int dut) const {
        return m_member.table_on_upper ? m_HeaderPhyBlock[dut] : m_HeaderPhyBlockNext[dut];
    }

    const Dbbm5Member& m_member;

private:
    // The block from `from` down that a pass over the list no longer lowers, or
    // UINT32_MAX when a lowering pass ends below the reserve (at D - X itself
    // too unless `allow_lowest`).
    uint32_t HeaderSearch(int dut, uint32_t from, bool allow_lowest) const;
    // Replacements of DUT `dut`; false when one would leave the reserve.
    bool AssignReplacements(int dut);
    void BuildTable(int dut);
    uint32_t m_replaced[MAX_SOCKET_NUM] = {};  // listed entries with a replacement
    bool m_has_table[MAX_SOCKET_NUM] = {};
};
