// Samsung-style partition-control pages: areas, replacement, page kinds,
// spare writers and page assembly shared by the GBBM and XSR schemes.
#include "bbm/families/BBMgr_SamsungPCB.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ecc/Hamming512.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kMapHeaderBytes = 4;
constexpr uint32_t kMapEntryBytes = 4;
constexpr uint8_t kMarker = 0xFE;

}  // namespace

BBMgr_SamsungPCB::BBMgr_SamsungPCB(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                   FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                   uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                   uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                  die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset),
      m_bus_width(data_width) {}

BBMgr_SamsungPCB::~BBMgr_SamsungPCB() {
    delete[] m_own_kinds;
    delete[] m_blank;
    for (uint8_t* out : m_output) delete[] out;
    delete[] m_fetched;
    delete[] m_partitions;
}

// ---------------------------------------------------------------- set-up

void BBMgr_SamsungPCB::ReadLayoutSettings() {
    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, __FILE_NAME__);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, __FILE_NAME__);
    EvtLogf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
         static_cast<int>(m_usRBABlkAmount));
    SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, __FILE_NAME__);
    EvtLogf("m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo));
}

void BBMgr_SamsungPCB::AllocatePages(uint8_t* kinds) {
    const uint32_t bytes = m_page_sz_bytes;
    if (kinds == nullptr) {
        if (m_own_kinds == nullptr) m_own_kinds = new uint8_t[KindSlotBytes()];
        kinds = m_own_kinds;
    }
    std::memset(kinds, 0xFF, KindSlotBytes());
    // Slots of four (one per socket) in the work-space order: kinds 0, 1, 3, 4, 2, 6, 5.
    static const uint32_t kSlotOfKind[PAGE_KINDS] = {0, 1, 4, 2, 3, 6, 5};
    for (uint32_t k = 0; k < PAGE_KINDS; ++k)
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_kind_page[k][i] = kinds + (4 * kSlotOfKind[k] + i) * bytes;
    if (m_blank == nullptr) m_blank = new uint8_t[bytes];
    std::memset(m_blank, 0xFF, bytes);
    for (uint8_t*& out : m_output) {
        if (out == nullptr) out = new uint8_t[bytes];
        std::memset(out, 0xFF, bytes);
    }
    if (m_partitions == nullptr) m_partitions = new PartitionRecord[MAX_PARTITIONS]();
}

void BBMgr_SamsungPCB::CheckLayout(bool uba_checks) {
    auto fail = [](const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text); };
    const uint64_t rba_end = uint64_t{m_usRBAStartNo} + m_usRBABlkAmount;
    if (m_img_blocks > m_dev_blocks) fail("Image blks exceed device blks");
    if (uba_checks && m_usUBAStartNo >= m_dev_blocks) fail("UBA area exceeds device size.");
    if (rba_end > m_dev_blocks) fail("RBA area exceeds device size.");
    if (uba_checks && rba_end != m_dev_blocks) fail("RBA area is not at the end of the device");
    if (uba_checks && m_usRBAStartNo <= m_usUBAStartNo && m_usUBAStartNo <= rba_end)
        fail("UBA start block is in RBA area.");
    if (m_UnlockedAreaStartBlk < (uba_checks ? m_usUBAStartNo : 8u))
        fail("Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) fail("Start of second partition overlaps with RBA area");
    // The image area must hold the UBA offset and the RBA, or the logical block count wraps.
    if (uba_checks && uint64_t{m_usUBAStartNo} + m_usRBABlkAmount > m_img_blocks)
        fail("Image blks below UBA area: Start block + RBA area: Number of blocks");
}

