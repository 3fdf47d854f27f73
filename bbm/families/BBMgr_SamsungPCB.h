// Samsung-style replacement tables with partition-control pages: the base of
// the GBBM 2.2, GBBM2 and XSR schemes.
//
//   0 .. UBA-1   UBA .. U-1     U .. R-1         R .. last block
//   (below UBA)  locked area    unlocked area    RBA: PCBs at its bottom (and top),
//                                                replacements between them
//   locked bad blocks take the next good block from the top of the RBA down,
//   unlocked bad blocks the next one from the bottom of the RBA up.
//
// Every socket gets its own partition-control pages, built per page kind in
// a page buffer (main + spare), all multi-byte values low byte first:
//   header   "ULOCKPCH" / "LOCKPCHD", 01 00, block (16 bits), 8 x 00
//   partition "XSRPARTI", version (32 bits), n, n x {ID, Attribute, Start, Length}
//   map      FE FC 01 00, then per entry: bad block (16), replacement - R (16)
// On 2048-byte main areas a device page is assembled from four sectors
// S0..S3 and four 16-byte spare chunks C0..C3 (chunk j belongs to sector j).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_SamsungPCB : public BadBlockMgr {
public:
    enum PageKind : uint8_t {
        KIND_UNLOCKED_HEADER = 0,
        KIND_PARTITION = 1,
        KIND_LOCKED_HEADER = 2,
        KIND_UNLOCKED_MAP = 3,
        KIND_LOCKED_MAP = 4,
        KIND_SECOND_HEADER = 5,  // GBBM 2.2: a second unlocked header; XSR: the shared empty map
        KIND_EQAF = 6,
        PAGE_KINDS = 7,
    };
    // The spare of a partition-control page on a 16-bit device with 512-word pages.
    enum class Small16Spare : uint8_t {
        MARKERS_5_21,  // 0xFE at bytes 5 and 21, no code
        BLANK,         // every byte 0xFF
        SMALL_PAGE,    // the 8-bit small-page spare with address and code
    };
    // What a family fixes; checked against the device at Initialize.
    struct Layout {
        uint32_t pcb_blocks;        // partition-control blocks per socket: 6 or 3
        uint32_t bottom_pcbs;       // of them taken from the RBA start upwards; the rest from the top down
        uint32_t kinds_built;       // page kinds 0 .. kinds_built - 1 are built
        uint32_t map_limit;         // listed bad blocks a socket's maps take at most
        uint32_t map_sectors;       // map sectors per map page (each 127 entries)
        bool partition_built;       // kind 1 holds the partition sector
        bool locked_names_second;   // the locked header names the second LPCB (else the first)
        Small16Spare small16;
        bool large_page_2048_x8;    // an 8-bit device with 2048-byte pages is served
        bool x16_small_doubles;     // x16 512-word pages carry the sector twice (else the buffer as built)
    };
    // One partition record of the partition sector.
    struct PartitionRecord {
        uint32_t ID, Attribute, Start, Length;
    };
    static constexpr uint32_t MAX_PARTITIONS = 31;
    static constexpr uint32_t SECTOR_BYTES = 512;
    static constexpr uint32_t CHUNK_BYTES = 16;
    static constexpr uint32_t MAP_ENTRIES_PER_SECTOR = 127;
    static constexpr uint32_t NONE = UINT32_MAX;

    BBMgr_SamsungPCB(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                     uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                     uint32_t whole_max_size, uint32_t bb_mark_offset);
    ~BBMgr_SamsungPCB() override;

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_usDataBlkAmount + Params().pcb_blocks; }
    uint32_t NumBlocksReadGet() override { return m_usDataBlkAmount; }
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}

    // Builds every page buffer of every socket: 0 done, 1 the host asked to
    // stop after a socket failure, or CalculateReplacementBlks' result.
    virtual int PCBBufferGenerate();
    // Partition-control blocks and replacement blocks of every socket.
    virtual int CalculateReplacementBlks();

    // The spare writers of the partition-control pages.
    void SetSpareAreaValues(uint8_t* page, uint8_t* spare, uint8_t kind);
    virtual void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind);

    // Physical partition-control block d of DUT `dut` (d < pcb_blocks).
    uint32_t PcbBlock(uint32_t d, int dut) const { return m_pcb_blk[d][dut]; }
    uint32_t FirstUPCB(int dut) const { return m_pcb_blk[Params().bottom_pcbs - 2][dut]; }
    uint32_t SecondUPCB(int dut) const { return m_pcb_blk[Params().bottom_pcbs - 1][dut]; }
    uint32_t FirstLPCB(int dut) const { return m_pcb_blk[Params().bottom_pcbs][dut]; }
    uint32_t SecondLPCB(int dut) const { return m_pcb_blk[Params().bottom_pcbs + 1][dut]; }
    // Socket `dut`'s page buffer of a page kind.
    uint8_t* KindPage(uint32_t kind, int dut) const { return m_kind_page[kind][dut]; }
    uint32_t PageBytes() const { return m_page_sz_bytes; }

    uint8_t m_bus_width;
    uint32_t m_usRBAStartNo = 0;
    uint32_t m_usRBABlkAmount = 0;
    uint32_t m_usUBAStartNo = 0;
    uint32_t m_usDataBlkAmount = 0;
    uint32_t m_UnlockedAreaStartBlk = 13;
    uint32_t m_partition_num = 0;  // records in the partition sector
    PartitionRecord* m_partitions = nullptr;
    // The partition settings as read: row N - 1 from "Partition N ID", "... Attribute", "... Start", "... Length".
    PartitionRecord m_part_rows[MAX_PARTITIONS] = {};

