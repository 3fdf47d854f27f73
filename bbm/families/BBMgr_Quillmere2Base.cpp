#include "bbm/families/BBMgr_Quillmere2Base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ecc/ToolsCalculateEcc.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char kSignature[] = "Quillmere2";  // ten characters, no terminator on the page
constexpr uint32_t kSignatureBytes = 10;
constexpr uint32_t kMgmtBlock2 = BBMgr_Quillmere2Base::kRunsFrom;
constexpr uint32_t kHalfBytes = 128;
constexpr uint32_t kCodeAt = kHalfBytes - 4;  // code of each half in its last four bytes
constexpr uint32_t kGroupIndex = 100;
constexpr uint32_t kGroupIndexStep = 6;
constexpr uint32_t kBadIndex = 200;
constexpr uint32_t kBadListAt = 256;
constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kErasedEntry = 0xFFFFFFFFu;
constexpr uint32_t kTargetInRun = 2;  // fixed-area addresses point into a run's third block
// A group's image blocks with per-socket copies (offsets from B): address
// tables at 0, 1 and 68, their codes at 2, 3 and 69.
constexpr uint32_t kGroupCopies[] = {0, 1, 2, 3, 68, 69};
constexpr uint32_t kGroupTables[][2] = {{0, 2}, {1, 3}, {68, 69}};

enum : uint8_t { kNotLookedAt = 0, kEmpty = 1, kHoldsData = 2 };

}  // namespace

// ---------------------------------------------------------------- set-up

void BBMgr_Quillmere2Base::Initialize() {
    m_dwMainBytes = m_page_size * m_dev_word_size;
    m_dwSpareBytes = m_spare_sz_words * m_dev_word_size;
    m_dwPageBytes = m_dwMainBytes + m_dwSpareBytes;
    m_MgmtPage_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_dwPageBytes, 0xFF);
    CheckDeviceFits();

    m_dwCopies = 0;
    for (uint32_t t = 0; t < m_map.table_count; ++t) {
        m_CopyBlock[m_dwCopies++] = m_map.tables[t].table;
        m_CopyBlock[m_dwCopies++] = m_map.tables[t].code;
    }
    for (uint32_t g = 0; g < m_dwGroups; ++g)
        for (uint32_t offset : kGroupCopies) m_CopyBlock[m_dwCopies++] = GroupBase() + kGroupBlocks * g + offset;
    m_WorkSpace_p = WorkSpaceOfAtLeast(m_flashapi_p, m_dwCopies * kSlotsPerCopy * BlockBytes());

    m_ScratchPage.Allocate(m_flashapi_p, 1, m_dwPageBytes, 0xFF);
    if (m_ImageState_p == nullptr) m_ImageState_p = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    if (m_ImageState_p == nullptr) FailAllocation();
    std::memset(m_ImageState_p, kNotLookedAt, m_dev_blocks);

    ReadImageBlocks();
    CheckAddressTables();
    CheckUnusedBlocksEmpty();

    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, kMgmtBlock2, 1);
    m_flashapi_p->BlockEnableCommit();
    BadBlockMgr::Initialize();
}

// The region map, the management page and the flash addresses must fit the
// device before anything is programmed.
void BBMgr_Quillmere2Base::CheckDeviceFits() {
    const uint64_t groups_and_tail = uint64_t{kGroupBlocks} * m_dwGroups + m_map.tail_blocks;
    if (m_dev_blocks < m_map.open_first + groups_and_tail)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Quillmere2: the region map needs at least %u blocks, the device has %u",
              static_cast<unsigned>(m_map.open_first + groups_and_tail), static_cast<unsigned>(m_dev_blocks));
    if (kBadListAt + uint64_t{kEntryBytes} * m_blk_bad_max > m_dwMainBytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Quillmere2: a %u-byte management page cannot list %u bad blocks",
              static_cast<unsigned>(m_dwMainBytes), static_cast<unsigned>(m_blk_bad_max));
    if (uint64_t{m_dev_blocks} * BlockMainBytes() > 0x100000000ull)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Quillmere2: flash addresses of a %u-block device do not fit 32 bits", static_cast<unsigned>(m_dev_blocks));
}

uint8_t* BBMgr_Quillmere2Base::Slot(uint32_t copy, int owner) const {
    return m_WorkSpace_p + (size_t{copy} * kSlotsPerCopy + static_cast<size_t>(owner + 1)) * BlockBytes();
}

int BBMgr_Quillmere2Base::CopyOf(uint32_t logical) const {
    for (uint32_t j = 0; j < m_dwCopies; ++j)
        if (m_CopyBlock[j] == logical) return static_cast<int>(j);
    return -1;
}