void BBMgr_SamsungPCB::CheckPageSize() const {
    if (m_page_size == 256 || (m_page_size == 2048 && !Params().large_page_2048_x8))
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Under development.");
    // Small pages: one sector (x8) or a sector written twice (x16); large pages:
    // four sectors in a 2048-byte main area, with four 16-byte chunks.
    bool served = false;
    uint32_t spare_needed = 4 * CHUNK_BYTES;
    switch (m_page_size) {
        case 512:
            served = true;
            spare_needed = m_dev_word_size == 2 ? 22 : CHUNK_BYTES;
            break;
        case 1024: served = m_dev_word_size == 2; break;
        case 2048: served = m_dev_word_size == 1; break;
        default: break;
    }
    if (!served || m_spare_sz_bytes < spare_needed) {
        dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Not defined spare area.");
    }
}

void BBMgr_SamsungPCB::EnableBlocks(uint32_t first, uint32_t end, bool erase_too) {
    for (uint32_t b = first; b < end; ++b) {
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
        if (erase_too) m_flashapi_p->BlockEnableSet(BLOCK_ERASE, b, 1);
    }
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_SamsungPCB::ReadPartitionRow(uint32_t n, bool debug_line) {
    PartitionRecord& row = m_part_rows[n - 1];
    const struct {
        const char* field;
        uint32_t* value;
    } fields[] = {{"ID", &row.ID}, {"Attribute", &row.Attribute}, {"Start", &row.Start}, {"Length", &row.Length}};
    for (const auto& f : fields) {
        char name[40];
        std::snprintf(name, sizeof name, "Partition %u %s", n, f.field);
        SFValueGetPrivate(name, f.value, __LINE__, __FILE_NAME__);
    }
    if (debug_line)
        dbgprintf("m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
                  "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
                  static_cast<int>(n - 1), row.ID, row.Attribute, row.Start, row.Length);
}

uint32_t BBMgr_SamsungPCB::QafRecordCount(uint32_t complete_rows) const {
    uint32_t records = 1;
    for (uint32_t k = 0; k < complete_rows; ++k)
        if (m_part_rows[k].Start != 0) ++records;
    return records > MAX_PARTITIONS ? MAX_PARTITIONS : records;
}

void BBMgr_SamsungPCB::InitializeWithRbaAllowance(uint32_t pcb_blocks) {
    SFValueGetPrivate("Unlocked area: Start block", &m_UnlockedAreaStartBlk, __LINE__, __FILE_NAME__);
    uint32_t rba_size = 0;
    SFValueGetPrivate(m_spec_func_RBA_size, &rba_size, __LINE__, __FILE_NAME__);
    if (rba_size < pcb_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "RBA area: Number of blocks is below the %u partition-control blocks.",
              static_cast<unsigned>(pcb_blocks));
    // The allowance sizes the bad-block lists: an RBA larger than the device
    // is refused before anything is allocated.
    if (rba_size > m_dev_blocks) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "RBA area exceeds device size.");
    m_blk_bad_max = rba_size - pcb_blocks;
    BadBlockMgr::Initialize();
}