protected:
    // Which pool a listed bad block is replaced from.
    enum class Pool { DOWN, UP, ITSELF, UNCHANGED };
    // What a sector or chunk of an assembled page comes from.
    struct Part {
        const uint8_t* bytes = nullptr;  // nullptr: keeps what the page held
        bool coded = false;              // a generated sector whose chunk takes a page code
    };
    struct Assembly {
        const uint8_t* base = nullptr;  // whole page copied first (nullptr: the blank page)
        Part sector[4] = {};
        Part chunk[4] = {};
    };

    virtual const Layout& Params() const = 0;
    // Settings of the family: partitions, areas, page buffers, checks and lists.
    // Steps the schemes share; each scheme's Initialize strings them together.
    void ReadLayoutSettings();          // RBA, UBA, with their event-log lines
    void AllocatePages(uint8_t* kinds); // kind buffers at `kinds` (nullptr: own allocation)
    void CheckLayout(bool uba_checks);  // the layout checks, error 553
    void CheckPageSize() const;         // an unsupported page size, error 552, before anything is programmed
    void EnableBlocks(uint32_t first, uint32_t end, bool erase_too);
    // Bytes the 28 page-kind slots take.
    uint32_t KindSlotBytes() const { return 4 * PAGE_KINDS * m_page_sz_bytes; }

    // Pool rule of a bad block (default: below U down, below R up, else itself).
    virtual Pool PoolOf(uint32_t bad) const;
    // Builds page kind `kind` of socket `dut` into its buffer (main area only).
    virtual void BuildKind(uint32_t kind, int dut, uint8_t* page);
    // Writes the small-page spare on 16-bit 512-word pages.
    void SetSpare16Small(uint8_t* page, uint8_t* spare, uint8_t kind);
    // Partition records for this generation (the GBBM 2.2 family fills them).
    virtual void FillPartitionRecords() {}
    // Reads the four settings of partition N into row N - 1, as required settings.
    void ReadPartitionRow(uint32_t n, bool debug_line);
    // Reads partitions 1, 2, .. up to the first one with a missing setting: the
    // host's error for that setting is caught and ends the list, and the job
    // goes on. Returns the complete partitions (31 when none is missing).
    uint32_t InitializePartInfo(bool debug_lines = false);
    // The QAF tools' record count: one more than the complete rows whose Start
    // is not 0, never more than the rows there are.
    uint32_t QafRecordCount(uint32_t complete_rows) const;
    // Reads "Unlocked area: Start block" and the RBA size, and starts the base
    // with the RBA's blocks beyond the `pcb_blocks` control blocks as the
    // bad-block allowance (553 when the RBA cannot hold the control blocks).
    void InitializeWithRbaAllowance(uint32_t pcb_blocks);
    // Records 0 .. m_partition_num - 1 from the rows; with "Partition Table
    // Format start size" non-zero, Start and Length are bytes, made blocks.
    void FillRecordsInBlocks();
    // The page kinds of the six-block layout on 512-word pages.
    static uint32_t SixBlockSmallPageKind(uint32_t d, uint32_t page, bool x16);
    // A map kind's entry filter: bad block b belongs to the unlocked or the locked map.
    bool InUnlockedMap(uint32_t b) const { return b >= m_UnlockedAreaStartBlk && b < m_usRBAStartNo; }
    virtual bool InLockedMap(uint32_t b) const { return b < m_UnlockedAreaStartBlk; }
    // First bytes of a map sector of kind 3 or 4.
    virtual void MapHeader(uint32_t kind, uint8_t* sector) const;

    // Page kind of a page of PCB d on small (512-word) pages; NONE = blank,
    // IMAGE = the image's page.
    static constexpr uint32_t IMAGE = NONE - 1;
    virtual uint32_t SmallPageKind(uint32_t d, uint32_t page, bool x16) const = 0;
    // The parts of a page of PCB d on 2048-byte main areas; false: blank.
    virtual bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo& window) = 0;
    // Runs after a large page is assembled into `out` (page codes of the chunks).
    virtual void FinishLargePage(uint32_t d, uint32_t page, int dut, uint8_t* out, const Assembly& a);
    // Before PageDataGet serves a page (YELK regenerates at block 0, page 0).
    virtual void BeforePageData(uint32_t, uint32_t) {}

    // Sector n of kind k's page buffer of socket dut, and its chunk (the first 16 spare bytes).
    const uint8_t* KindSector(uint32_t kind, int dut, uint32_t n = 0) const { return KindPage(kind, dut) + SECTOR_BYTES * n; }
    const uint8_t* KindChunk(uint32_t kind, int dut) const { return KindPage(kind, dut) + m_mainarea_sz_bytes; }
    const uint8_t* BlankChunk() const { return m_blank + m_mainarea_sz_bytes; }
    uint8_t* Blank() const { return m_blank; }
    // The image's page of a logical block, fetched from the host when it lies
    // outside the window (into a buffer of the scheme); 40 when not delivered.
    const uint8_t* ImagePageAnywhere(uint32_t block, uint32_t page, ImagePageInfo& window);

    static void WriteHeader(uint8_t* sector, const char* signature, uint32_t block);
    // The partition sector with m_partition_num records.
    void WritePartitionSector(uint8_t* sector, const char* signature, uint32_t version) const;
    // Map sectors that lie in the main area.
    uint32_t MapSectors() const;

    uint32_t m_pcb_blk[6][MAX_SOCKET_NUM] = {};

private:
    void BuildMap(uint32_t kind, int dut, uint8_t* page) const;
    void WriteSpare(uint32_t kind, uint8_t* page);
    // Table entries the maps look at: GBBM2's one map sector looks at the first 127.
    uint32_t ScannedEntries(int dut) const;
    bool InMap(uint32_t kind, uint32_t b) const;
    // The socket's listed count is within the family's limit and each of its
    // maps fits the sectors of the main area.
    bool MapsFit(int dut) const;
    uint32_t SmallPageAddress(uint8_t kind) const;

    uint8_t* m_kind_page[PAGE_KINDS][MAX_SOCKET_NUM] = {};
    uint8_t* m_own_kinds = nullptr;  // kind buffers when not in the host work space
    uint8_t* m_blank = nullptr;
    uint8_t* m_output[MAX_SOCKET_NUM] = {};
    uint8_t* m_fetched = nullptr;    // an image page from outside the window
};