// Image blocks beyond the image's end read erased.
void BBMgr_Quillmere2Base::ReadImageBlocks() {
    for (uint32_t j = 0; j < m_dwCopies; ++j) {
        uint8_t* slot = Slot(j, -1);
        const uint32_t got = ImageBytesGet(uint64_t{m_CopyBlock[j]} * BlockBytes(), slot, BlockBytes());
        std::memset(slot + got, 0xFF, BlockBytes() - got);
    }
}

// Every address of the image's tables must point into the device.
void BBMgr_Quillmere2Base::CheckAddressTables() const {
    auto check = [this](uint32_t table) {
        const int j = CopyOf(table);
        const uint8_t* slot = Slot(static_cast<uint32_t>(j), -1);
        for (uint32_t at = 0; at + kEntryBytes <= BlockBytes(); at += kEntryBytes) {
            const uint32_t v = LoadBE32(slot + at);
            if (v != kErasedEntry && v / BlockMainBytes() >= m_dev_blocks)
                Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                      "Quillmere2: address table in image block %u, byte %u: address 0x%08X lies beyond the device",
                      static_cast<unsigned>(table), static_cast<unsigned>(at), static_cast<unsigned>(v));
        }
    };
    for (uint32_t t = 0; t < m_map.table_count; ++t) check(m_map.tables[t].table);
    for (uint32_t g = 0; g < m_dwGroups; ++g)
        for (const auto& pair : kGroupTables) check(GroupBase() + kGroupBlocks * g + pair[0]);
}

// The blocks between the runs and G are the runs' room; the image has nothing there.
void BBMgr_Quillmere2Base::CheckUnusedBlocksEmpty() {
    const uint32_t first = kRunsFrom + RunBlocks();
    for (uint32_t L = first; L < m_map.gap_block; ++L)
        if (ImageBlockHoldsData(L))
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                  "Quillmere2: image block %u holds data, but blocks %u-%u are left to the runs",
                  static_cast<unsigned>(L), static_cast<unsigned>(first), static_cast<unsigned>(m_map.gap_block - 1));
}

bool BBMgr_Quillmere2Base::ImageBlockHoldsData(uint32_t logical) {
    if (m_ImageState_p[logical] != kNotLookedAt) return m_ImageState_p[logical] == kHoldsData;
    uint8_t state = kEmpty;
    uint8_t* page = m_ScratchPage[0];
    for (uint32_t p = 0; p < m_pages_per_blk && state == kEmpty; ++p) {
        const uint32_t got = ImageBytesGet((uint64_t{logical} * m_pages_per_blk + p) * m_dwPageBytes, page, m_dwPageBytes);
        if (std::any_of(page, page + got, [](uint8_t b) { return b != 0xFF; })) state = kHoldsData;
        if (got < m_dwPageBytes) break;  // the image ends here
    }
    m_ImageState_p[logical] = state;
    return state == kHoldsData;
}

// ---------------------------------------------------------------- the region map

uint32_t BBMgr_Quillmere2Base::RunBlocks() const {
    uint32_t n = 0;
    for (uint32_t r = 0; r < m_map.run_count; ++r) n += m_map.runs[r].size;
    return n;
}

uint32_t BBMgr_Quillmere2Base::Search_Valid_Block(int dut, uint32_t from) const {
    uint32_t b = from;
    while (b < m_dev_blocks && ListedBad(dut).Has(b)) ++b;
    return b;
}

uint32_t BBMgr_Quillmere2Base::Assign_Dynamic_Region(int dut, uint32_t from, uint32_t size) const {
    for (uint32_t b = from; uint64_t{b} + size <= m_dev_blocks; ++b) {
        uint32_t k = 0;
        while (k < size && !ListedBad(dut).Has(b + k)) ++k;
        if (k == size) return b;
    }
    return m_dev_blocks;
}

// Logical blocks from `logical_first` on the good blocks from `first`; past
// `last` there is no room, and the block is the area's highest good one.
BBMgr_Quillmere2Base::Place BBMgr_Quillmere2Base::InArea(int dut, uint32_t logical, uint32_t logical_first,
                                                         uint32_t first, uint32_t last) const {
    if (first <= last) {
        const uint32_t p = SkipListedBadBlocks(dut, first + (logical - logical_first), first);
        if (p <= last) return {p, true};
        for (uint32_t b = last + 1; b-- > first;)
            if (!ListedBad(dut).Has(b)) return {b, false};
    }
    return {0, false};
}