uint32_t BBMgr_SamsungPCB::InitializePartInfo(bool debug_lines) {
    // Rows never read hold zeros, so no record is built from stale values.
    std::fill(std::begin(m_part_rows), std::end(m_part_rows), PartitionRecord{});
    for (uint32_t n = 1; n <= MAX_PARTITIONS; ++n) {
        try {
            ReadPartitionRow(n, debug_lines);
        } catch (...) {
            // The host's error for the first missing setting marks the end of the list.
            const uint32_t complete = n - 1;
            EvtLogf("Partition info number is %d \n", static_cast<int>(complete));
            if (complete > 0) {
                const PartitionRecord& last = m_part_rows[complete - 1];
                EvtLogf("Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                        static_cast<int>(complete), last.ID, last.Attribute, last.Start, last.Length);
            }
            return complete;
        }
    }
    return MAX_PARTITIONS;
}

void BBMgr_SamsungPCB::FillRecordsInBlocks() {
    const uint32_t block_bytes = m_pages_per_blk * m_page_size * m_dev_word_size;
    for (uint32_t k = 0; k < m_partition_num && k < MAX_PARTITIONS; ++k) {
        const PartitionRecord& row = m_part_rows[k];
        uint32_t in_bytes = 0;
        SFValueGetPrivate("Partition Table Format start size", &in_bytes, __LINE__, __FILE_NAME__);
        m_partitions[k] = row;
        if (in_bytes != 0) {
            m_partitions[k].Start = row.Start / block_bytes;
            m_partitions[k].Length = row.Length / block_bytes;
        }
    }
}

uint32_t BBMgr_SamsungPCB::SixBlockSmallPageKind(uint32_t d, uint32_t page, bool x16) {
    if (d != 2 && d != 4) return NONE;
    const bool unlocked = d == 2;
    if (!x16) {
        if (page < 2) return unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
        if (page < 4) return unlocked ? NONE : uint32_t{KIND_PARTITION};
        return unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
    }
    if (page == 0) return unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
    if (page == 1) return unlocked ? NONE : uint32_t{KIND_PARTITION};
    if (page < 4) return unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
    return NONE;
}

// ---------------------------------------------------------------- replacement

BBMgr_SamsungPCB::Pool BBMgr_SamsungPCB::PoolOf(uint32_t bad) const {
    if (bad < m_UnlockedAreaStartBlk) return Pool::DOWN;
    if (bad < m_usRBAStartNo) return Pool::UP;
    return Pool::ITSELF;
}

int BBMgr_SamsungPCB::CalculateReplacementBlks() {
    int result = 0;
    const Layout& p = Params();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t c = m_bad_blk_listed[i];
        if (c > m_blk_bad_max) {
            if (FailSocketF(i, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(c), i + 1))
                result = 1;
            continue;
        }
        auto listed = [&](int64_t b) { return ListedBad(i).Has(static_cast<uint32_t>(b)); };  // b on the device
        // Cursors in signed arithmetic: a pool that runs past either end is the overflow below.
        int64_t down = int64_t{m_dev_blocks} - 1;
        for (uint32_t t = 0; t < p.pcb_blocks - p.bottom_pcbs; ++t) {
            while (down >= 0 && listed(down)) --down;
            m_pcb_blk[p.bottom_pcbs + t][i] = static_cast<uint32_t>(down);
            --down;
        }
        int64_t up = m_usRBAStartNo;
        for (uint32_t t = 0; t < p.bottom_pcbs; ++t) {
            while (up < m_dev_blocks && listed(up)) ++up;
            m_pcb_blk[t][i] = static_cast<uint32_t>(up);
            ++up;
        }
        for (uint32_t k = 0; k < c; ++k) {
            BadBlkTable& e = m_bad_blk_table[i][k];
            switch (PoolOf(e.bad_blk)) {
                case Pool::DOWN:
                    while (down >= 0 && listed(down)) --down;
                    e.replace_blk = static_cast<uint32_t>(down--);
                    break;
                case Pool::UP:
                    while (up < m_dev_blocks && listed(up)) ++up;
                    e.replace_blk = static_cast<uint32_t>(up++);
                    break;
                case Pool::ITSELF: e.replace_blk = e.bad_blk; break;
                case Pool::UNCHANGED: break;
            }
        }
        if (up - 1 >= down + 1 || down < 0 || up > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "RBA table overflow");
        if (p.pcb_blocks == 6)
            dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", i, static_cast<int>(FirstUPCB(i)), i,
                      static_cast<int>(FirstLPCB(i)));
    }
    return result;
}

// ---------------------------------------------------------------- page kinds

void BBMgr_SamsungPCB::WriteHeader(uint8_t* sector, const char* signature, uint32_t block) {
    std::memcpy(sector, signature, 8);
    sector[8] = 0x01;
    sector[9] = 0x00;
    StoreLE16(sector + 10, static_cast<uint16_t>(block));
    std::memset(sector + 12, 0x00, 8);
}

