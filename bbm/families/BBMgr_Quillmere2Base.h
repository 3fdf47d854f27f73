// The Quillmere2 layouts: a whole-device image for one end product whose
// device is cut into fixed regions. Two schemes share the design and differ
// only in their region map (a Quillmere2Map record):
//
//   0            management page (page 0; every socket its own)
//   1 .. 64      skip inside the area
//   65 ..        runs found whole and good (pairs, a triple or quads); block 65
//                holds the second management page; the runs may move up to G - 1
//   G            one block (192 / 128); image blocks between the runs and G
//                must be empty, their blocks are the runs' room
//   areas        skip inside each (193-448, 449-512 / 129-384, 385-448)
//   open .. B0-1 skip from 513 / 449
//   group g      B = B0 + 398 g: pair A, pair B, 64 blocks from pair B + 2,
//                330 blocks from B + 68
//   tail         the last 330 blocks (ID 51 only)
//
// The management page records where every region and run begins on that
// socket and the socket's bad blocks, as flash addresses (block x pages x
// main bytes, 32 bits high byte first), each half with a tools_calculate_ecc
// code. Image blocks holding flash-address tables are rewritten per socket:
// every address that moved gets the block where its target landed and a fresh
// 3-byte code at the same offset of the table's code block.
//
// A logical block that its area cannot hold beside the socket's bad blocks has
// no room there: an empty image block is left out on that socket, one that
// holds data fails the socket (never two image blocks on one physical block).
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"

struct Quillmere2Map {
    // A run of blocks found whole and good; `entries` management-page indexes:
    // 1 its start, 2 its start and end (start + size), 3 start, end, end.
    struct Run {
        uint8_t size;
        uint8_t entries;
    };
    // Logical blocks first .. last on the good blocks first .. last.
    struct Area {
        uint32_t first, last;
    };
    // A management-page index after the runs' indexes.
    enum EntryKind : uint8_t { kBlock, kFirstGood, kFromEnd };
    struct Entry {
        EntryKind kind;
        uint32_t block;  // kFromEnd: blocks below the device's end
    };
    // An address table of the fixed area: its image block, the block of its
    // codes, the run whose third block all its addresses point into.
    struct Table {
        uint32_t table, code;
        uint8_t run;
    };
    static constexpr uint32_t kMaxRuns = 10;
    static constexpr uint32_t kMaxTables = 2;

    const char* dtor_line;
    Run runs[kMaxRuns];
    uint32_t run_count;
    uint32_t gap_block;       // G
    Area areas[3];            // 1-64 and the two areas after G
    uint32_t open_first;      // the area from here to the first group
    uint32_t groups;          // language groups; 0: the scheme's setting
    uint32_t tail_blocks;     // the tail area at the device's end
    Entry entries[7];
    uint32_t entry_count;
    Table tables[kMaxTables];
    uint32_t table_count;
};

class BBMgr_Quillmere2Base : public BBMgr_Skip {
public:
    static constexpr uint32_t kRunsFrom = 65;
    static constexpr uint32_t kGroupBlocks = 398;
    static constexpr uint32_t kGroupSecondArea = 68;  // the group's 330-block area from B + 68
    static constexpr uint32_t kMaxGroups = 5;

    template <class... Values>
    explicit BBMgr_Quillmere2Base(const Quillmere2Map& map, Values... values)
        : BBMgr_Skip(values...), m_map(map), m_dwGroups(map.groups) {}

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Quillmere2Base() override;

    // Where logical block L lies on DUT `dut`; `room` false when its area
    // cannot hold it there (`block` is then a good block of the area, or 0).
    struct Place {
        uint32_t block;
        bool room;
    };
    Place PlaceOf(int dut, uint32_t logical) const;
    // The first group's base block B0.
    uint32_t GroupBase() const { return m_dev_blocks - kGroupBlocks * m_dwGroups - m_map.tail_blocks; }
    uint32_t RunBlocks() const;

    void Store_Address_Into_Managment_Block(int dut, uint32_t index, uint32_t block);
    // half 0: bytes 0-127, half 1: bytes 128-255.
    void Store_ECC_Into_Managment_Block(int dut, int half);
    uint32_t Search_Valid_Block(int dut, uint32_t from) const;
    uint32_t Assign_Dynamic_Region(int dut, uint32_t from, uint32_t size) const;

    const Quillmere2Map& m_map;
    uint32_t m_dwGroups;  // language groups of this job
    SchemePages m_MgmtPage_p;
    uint32_t m_dwRunStart[MAX_SOCKET_NUM][Quillmere2Map::kMaxRuns] = {};
    uint32_t m_dwGroupPair[MAX_SOCKET_NUM][kMaxGroups][2] = {};
    uint8_t* m_WorkSpace_p = nullptr;
    uint32_t m_dwMainBytes = 0;
    uint32_t m_dwSpareBytes = 0;
    uint32_t m_dwPageBytes = 0;

private:
    static constexpr uint32_t kMaxCopies = 2 * Quillmere2Map::kMaxTables + 6 * kMaxGroups;
    // Image block, then one copy per DUT.
    static constexpr uint32_t kSlotsPerCopy = 1 + MAX_SOCKET_NUM;

    uint32_t BlockBytes() const { return m_dwPageBytes * m_pages_per_blk; }
    uint32_t BlockMainBytes() const { return m_dwMainBytes * m_pages_per_blk; }
    uint8_t* Slot(uint32_t copy, int owner) const;  // owner -1: the image block
    int CopyOf(uint32_t logical) const;
    void CheckDeviceFits();
    void ReadImageBlocks();
    void CheckAddressTables() const;
    void CheckUnusedBlocksEmpty();
    bool ImageBlockHoldsData(uint32_t logical);
    Place InArea(int dut, uint32_t logical, uint32_t logical_first, uint32_t first, uint32_t last) const;
    void FindRuns(int dut);
    void BuildManagementPage(int dut);
    void CheckRoom(int dut);
    void RewriteTable(uint32_t table, uint32_t code, int run);
    uint8_t RoomMask(uint32_t logical);

    uint32_t m_CopyBlock[kMaxCopies] = {};
    uint32_t m_dwCopies = 0;
    uint8_t* m_ImageState_p = nullptr;  // per logical block: 0 not looked at, 1 empty, 2 holds data
    SchemePages m_ScratchPage;
    UnfitSockets m_unfit;
    uint32_t m_RoomBlock = UINT32_MAX;  // RoomMask's last block and its answer
    uint8_t m_RoomMask = 0;
};