BBMgr_Quillmere2Base::Place BBMgr_Quillmere2Base::PlaceOf(int dut, uint32_t L) const {
    if (L == 0) return InArea(dut, 0, 0, 0, 0);
    const Quillmere2Map::Area& low = m_map.areas[0];
    if (L <= low.last) return InArea(dut, L, low.first, low.first, low.last);
    uint32_t run_first = kRunsFrom;
    for (uint32_t r = 0; r < m_map.run_count; ++r) {
        const uint32_t size = m_map.runs[r].size;
        if (L < run_first + size) {
            const uint32_t b = m_dwRunStart[dut][r] + (L - run_first);
            return b < m_dev_blocks ? Place{b, true} : Place{0, false};
        }
        run_first += size;
    }
    const uint32_t G = m_map.gap_block;
    if (L < G) {
        const Place at_g = InArea(dut, G, G, G, G);
        return {at_g.room ? at_g.block : 0, false};
    }
    if (L == G) return InArea(dut, G, G, G, G);
    for (uint32_t a = 1; a < 3; ++a) {
        const Quillmere2Map::Area& area = m_map.areas[a];
        if (L >= area.first && L <= area.last) return InArea(dut, L, area.first, area.first, area.last);
    }
    const uint32_t B0 = GroupBase();
    if (L < B0) return InArea(dut, L, m_map.open_first, m_map.open_first, B0 - 1);
    if (L < B0 + kGroupBlocks * m_dwGroups) {
        const uint32_t g = (L - B0) / kGroupBlocks;
        const uint32_t B = B0 + kGroupBlocks * g;
        const uint32_t c = L - B;
        const uint32_t pair_a = m_dwGroupPair[dut][g][0], pair_b = m_dwGroupPair[dut][g][1];
        if (c < 2) return {pair_a + c, pair_a + c < m_dev_blocks};
        if (c < 4) return {pair_b + c - 2, pair_b + c - 2 < m_dev_blocks};
        if (c < kGroupSecondArea) return InArea(dut, L, B + 4, pair_b + 2, B + kGroupSecondArea - 1);
        return InArea(dut, L, B + kGroupSecondArea, B + kGroupSecondArea, B + kGroupBlocks - 1);
    }
    const uint32_t tail = m_dev_blocks - m_map.tail_blocks;
    return InArea(dut, L, tail, tail, m_dev_blocks - 1);
}

void BBMgr_Quillmere2Base::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = PlaceOf(i, logical).block;
}

// Bit i: logical block `logical` has room on DUT i.
uint8_t BBMgr_Quillmere2Base::RoomMask(uint32_t logical) {
    if (logical != m_RoomBlock) {
        m_RoomMask = 0;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (PlaceOf(i, logical).room) m_RoomMask = static_cast<uint8_t>(m_RoomMask | 1u << i);
        m_RoomBlock = logical;
    }
    return m_RoomMask;
}

// ---------------------------------------------------------------- per power-up

void BBMgr_Quillmere2Base::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_RoomBlock = UINT32_MAX;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_MgmtPage_p.Fill(i, 0xFF);
        std::memcpy(m_MgmtPage_p[i], kSignature, kSignatureBytes);
        Store_Address_Into_Managment_Block(i, 1, kRunsFrom);
        uint32_t k = 2;
        for (uint32_t r = 0; r < m_map.run_count; ++r) k += m_map.runs[r].entries;
        for (uint32_t e = 0; e < m_map.entry_count; ++e, ++k) {
            const Quillmere2Map::Entry& entry = m_map.entries[e];
            if (entry.kind == Quillmere2Map::kBlock) Store_Address_Into_Managment_Block(i, k, entry.block);
            if (entry.kind == Quillmere2Map::kFromEnd)
                Store_Address_Into_Managment_Block(i, k, m_dev_blocks - entry.block);
        }
        for (uint32_t j = 0; j < m_dwCopies; ++j) std::memcpy(Slot(j, i), Slot(j, -1), BlockBytes());
        FindRuns(i);
    }
}

bool BBMgr_Quillmere2Base::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_unfit.Clear();
    m_RoomBlock = UINT32_MAX;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        FindRuns(i);
        BuildManagementPage(i);
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) CheckRoom(i);
    for (uint32_t t = 0; t < m_map.table_count; ++t)
        RewriteTable(m_map.tables[t].table, m_map.tables[t].code, m_map.tables[t].run);
    for (uint32_t g = 0; g < m_dwGroups; ++g)
        for (const auto& pair : kGroupTables)
            RewriteTable(GroupBase() + kGroupBlocks * g + pair[0], GroupBase() + kGroupBlocks * g + pair[1], -1);
    return m_unfit.NoSocketLeft();
}