void BBMgr_SamsungPCB::WritePartitionSector(uint8_t* sector, const char* signature, uint32_t version) const {
    std::memcpy(sector, signature, 8);
    StoreLE32(sector + 8, version);
    StoreLE32(sector + 12, m_partition_num);
    for (uint32_t k = 0; k < m_partition_num && k < MAX_PARTITIONS; ++k) {
        uint8_t* r = sector + 16 + 16 * k;
        StoreLE32(r, m_partitions[k].ID);
        StoreLE32(r + 4, m_partitions[k].Attribute);
        StoreLE32(r + 8, m_partitions[k].Start);
        StoreLE32(r + 12, m_partitions[k].Length);
    }
}

void BBMgr_SamsungPCB::MapHeader(uint32_t, uint8_t* sector) const {
    sector[0] = 0xFE;
    sector[1] = 0xFC;
    sector[2] = 0x01;
    sector[3] = 0x00;
}

uint32_t BBMgr_SamsungPCB::MapSectors() const {
    return std::min(Params().map_sectors, m_mainarea_sz_bytes / SECTOR_BYTES);
}

uint32_t BBMgr_SamsungPCB::ScannedEntries(int dut) const {
    const uint32_t listed = m_bad_blk_listed[dut];
    return Params().map_sectors == 1 ? std::min(listed, MAP_ENTRIES_PER_SECTOR) : listed;
}

bool BBMgr_SamsungPCB::InMap(uint32_t kind, uint32_t b) const {
    return kind == KIND_UNLOCKED_MAP ? InUnlockedMap(b) : InLockedMap(b);
}

bool BBMgr_SamsungPCB::MapsFit(int dut) const {
    if (m_bad_blk_listed[dut] > Params().map_limit) return false;
    // Each map takes the entries its sectors in the main area hold; one that
    // needs more would leave replacements unrecorded.
    const uint32_t room = MAP_ENTRIES_PER_SECTOR * MapSectors();
    for (uint32_t kind : {uint32_t{KIND_UNLOCKED_MAP}, uint32_t{KIND_LOCKED_MAP}}) {
        uint32_t n = 0;
        for (uint32_t k = 0; k < ScannedEntries(dut); ++k)
            if (InMap(kind, m_bad_blk_table[dut][k].bad_blk)) ++n;
        if (n > room) return false;
    }
    return true;
}

void BBMgr_SamsungPCB::BuildMap(uint32_t kind, int dut, uint8_t* page) const {
    // Only the sectors that lie in the main area carry a map.
    const uint32_t sectors = MapSectors();
    for (uint32_t s = 0; s < sectors; ++s) MapHeader(kind, page + SECTOR_BYTES * s);
    const uint32_t scanned = ScannedEntries(dut);
    uint32_t n = 0;
    for (uint32_t k = 0; k < scanned && n < MAP_ENTRIES_PER_SECTOR * sectors; ++k) {
        const BadBlkTable& e = m_bad_blk_table[dut][k];
        if (!InMap(kind, e.bad_blk)) continue;
        uint8_t* entry = page + SECTOR_BYTES * (n / MAP_ENTRIES_PER_SECTOR) + kMapHeaderBytes +
                         kMapEntryBytes * (n % MAP_ENTRIES_PER_SECTOR);
        StoreLE16(entry, static_cast<uint16_t>(e.bad_blk));
        StoreLE16(entry + 2, static_cast<uint16_t>(e.replace_blk - m_usRBAStartNo));
        ++n;
    }
}

void BBMgr_SamsungPCB::BuildKind(uint32_t kind, int dut, uint8_t* page) {
    switch (kind) {
        case KIND_UNLOCKED_HEADER: WriteHeader(page, "ULOCKPCH", SecondUPCB(dut)); break;
        case KIND_PARTITION:
            if (Params().partition_built) WritePartitionSector(page, "XSRPARTI", 0x00011000);
            break;
        case KIND_LOCKED_HEADER:
            WriteHeader(page, "LOCKPCHD", Params().locked_names_second ? SecondLPCB(dut) : FirstLPCB(dut));
            break;
        case KIND_UNLOCKED_MAP:
        case KIND_LOCKED_MAP: BuildMap(kind, dut, page); break;
        case KIND_SECOND_HEADER: WriteHeader(page, "ULOCKPCH", FirstUPCB(dut)); break;
        default: break;
    }
}

