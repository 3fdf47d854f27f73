// The Monahans relocation-table family: the image block for block on the
// device, each bad block replaced from a pool of R reserved blocks, and a
// relocation table per socket in the last page of block 0.
//
//   0 .. P - 1          image blocks; a bad one on its replacement
//   N - R .. N - 1      the pool (N = the device end unless a setting moves it)
//   dev - R .. dev - 1  never programmed
//   block 0, last page  'N' 'R', count, (bad, replacement) pairs, 0xFF up to
//                       4 + 4R bytes; the image's bytes behind; the member's ECC
//
// Table values are 16 bits, low byte first on x8 devices and high byte first
// on x16 devices (the page buffer's device-word order), so device word 0 reads
// 0x524E, word 1 the count, then two words per entry. A bad block inside the
// pool shows 0xFFFF as its replacement. Replacements run downward from N (the
// r-th good block below N for the r-th lowest listed block) or, for a member
// that asks for it, upward from the pool start S.
//
// A replacement must be a block that no image block is written to and that
// lies on the device (P <= x < dev); a socket whose pool cannot give one is
// failed, since its image would overwrite a programmed block. A setting that
// moves the pool onto the programmed blocks or its start past the device is refused
// when the scheme is set up: a bad block there would show no replacement
// while its data went to another programmed block.
//
// Members differ in their settings and in the ECC step over the table page:
// a member class sets its record and overrides ReadMemberSettings and EccStep.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"

struct MonahansMember {
    const char* class_name;        // in the debug lines
    const char* reserved_setting;  // the setting that gives R
    bool has_fill_setting;         // "MON: Force filling FF to reserved bad block tables"
    const char* pool_setting;      // the setting that moves the pool
};

class BBMgr_MonahansTable : public BadBlockMgr {
public:
    static constexpr uint32_t SPARE_BYTES = 64;  // the only spare size the family serves
    static constexpr uint32_t FILLED_PAGES = 24;  // block 0 pages before the table page that the fill setting leaves erased
    static constexpr uint32_t SECTOR_ECC_SPARE = 40;  // first spare byte of the 6-byte sector codes

    BBMgr_MonahansTable(const MonahansMember& member, const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        BlockNumTranslate(logical, phys, 0);
    }
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // PageDataGetRead stays the base's: the read side sees the image page, not the table.
    bool BadBlocksReadNotify() override;
    ~BBMgr_MonahansTable() override;
    // `start` is not used: blocks keep their numbers unless replaced.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start);

    uint32_t TableBytes() const { return 4 + 4 * m_reserved_blks; }

    uint32_t m_reserved_blks;      // R
    uint32_t m_reserved_next_blk;  // N
    uint32_t m_reserved_start_blk = 0;  // S, for upward allocation
    bool m_update_ecc = false;
    bool m_fill_ff = false;
    bool m_reserved_downward = true;
    DutArrays<uint32_t> m_replace_blk_p;  // per DUT: replacement of each listed bad block
    SchemePages m_table_page_p;           // per DUT: the table page
    uint32_t m_replaced[MAX_SOCKET_NUM] = {};  // listed entries with a valid replacement

protected:
    // The member's settings after R; the default reads those of the "MON:" members.
    virtual void ReadMemberSettings();
    // Refuses a pool that overlaps the programmed blocks or whose allocation starts past the device.
    void CheckPool();
    // The member's ECC over DUT `dut`'s table page once the image bytes are in.
    virtual void EccStep(uint8_t* page) = 0;
    // The ECC steps the members choose from.
    // The 6-byte controller code of every sector at spare byte 40 + 6j.
    void SixByteEcc(uint8_t* page) const;
    // Spare bytes 8 + 16j .. 15 + 16j erased, the room of the device's on-chip ECC.
    void OnChipEccRoom(uint8_t* page) const;
    // The boot-ROM BCH parity of the first 2080 bytes; with `byte_view` on an
    // x16 device computed over the page with the bytes of every word exchanged.
    void BootRomEcc(uint8_t* page, bool byte_view);
    // Six sector-code bytes of sector j at spare byte 40 + 6j; on x16 devices
    // with the bytes of each pair exchanged unless `keep_order`.
    void PlaceSectorEcc(uint8_t* page, uint32_t sector, const uint8_t* ecc, bool keep_order = false) const;
    uint32_t Sectors() const { return m_mainarea_sz_bytes / 512; }

    const MonahansMember& m_member;

private:
    void ReadReserved();
    void SwitchOffTopBlocks();
    // Replacements of DUT `dut`; false when one would land on a programmed block.
    bool AllocateReplacements(int dut);
    uint32_t Downward(int dut, uint32_t rank) const;
    uint32_t Upward(int dut, uint32_t rank) const;
    uint32_t ListedIn(int dut, uint32_t low, uint32_t high) const;
    void BuildTable(int dut);
    void Store16(uint8_t* p, uint32_t value) const;
};