// Each run from the block after the previous one; each group's pair A from B,
// pair B after it. Runs that reach G, or group pairs that reach the group's
// second area, leave no room for the layout on that socket.
void BBMgr_Quillmere2Base::FindRuns(int dut) {
    const unsigned skt = SocketNumChange(static_cast<uint32_t>(dut) + 1);
    uint32_t from = kRunsFrom;
    for (uint32_t r = 0; r < m_map.run_count; ++r) {
        m_dwRunStart[dut][r] = Assign_Dynamic_Region(dut, from, m_map.runs[r].size);
        from = m_dwRunStart[dut][r] + m_map.runs[r].size;
    }
    if (from > m_map.gap_block) {
        m_unfit.Failf(*this, dut, "Quillmere2: no room for the runs of blocks %u-%u on Skt%u",
                      static_cast<unsigned>(kRunsFrom), static_cast<unsigned>(m_map.gap_block - 1), skt);
    }
    for (uint32_t g = 0; g < m_dwGroups; ++g) {
        const uint32_t B = GroupBase() + kGroupBlocks * g;
        m_dwGroupPair[dut][g][0] = Assign_Dynamic_Region(dut, B, 2);
        m_dwGroupPair[dut][g][1] = Assign_Dynamic_Region(dut, m_dwGroupPair[dut][g][0] + 2, 2);
        if (m_dwGroupPair[dut][g][1] + 2 > B + kGroupSecondArea) {
            m_unfit.Failf(*this, dut, "Quillmere2: no room for the pairs of language group %u on Skt%u",
                          static_cast<unsigned>(g), skt);
        }
    }
}

void BBMgr_Quillmere2Base::BuildManagementPage(int dut) {
    Store_Address_Into_Managment_Block(dut, 0, Search_Valid_Block(dut, 1));
    Store_Address_Into_Managment_Block(dut, 1, kRunsFrom);
    uint32_t k = 2;
    for (uint32_t r = 0; r < m_map.run_count; ++r) {
        const uint32_t start = m_dwRunStart[dut][r];
        const uint32_t end = start + m_map.runs[r].size;
        Store_Address_Into_Managment_Block(dut, k++, start);
        for (uint32_t e = 1; e < m_map.runs[r].entries; ++e) Store_Address_Into_Managment_Block(dut, k++, end);
    }
    for (uint32_t e = 0; e < m_map.entry_count; ++e, ++k) {
        const Quillmere2Map::Entry& entry = m_map.entries[e];
        const uint32_t block = entry.kind == Quillmere2Map::kFromEnd ? m_dev_blocks - entry.block : entry.block;
        Store_Address_Into_Managment_Block(
            dut, k, entry.kind == Quillmere2Map::kFirstGood ? Search_Valid_Block(dut, block) : block);
    }
    Store_ECC_Into_Managment_Block(dut, 0);

    for (uint32_t g = 0; g < m_dwGroups; ++g) {
        const uint32_t B = GroupBase() + kGroupBlocks * g;
        const uint32_t base = kGroupIndex + kGroupIndexStep * g;
        const uint32_t first_good = Search_Valid_Block(dut, B + kGroupSecondArea);
        Store_Address_Into_Managment_Block(dut, base + 0, m_dwGroupPair[dut][g][0]);
        Store_Address_Into_Managment_Block(dut, base + 1, m_dwGroupPair[dut][g][1]);
        Store_Address_Into_Managment_Block(dut, base + 2, B + kGroupSecondArea);
        Store_Address_Into_Managment_Block(dut, base + 3, first_good);
        Store_Address_Into_Managment_Block(dut, base + 4, Search_Valid_Block(dut, first_good + 1));
        Store_Address_Into_Managment_Block(dut, base + 5, B + kGroupBlocks);
    }
    Store_ECC_Into_Managment_Block(dut, 1);

    for (uint32_t m = 0; m < m_bad_blk_listed[dut]; ++m)
        Store_Address_Into_Managment_Block(dut, kBadIndex + m, m_bad_blk_table[dut][m].bad_blk);
}

void BBMgr_Quillmere2Base::Store_Address_Into_Managment_Block(int dut, uint32_t index, uint32_t block) {
    uint32_t at;
    if (index < kGroupIndex)
        at = kSignatureBytes + kEntryBytes * index;
    else if (index < kBadIndex)
        at = kHalfBytes + kEntryBytes * (index - kGroupIndex);
    else
        at = kBadListAt + kEntryBytes * (index - kBadIndex);
    // Initialize sized the page for the whole bad-block list.
    StoreBE32(m_MgmtPage_p[dut] + at, block * BlockMainBytes());
}

