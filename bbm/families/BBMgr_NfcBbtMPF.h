// BBMgr_NfcBbtMPF: the partitioned controller table schemes of the i.MX NAND
// controllers. Up to 16 "QMP Partition N" partitions with bad blocks skipped
// inside each, and one or two Linux-style bad-block tables (LinuxBbtPage.h)
// at the top of the device, placed on good blocks per socket, pre-programmed,
// and read back at power-up so that devices programmed before keep the bad
// blocks their tables name:
//
//   | partition 0 | partition 1 | ... | last partition ...  [mirror] [main] |
//                                        "1tbB" m_dev_blocks-2   "Bbt0" -1
//   table read-back: page 0 of the device's last four blocks
//
// The members differ only in the constant record below: which partitions are
// skipped, where the table blocks go, which blocks are programmed, how much is
// logged and how the table page is built (map-first with the controller
// Hamming code, or interleaved with Reed-Solomon or 24-bit Hamming sectors).
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/formats/LinuxBbtPage.h"
#include "bbm/SchemePages.h"

struct NfcBbtFamily {
    // How "Debug Messages in Eventlog" is taken.
    enum DebugSetting : uint8_t {
        DEBUG_EACH_USE,  // read at each use; a missing setting keeps the last value (0 at first)
        DEBUG_ONCE,      // read in Initialize, default 1
        DEBUG_NEVER,     // not read: 0
    };
    // Which blocks the program list keeps.
    enum ProgramRule : uint8_t {
        PROGRAM_DATA,            // every used partition's data blocks
        PROGRAM_DATA_AND_TOP,    // the same plus the two table blocks
        PROGRAM_LAST_FROM_END,   // the last partition's data counted down from its end (by the switch)
        PROGRAM_LAST_TOP_FOUR,   // the last partition's four top blocks
    };
    // Which partitions are skip-mapped.
    enum SkipRule : uint8_t { SKIP_ALL_BUT_LAST, SKIP_ALL, SKIP_BY_SWITCH };
    // Where the table blocks go on each socket.
    enum Placement : uint8_t {
        PLACE_TOP_OF_LAST,  // the last partition's top good blocks
        PLACE_TOP_FOUR,     // four logical blocks onto the top good blocks, at most four down
        PLACE_TOP_TWO,      // the first two good blocks of the last four
    };
    enum Layout : uint8_t { MAP_FIRST, INTERLEAVED };
    enum SectorCode : uint8_t { CODE_HAMMING_3BYTE, CODE_RS_IMX35, CODE_RS_IMX25, CODE_HAMMING_V1 };
    // What a table that marks its own block bad does at read-back.
    enum OwnMarkRule : uint8_t {
        OWN_BY_LEVEL,   // level 1 disables erase and program of the table block, 2 and above enable
        OWN_ENABLE_IF_DEBUG,  // any level but 0 enables them
        OWN_ENABLE_READ_BLOCK,  // always enables the block the page was read from
    };

    // A member sets the fields it needs by name (see the scheme files); the
    // rest keep these defaults.
    const char* startup_format = nullptr;  // NULL: no start-up line
    DebugSetting debug = DEBUG_EACH_USE;
    bool bbt_switch = false;               // "BBT Enabled" chooses the generated table
    bool checks_unused = false;            // the end and order checks look at unused partitions too
    const char* length_error = nullptr;    // size below length; NULL: not checked
    bool needs_table_room = false;         // the last partition must end below the last five blocks
    ProgramRule program = PROGRAM_DATA;
    SkipRule skip = SKIP_ALL_BUT_LAST;
    Placement placement = PLACE_TOP_OF_LAST;
    uint32_t table_blocks = 2;
    uint32_t preprog_blocks = 0;
    const char* preprog_format = nullptr;
    bool short_texts = false;              // "part" for "partition" in the mapping lines
    bool logs_mapping_always = false;      // otherwise only when the debug level is not 0
    bool logs_mapped_blocks = false;       // the "Blocks mapped" lines after the partition table
    bool marks_unmoved_not_used = false;   // "--> Not used" for a bad block mapped to itself
    bool accepts_mirror = false;           // a "1tbB" table counts on a socket without one
    OwnMarkRule own_mark = OWN_BY_LEVEL;
    Layout layout = MAP_FIRST;
    SectorCode code = CODE_HAMMING_3BYTE;
    linuxbbt::MapPlacement map_placement = linuxbbt::MapPlacement::Contiguous;
    const char* search_prefix = nullptr;   // the read-back lines' prefix
    bool details_to_event_log = false;     // detail lines to the event log; otherwise to the debug output
    bool own_template = false;             // the reduced template built from "Bad Block Marker Offset" alone
};