int BBMgr_SamsungPCB::PCBBufferGenerate() {
    FillPartitionRecords();
    const int replaced = CalculateReplacementBlks();
    if (replaced != 0) return replaced;
    int result = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (uint32_t k = 0; k < Params().kinds_built; ++k) std::memset(KindPage(k, i), 0xFF, m_page_sz_bytes);
        const uint32_t c = m_bad_blk_listed[i];
        if (!MapsFit(i)) {
            if (FailSocketF(i, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(c), i + 1))
                result = 1;
            continue;
        }
        for (uint32_t k = 0; k < Params().kinds_built; ++k) {
            uint8_t* page = KindPage(k, i);
            BuildKind(k, i, page);
            WriteSpare(k, page);
            ToImageWordOrder(page, m_page_sz_bytes);
        }
    }
    return result;
}

bool BBMgr_SamsungPCB::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate() != 0;
}

// ---------------------------------------------------------------- spare areas

uint32_t BBMgr_SamsungPCB::SmallPageAddress(uint8_t kind) const {
    switch (kind) {
        case KIND_UNLOCKED_HEADER: return m_usRBAStartNo * m_pages_per_blk;
        case KIND_LOCKED_HEADER: return (m_dev_blocks - 1) * m_pages_per_blk;
        default: return m_usRBAStartNo * m_pages_per_blk + 2;
    }
}

void BBMgr_SamsungPCB::SetSpareAreaValues(uint8_t* page, uint8_t* spare, uint8_t kind) {
    EccGen3(page, false);
    uint32_t at = 0;
    if (kind == KIND_UNLOCKED_HEADER || kind == KIND_LOCKED_HEADER || kind == KIND_UNLOCKED_MAP) {
        const uint32_t a = SmallPageAddress(kind);
        spare[0] = static_cast<uint8_t>(a);
        spare[1] = static_cast<uint8_t>(a >> 8);
        spare[2] = static_cast<uint8_t>(a >> 16);
        at = 3;
    } else if (kind == KIND_PARTITION) {
        return;
    }
    const uint8_t tail[13] = {kMarker, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00,
                              0x00,    0xFF, 0xFF, 0xFF,       0xFF,       0xFF};
    std::memcpy(spare + at, tail, sizeof tail);
}

void BBMgr_SamsungPCB::SetSpareAreaValuesLargeDW(uint8_t*, uint8_t* spare, uint8_t kind) {
    spare[0] = 0xFF;
    spare[1] = 0xFF;
    if (kind >= Params().kinds_built) {
        dbgprintf("special_block = %d\n", kind);
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Not a special block.");
    }
    const uint8_t rest[6] = {0xFF, 0xFF, 0xFF, kMarker, 0xFF, 0xFF};
    std::memcpy(spare + 2, rest, sizeof rest);
}

void BBMgr_SamsungPCB::SetSpare16Small(uint8_t* page, uint8_t* spare, uint8_t kind) {
    switch (Params().small16) {
        case Small16Spare::MARKERS_5_21:
            spare[5] = kMarker;
            spare[21] = kMarker;
            break;
        case Small16Spare::BLANK: break;
        case Small16Spare::SMALL_PAGE: SetSpareAreaValues(page, spare, kind); break;
    }
}