void BBMgr_Quillmere2Base::Store_ECC_Into_Managment_Block(int dut, int half) {
    uint8_t* part = m_MgmtPage_p[dut] + kHalfBytes * static_cast<uint32_t>(half);
    std::memset(part + kCodeAt, 0xFF, kEntryBytes);
    StoreBE32(part + kCodeAt, ecc::tools_calculate_ecc(part, kHalfBytes));
}

// Image blocks that this socket's areas cannot hold: an empty one is left
// out, one that holds data fails the socket.
void BBMgr_Quillmere2Base::CheckRoom(int dut) {
    if (m_unfit.Has(dut) || (LM_Phapi::ActiveDUTMaskGet() & (1u << dut)) == 0) return;
    const uint32_t unused_first = kRunsFrom + RunBlocks();
    for (uint32_t L = 0; L < m_dev_blocks; ++L) {
        if (L >= unused_first && L < m_map.gap_block) continue;  // empty, checked at set-up
        if (PlaceOf(dut, L).room || !ImageBlockHoldsData(L)) continue;
        m_unfit.Failf(*this, dut, "Quillmere2: image block %u has no room beside the bad blocks on Skt%u",
                      static_cast<unsigned>(L), static_cast<unsigned>(SocketNumChange(static_cast<uint32_t>(dut) + 1)));
        return;
    }
}

// Every address of the table that moved on a socket is rewritten in that
// socket's copy, with its code at the same offset of the code block's copy.
// run >= 0: a fixed-area table, whose addresses all go into that run's third
// block; run -1: a group table, each address to where its block landed.
void BBMgr_Quillmere2Base::RewriteTable(uint32_t table, uint32_t code, int run) {
    const uint32_t jt = static_cast<uint32_t>(CopyOf(table)), jc = static_cast<uint32_t>(CopyOf(code));
    const uint8_t* image = Slot(jt, -1);
    for (uint32_t at = 0; at + kEntryBytes <= BlockBytes(); at += kEntryBytes) {
        const uint32_t v = LoadBE32(image + at);
        if (v == kErasedEntry) continue;
        const uint32_t c = v / BlockMainBytes();
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            const uint32_t p = run >= 0 ? m_dwRunStart[i][run] + kTargetInRun : PlaceOf(i, c).block;
            if (p == c) continue;
            uint8_t* entry = Slot(jt, i) + at;
            StoreBE32(entry, v + (p - c) * BlockMainBytes());
            StoreBE32(Slot(jc, i) + at, ecc::tools_calculate_ecc(entry, kEntryBytes));
        }
    }
}

// ---------------------------------------------------------------- pages

void BBMgr_Quillmere2Base::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                       uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    const int copy = CopyOf(block);
    if (page == 0 && (block == 0 || block == kMgmtBlock2)) {
        m_MgmtPage_p.HandOutPerDut(mode, data);
    } else if (copy >= 0) {
        mode = DATA_MODE_PER_DUT;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = Slot(static_cast<uint32_t>(copy), i) + page * m_dwPageBytes;
    } else {
        const uint8_t room = RoomMask(block);
        if (room == 0) {  // empty on every socket that cannot hold it (CheckRoom)
            mode = DATA_MODE_PER_DUT;
            std::fill(data, data + MAX_SOCKET_NUM, nullptr);
            return;
        }
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (mode == DATA_MODE_COMMON) std::fill(data + 1, data + MAX_SOCKET_NUM, data[0]);
        mode = DATA_MODE_PER_DUT;
    }
    const uint8_t room = RoomMask(block);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((room & (1u << i)) == 0) data[i] = nullptr;
}

void BBMgr_Quillmere2Base::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    const uint8_t room = RoomMask(block);
    // A block without room on the socket read is not on its flash.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0) continue;
        if ((room & (1u << i)) == 0) {
            data = nullptr;
            return;
        }
        break;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, window);
}

BBMgr_Quillmere2Base::~BBMgr_Quillmere2Base() {
    dbgprintf("%s", m_map.dtor_line);
    m_MgmtPage_p.Release(m_flashapi_p);
    m_ScratchPage.Release(m_flashapi_p);
    if (m_ImageState_p != nullptr) m_flashapi_p->Free(m_ImageState_p);
    m_ImageState_p = nullptr;
}