class BBMgr_NfcBbtMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t PARTITIONS = 16;
    static constexpr uint32_t TEMPLATE_ENTRIES = 64;
    static constexpr uint32_t READ_BACK_PAGES = 4;  // page 0 of the last four blocks

    BBMgr_NfcBbtMPF(const NfcBbtFamily& family, uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                    uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api,
                    uint8_t data_width, uint32_t die_start, uint32_t die_img_start, uint32_t die_end,
                    uint32_t die_img_end, uint32_t whole_max_size, uint32_t bb_mark_offset,
                    const MultiPartitionRecord& record);
    ~BBMgr_NfcBbtMPF() override;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    uint32_t GetNumBlocksPreProg() override { return m_family.preprog_blocks; }
    int32_t GetPreProgBlock(uint32_t index, uint32_t* blocks) override;
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_TableGetNumPages() override { return READ_BACK_PAGES; }
    bool BB_GetBadBlockInfo(uint8_t* info) override;

    // The table page of DUT `dut` for table block `block` (m_dev_blocks - 1:
    // main, - 2: mirror), built in its page buffer from its bad-block list;
    // `image` is the image page (the map-first member that keeps it).
    void BuildTablePage(int dut, uint32_t block, const uint8_t* image);

    uint32_t m_max_partitions = 0;   // highest used partition number
    uint32_t m_bbt_enabled = 0;      // "BBT Enabled"; missing: 0, the scheme writes its tables
    uint32_t m_debug = 0;            // "Debug Messages in Eventlog"
    int32_t m_found_index = -1;      // page index of the last table found on any socket
    uint32_t m_found_block[MAX_SOCKET_NUM] = {};  // physical block of the socket's last table, 0: none
    uint8_t* m_bad_info = nullptr;   // m_dev_blocks bytes: bit i = bad on DUT i, from the tables
    SchemePages m_pages;             // per socket: read-back conversion and table building

private:
    bool IsLastUsed(uint32_t n) const { return n + 1 == m_max_partitions; }
    bool SkipsPartition(uint32_t n) const;
    bool TableBlocksGenerated() const;
    void RefreshDebugLevel();
    void ReadLayoutSettings();
    void CheckLayout();
    void EditProgramList();
    void BuildTemplate();
    void CheckTableFits() const;
    void CheckTablesOnTop() const;
    uint32_t SectorsWithCodes() const;
    // Mapping of one socket; true when the host answers that no socket is left.
    bool MapSocket(int dut);
    bool PlaceTopOfLast(int dut);
    bool PlaceTopFour(int dut);
    bool PlaceTopTwo(int dut);
    bool FailTooManyBad(int dut, uint32_t n);
    void LogMapping();
    uint32_t TopGoodAtOrBelow(int dut, uint32_t block, uint32_t floor) const;
    void WriteMapFirstTable(uint8_t* page, const BadBlkTable* list, uint32_t count, linuxbbt::Table table);
    void WriteInterleavedTable(int dut, uint8_t* page, uint32_t block, const BadBlkTable* list, uint32_t count,
                               linuxbbt::Table table);
    void CheckSignatureSectorCode(const uint8_t* page);
    void StoreSectorCodes(uint8_t* page);
    uint32_t SignatureOffset() const;
    void DecodeTable(int dut, int index, const uint8_t* page);
    void OwnBlockMarked(int dut, int index, uint32_t map_byte);

    const NfcBbtFamily& m_family;
};

// The construct function of a member: its record, placed in the aligned pool.
template <const NfcBbtFamily& Family>
class BBMgr_NfcBbtMember : public BBMgr_NfcBbtMPF {
public:
    BBMgr_NfcBbtMember(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                       uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                       uint32_t whole_max_size, uint32_t bb_mark_offset, const MultiPartitionRecord& record)
        : BBMgr_NfcBbtMPF(Family, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                          data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset,
                          record) {}
};