void BBMgr_SamsungPCB::WriteSpare(uint32_t kind, uint8_t* page) {
    uint8_t* spare = page + m_mainarea_sz_bytes;
    const uint8_t k = static_cast<uint8_t>(kind);
    switch (m_page_size) {
        case 512:
            if (m_dev_word_size == 2)
                SetSpare16Small(page, spare, k);
            else
                SetSpareAreaValues(page, spare, k);
            break;
        case 1024:
        case 2048: SetSpareAreaValuesLargeDW(page, spare, k); break;
        case 256: ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Under development.");
        default:
            dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
            ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Not defined spare area.");
    }
}

// ---------------------------------------------------------------- translation and page data

void BBMgr_SamsungPCB::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical > NumBlocksProgGet()) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, NumBlocksProgGet());
    if (logical < m_usDataBlkAmount) {
        const uint32_t p = logical + m_usUBAStartNo;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (p >= m_dev_blocks)
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "effective block number exceeds device size");
            phys[i] = ListedBad(i).ReplacementOf(p);
        }
        return;
    }
    const uint32_t d = logical - m_usDataBlkAmount;
    if (d >= Params().pcb_blocks)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "logical block %u lies beyond the partition-control blocks", logical);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_pcb_blk[d][i];
}

uint32_t BBMgr_SamsungPCB::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
    return m_page_size + ((m_prog_spare != 0 || block >= m_usDataBlkAmount) ? m_spare_sz_words : 0);
}

uint32_t BBMgr_SamsungPCB::NumWordsReadPerPageGet(uint32_t, uint32_t) {
    return m_page_size + (m_prog_spare == 1 ? m_spare_sz_words : 0);
}

const uint8_t* BBMgr_SamsungPCB::ImagePageAnywhere(uint32_t block, uint32_t page, ImagePageInfo& window) {
    const uint64_t offset = (uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes;
    if (offset >= uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u lies beyond the image", block, page);
    if (m_fetched == nullptr) m_fetched = new uint8_t[m_page_sz_bytes];
    return ImagePageFetch(offset, window, m_fetched);
}

void BBMgr_SamsungPCB::FinishLargePage(uint32_t, uint32_t, int, uint8_t*, const Assembly&) {}

void BBMgr_SamsungPCB::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                   ImagePageInfo& window) {
    if (block > NumBlocksProgGet() || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    BeforePageData(block, page);
    if (block < m_usDataBlkAmount) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const uint32_t d = block - m_usDataBlkAmount;
    if (d >= Params().pcb_blocks)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u lies beyond the partition-control blocks", block);
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(d));
    auto blank = [&] {
        mode = DATA_MODE_COMMON;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_blank;
    };

    if (m_mainarea_sz_bytes == 512 || m_mainarea_sz_bytes == 1024) {
        const bool x16 = m_mainarea_sz_bytes == 1024;
        const uint32_t kind = SmallPageKind(d, page, x16);
        if (kind == NONE) return blank();
        if (kind == IMAGE) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
        mode = DATA_MODE_PER_DUT;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (!x16 || !Params().x16_small_doubles) {
                data[i] = KindPage(kind, i);
                continue;
            }
            // A 1024-byte main area carries the sector twice.
            std::memcpy(m_output[i], KindPage(kind, i), m_page_sz_bytes);
            std::memcpy(m_output[i] + SECTOR_BYTES, m_output[i], SECTOR_BYTES);
            data[i] = m_output[i];
        }
        return;
    }

    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        Assembly a;
        if (!LargePage(d, page, i, a, window)) return blank();
        uint8_t* out = m_output[i];
        std::memcpy(out, a.base != nullptr ? a.base : m_blank, m_page_sz_bytes);
        for (uint32_t s = 0; s < 4; ++s) {
            if (a.sector[s].bytes != nullptr) std::memcpy(out + SECTOR_BYTES * s, a.sector[s].bytes, SECTOR_BYTES);
            if (a.chunk[s].bytes != nullptr)
                std::memcpy(out + m_mainarea_sz_bytes + CHUNK_BYTES * s, a.chunk[s].bytes, CHUNK_BYTES);
        }
        FinishLargePage(d, page, i, out, a);
        data[i] = out;
    }
}

