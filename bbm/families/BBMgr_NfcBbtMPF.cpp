/*
 * Lays each socket's logical blocks onto its good device blocks, writes that socket's bad block
 * table into the top blocks, and reads such tables back from a programmed device. Initialize reads
 * and checks the partitions, then edits the host's program list; BadBlocksReadNotify later builds
 * one map per socket, partitions first and table blocks last. PageDataGet swaps the image's page
 * for a generated one when a table block comes up, using the same bad-block lists as the maps. The
 * BB_ methods run the other way: they reset the scan, name the pages to read, decode what was read
 * and hand over one byte per block. The m_family fields choose the variant at nearly every step,
 * so a change to one branch must be weighed against the fields that lead into it.
 */
#include "bbm/families/BBMgr_NfcBbtMPF.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_QualcommMPF.h"
#include "ecc/ControllerHamming.h"
#include "ecc/NfcReedSolomon.h"
#include "ecc/RowParityHamming24.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

// Read once in Initialize or again at each use, as the family's debug field says; both readers
// must ask for the same name.
const char* const kDebugSetting = "Debug Messages in Eventlog";
const char* const kBbtEnabled = "BBT Enabled";

// The interleaved layouts' signature sector: the record and, behind it, the
// parity that the sector's Reed-Solomon code gives for 512 bytes 0xFF and the
// record (the codec self-check compares with it).
constexpr uint32_t kRecordAt = linuxbbt::kSectorBytes;                          // 512
constexpr uint32_t kParityAt = kRecordAt + linuxbbt::kRecordBytes;               // 519
// Known answers for a sector whose 512 main bytes are still erased. They sit in the page just long
// enough for the self-check; StoreSectorCodes then writes the code of the real map over them.
constexpr uint8_t kMainSectorParity[kNfcParityBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
constexpr uint8_t kMirrorSectorParity[kNfcParityBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
// The 24-bit Hamming code of an erased 512-byte sector, the known answer of
// the Hamming member's codec self-check (its code covers the main bytes only).
constexpr uint8_t kErasedSectorHamming[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint32_t kHammingBytes = 4;

// Tells the two tables apart by position alone: the device's last block is the main table and
// whatever else is passed counts as the mirror. PageDataGet lets just the top table_blocks blocks
// come this far.
linuxbbt::Table TableOf(uint32_t dev_blocks, uint32_t block) {
    return block == dev_blocks - 1 ? linuxbbt::Table::Main : linuxbbt::Table::Mirror;
}

}  // namespace

BBMgr_NfcBbtMPF::BBMgr_NfcBbtMPF(const NfcBbtFamily& family, uint32_t dev_blocks, uint32_t img_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                 uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                 uint32_t whole_max_size, uint32_t bb_mark_offset,
                                 const MultiPartitionRecord& record)
    : BBMgr_MultiPartition(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                           data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                           bb_mark_offset, record),
      m_family(family) {}

// The buffers came from the host's allocator and go back through the same interface. m_bad_info is
// still null when Initialize ended before allocating it.
BBMgr_NfcBbtMPF::~BBMgr_NfcBbtMPF() {
    m_pages.Release(m_flashapi_p);
    if (m_bad_info != nullptr) m_flashapi_p->Free(m_bad_info);
    m_maps.Release();
}


// Called before mapping and before each read-back page is judged, so for these families a changed
// level takes effect without a new Initialize. The other families keep the level they have.
void BBMgr_NfcBbtMPF::RefreshDebugLevel() {
    if (m_family.debug == NfcBbtFamily::DEBUG_EACH_USE) m_flashapi_p->SFValueGet(kDebugSetting, &m_debug);
}

// ---------------------------------------------------------------- Initialize

void BBMgr_NfcBbtMPF::Initialize() {
    // The switch and the debug level are fetched ahead of the rest because the start-up line
    // prints them.
    if (m_family.bbt_switch) m_flashapi_p->SFValueGet(kBbtEnabled, &m_bbt_enabled);
    if (m_family.debug == NfcBbtFamily::DEBUG_ONCE) {
        // Level 1 stands if the lookup leaves the variable untouched.
        m_debug = 1;
        m_flashapi_p->SFValueGet(kDebugSetting, &m_debug);
    }
    if (m_family.startup_format != nullptr) {
        if (m_family.bbt_switch) {
            EvtLogf(m_family.startup_format, __DATE__, __TIME__, m_bbt_enabled, m_debug);
        } else {
            // A family without the switch logs both numbers as 0, whatever its debug level is; the
            // format still gets its four arguments.
            EvtLogf(m_family.startup_format, __DATE__, __TIME__, 0u, 0u);
        }
    }
    // The order from here on matters: the table's fit and the layout are judged before
    // EditProgramList touches the host's list, so a refused job leaves that list as it was. The
    // layout check needs the settings read just before it, and the list edit needs the checked
    // partitions.
    BadBlockMgr::Initialize();
    CheckTableFits();
    m_pages.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, "Malloc is not successful.");
    // One byte per device block, in which bit i stands for socket i. The null test keeps the
    // buffer when Initialize runs a second time.
    if (m_bad_info == nullptr) m_bad_info = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    if (m_bad_info == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Malloc is not successful.");
    ReadLayoutSettings();
    CheckLayout();
    EditProgramList();
    m_maps.Allocate();
    BuildTemplate();
}

// The table page must hold its map, record and codes where the layout puts
// them, and the read-back its four blocks: refused before anything is programmed.
void BBMgr_NfcBbtMPF::CheckTableFits() const {
    // More than four blocks are required so that m_dev_blocks - READ_BACK_PAGES, used throughout
    // the read-back, stays above 0. That also leaves block number 0 free to mean "no table found"
    // in m_found_block.
    bool fits = m_dev_blocks > READ_BACK_PAGES && m_pages_per_blk > 0;
    if (m_family.layout == NfcBbtFamily::MAP_FIRST) {
        // Map bytes 0 .. S - 1, the record and the two codes behind them.
        const uint32_t s = m_page_size / 4;
        // Behind the map come six record bytes, three bytes of sector code and two of record code,
        // eleven in all: with m_page_size 2048, s is 512 and the last code byte lies at 522. The
        // 512-byte condition stands on its own because the sector code reads the page's first 512
        // bytes however small s is.
        fits = fits && linuxbbt::MapBytes(m_dev_blocks) <= s && s + 11 <= m_page_sz_bytes &&
               linuxbbt::kSectorBytes <= m_page_sz_bytes;
    } else {
        // Two limits hold for the map: the room its placement offers (1024 bytes for TwoSectors)
        // and the main area, which DecodeTable also uses as its bound. The sectors that get a code
        // must lie wholly within the page, as StoreSectorCodes writes at the end of each.
        const uint32_t sectors = SectorsWithCodes();
        const uint32_t main_limit = m_family.map_placement == linuxbbt::MapPlacement::TwoSectors
                                        ? 2 * linuxbbt::kSectorBytes
                                        : m_mainarea_sz_bytes;
        fits = fits && linuxbbt::MapBytes(m_dev_blocks) <= main_limit &&
               linuxbbt::MapBytes(m_dev_blocks) <= m_mainarea_sz_bytes &&
               sectors * linuxbbt::kFlashSectorBytes <= m_page_sz_bytes;
    }
    if (!fits)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "The bad block table of %u blocks does not fit the %u-byte page layout", m_dev_blocks, m_page_sz_bytes);
}

// The interleaved sectors whose codes the table page carries: the i.MX25 code
// covers sector 1 only when the map reaches into it.
uint32_t BBMgr_NfcBbtMPF::SectorsWithCodes() const {
    // CheckTableFits and StoreSectorCodes both take the count from here, so the space checked is
    // the space written. At four blocks per map byte, 2048 blocks fill 512 bytes and the i.MX25
    // code covers one sector; 4096 blocks need 1024 bytes and two.
    switch (m_family.code) {
        case NfcBbtFamily::CODE_RS_IMX35: return 4;
        case NfcBbtFamily::CODE_HAMMING_V1: return 2;
        case NfcBbtFamily::CODE_RS_IMX25: return linuxbbt::MapBytes(m_dev_blocks) > linuxbbt::kSectorBytes ? 2 : 1;
        case NfcBbtFamily::CODE_HAMMING_3BYTE: break;
    }
    return 1;
}

// Fills the partition arrays and sets m_max_partitions to the index of the last used partition
// plus one, which is not the number of used ones: with partitions 0 and 3 in use it is 4. Loops up
// to it therefore test IsPartitionUsed, and 0 means that no partition is used. m_part_count has to
// be set as well, since IsPartitionUsed compares against it.
void BBMgr_NfcBbtMPF::ReadLayoutSettings() {
    m_part_count = PARTITIONS;
    m_max_partitions = 0;
    for (uint32_t n = 0; n < PARTITIONS; ++n) {
        uint32_t start, end, length;
        ReadPartitionSettings(BBMgr_QualcommMPF::kQmpPartitions, n, start, end, length);
        m_part_start[n] = start;
        m_part_end[n] = end;
        m_part_length[n] = length;
        // Both ends count: blocks 10 to 19 give 10. The arithmetic is unsigned and wraps for an
        // End below Start, which is why CheckLayout compares the two before it looks at the size.
        m_part_size[n] = end - start + 1;
        if (start != UNUSED) m_max_partitions = n + 1;
    }
}

// Stops set-up at the first rule a partition breaks. Families with checks_unused also judge unused
// partitions; as their Start is all ones, they pass only with an End of all ones too.
void BBMgr_NfcBbtMPF::CheckLayout() {
    auto refuse = [](uint16_t line, const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text); };
    for (uint32_t n = 0; n < PARTITIONS; ++n) {
        const bool used = m_part_start[n] != UNUSED;
        const bool checked = used || m_family.checks_unused;
        // A used partition ends on the device: an End of m_dev_blocks would
        // put its top block (and the tables placed from it) past the last one.
        if (checked && m_part_end[n] != UNUSED && (m_part_end[n] > m_dev_blocks || (used && m_part_end[n] == m_dev_blocks)))
            refuse(__LINE__, "Partition End Address exceeds device size.");
        if (checked && m_part_end[n] < m_part_start[n]) refuse(__LINE__, "Partition Start address exceeds end address.");
        if (used && m_family.length_error != nullptr && m_part_size[n] < m_part_length[n])
            refuse(__LINE__, m_family.length_error);
        // Touching is allowed, sharing is not: after an End of 99 a Start of 100 passes and 99 is
        // refused.
        if (n > 0 && used && m_part_end[n - 1] >= m_part_start[n] && m_part_start[n - 1] != UNUSED)
            refuse(__LINE__, "Partition overlap.");
    }
    // Keeps the device's last four blocks clear of partition data: on 4096 blocks the last End may
    // be at most 4091, leaving 4092 to 4095 for the tables. The subtraction cannot wrap, because
    // CheckTableFits has already demanded more than four blocks.
    if (m_family.needs_table_room && m_max_partitions > 0 && m_part_end[m_max_partitions - 1] > m_dev_blocks - 5)
        refuse(__LINE__, "There are no enough blocks for BBTs.");
    CheckTablesOnTop();
}

// The generated tables are the device's last logical blocks, programmed (and
// pre-programmed) through the last partition's top blocks and read back from
// the device's last four blocks: that partition must end at the last block,
// or the tables would share blocks with its data and never be read back.
void BBMgr_NfcBbtMPF::CheckTablesOnTop() const {
    const bool follow_last = m_family.placement == NfcBbtFamily::PLACE_TOP_OF_LAST ||
                             m_family.placement == NfcBbtFamily::PLACE_TOP_FOUR;
    // Nothing to enforce when the image brings the tables. The test for 0 also protects the index
    // m_max_partitions - 1 below.
    if (!follow_last || !TableBlocksGenerated() || m_max_partitions == 0) return;
    const uint32_t end = m_part_end[m_max_partitions - 1];
    if (end == m_dev_blocks - 1) return;
    char name[48];
    PartitionSettingName(m_max_partitions - 1, "End", name, sizeof name);
    Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
          "Invalid setting for \"%s\": %u; the bad block tables go to the top blocks of the last partition, "
          "which must end at the device's last block %u",
          name, end, m_dev_blocks - 1);
}

// Rebuilds the host's program list from nothing: every block goes off, then the data blocks and,
// where the family asks for it, the table blocks come on. The single commit at the end covers the
// whole edit, so an early exit added before it would leave the edit uncommitted.
void BBMgr_NfcBbtMPF::EditProgramList() {
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    auto enable = [this](uint32_t b) {
        if (b < m_dev_blocks) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
    };
    for (uint32_t n = 0; n < m_max_partitions; ++n) {
        if (!IsPartitionUsed(n)) continue;
        const bool last = IsLastUsed(n);
        // For such a family the last partition is filled from its End downwards, so its logical
        // table blocks are among those switched on. With PROGRAM_LAST_FROM_END that holds just
        // while the tables are generated; otherwise the data start at Start as in the other
        // partitions.
        const bool from_end = last && (m_family.program == NfcBbtFamily::PROGRAM_LAST_TOP_FOUR ||
                                       (m_family.program == NfcBbtFamily::PROGRAM_LAST_FROM_END && m_bbt_enabled == 0));
        if (!from_end) {
            for (uint32_t k = 0; k < m_part_length[n]; ++k) enable(m_part_start[n] + k);
            continue;
        }
        const uint32_t count = m_family.program == NfcBbtFamily::PROGRAM_LAST_TOP_FOUR ? 4 : m_part_length[n];
        // End 4095 and a count of 4 switch on 4095 down to 4092. The second condition stops at
        // block 0, where End - k would wrap.
        for (uint32_t k = 0; k < count && k <= m_part_end[n]; ++k) enable(m_part_end[n] - k);
    }
    if (m_family.program == NfcBbtFamily::PROGRAM_DATA_AND_TOP) {
        enable(m_dev_blocks - 1);
        enable(m_dev_blocks - 2);
    }
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_NfcBbtMPF::BuildTemplate() {
    if (!m_family.own_template) {
        ::BuildQmpMarkTemplate(m_special_bbmark, *this, TEMPLATE_ENTRIES,
                               ::QmpMarkRules{true, "device data width specified nither 16 nor 8!?"});
        return;
    }
    // A template left from an earlier Initialize is kept.
    if (m_special_bbmark.Exists()) return;
    // The reduced template: the layout's default mark and "Bad Block Marker
    // Offset" (bytes; words on x16), which defaults to it.
    const uint32_t default_mark = m_dev_word_size == 1 && m_page_size == 512 ? 5 : 0;
    uint32_t offset = default_mark;
    m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset);
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    m_special_bbmark.CreateEnded(m_flashapi_p, TEMPLATE_ENTRIES);
    // The setting counts bytes, the template entries are words: on a 16-bit device an offset of 10
    // becomes entry 5.
    const uint32_t position = m_dev_word_size == 1 ? offset : offset / 2;
    m_special_bbmark.CheckSettingPosition(position, "Bad Block Marker Offset");
    const SPECIAL_BBMARK_E code = m_dev_word_size == 1 ? SBM_AND_FF00 : SBM_AND_0000;
    m_special_bbmark.Set(default_mark, code);
    m_special_bbmark.Set(position, code);
}

// ---------------------------------------------------------------- mapping

bool BBMgr_NfcBbtMPF::SkipsPartition(uint32_t n) const {
    switch (m_family.skip) {
        case NfcBbtFamily::SKIP_ALL: return true;
        case NfcBbtFamily::SKIP_BY_SWITCH: return m_bbt_enabled != 0 || !IsLastUsed(n);
        case NfcBbtFamily::SKIP_ALL_BUT_LAST: break;
    }
    return !IsLastUsed(n);
}

// Builds the maps of all sockets and returns true when the job has to end. It calls BadBlockMgr's
// version directly, since the multi-partition one would build maps by its own rules. LoadBadBlocks
// must come before the first MapSocket, which counts and skips by the blocks loaded there.
bool BBMgr_NfcBbtMPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    RefreshDebugLevel();
    m_maps.LoadBadBlocks();
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM && !no_socket_left; ++i) no_socket_left = MapSocket(i);
    if (no_socket_left) return true;
    LogMapping();
    return false;
}

// Builds one socket's map in three layers: identity for every block, then the skip walk of each
// partition that wants one, then the table blocks. The later layers overwrite the earlier, so
// their order is fixed. A socket that fails the reserve check is still mapped to the end; true
// comes back only when the host answers that no socket is left.
bool BBMgr_NfcBbtMPF::MapSocket(int dut) {
    m_maps.Identity(dut);
    for (uint32_t n = 0; n < m_max_partitions; ++n) {
        m_part_bad_cnt[dut][n] = 0;
        if (!IsPartitionUsed(n)) continue;
        m_part_bad_cnt[dut][n] = m_maps.BadBlocksIn(dut, m_part_start[n], m_part_end[n]);
        // Size less Length is the number of bad blocks a partition can take: 100 blocks holding 95
        // of data pass with 5 bad ones and fail with 6.
        if (m_part_bad_cnt[dut][n] > m_part_size[n] - m_part_length[n]) {
            if (FailSocketF(dut,
                            m_family.short_texts ? "Not enough blocks in part %d on DUT%d \n"
                                                 : "Not enough blocks in partition %d on DUT%d \n",
                            static_cast<int>(n), static_cast<int>(SocketNumChange(dut + 1))))
                return true;
        }
        if (!SkipsPartition(n)) continue;
        if (m_part_end[n] >= m_dev_blocks)
            ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__,
                        m_family.short_texts ? "assert failed: endPart < m_dev_blocks"
                                             : "assert failed: endPart<m_dev_blocks");
        if (static_cast<int32_t>(m_part_start[n]) < 0)
            ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: logBlock>=0");
        // The walk counts from the partition's start over the good blocks;
        // logical blocks whose place runs past the device have none.
        for (uint32_t L = m_part_start[n]; L <= m_part_end[n]; ++L) m_maps.Set(dut, L, BlockMaps::UNMAPPED);
        m_maps.MapGoodBlocks(dut, m_part_start[n], m_part_end[n], m_part_start[n], m_dev_blocks - 1);
    }
    if (!TableBlocksGenerated()) return false;  // the image brings the table blocks
    // The placement must follow the partition walk, which would otherwise overwrite the table
    // entries.
    switch (m_family.placement) {
        case NfcBbtFamily::PLACE_TOP_FOUR: return PlaceTopFour(dut);
        case NfcBbtFamily::PLACE_TOP_TWO: return PlaceTopTwo(dut);
        case NfcBbtFamily::PLACE_TOP_OF_LAST: break;
    }
    return PlaceTopOfLast(dut);
}

// Walks down to the first good block. When there is none it returns a number below floor or, with
// a floor of 0, the all-ones value that 0 wraps to, and callers must test for both. That value
// ends the loop before IsBad is asked about it. A start already below floor comes back unchanged,
// so a caller may decrement past the floor and call again.
uint32_t BBMgr_NfcBbtMPF::TopGoodAtOrBelow(int dut, uint32_t block, uint32_t floor) const {
    uint32_t candidate = block;
    while (candidate >= floor && candidate != UNUSED && m_maps.IsBad(dut, candidate)) --candidate;
    return candidate;
}

// Reports the count MapSocket stored for partition n, so that partition must have been counted
// first. The host's answer goes straight back to the caller as "no socket left".
bool BBMgr_NfcBbtMPF::FailTooManyBad(int dut, uint32_t n) {
    return FailSocketAtF(dut, m_part_bad_cnt[dut][n], 0x4444,
                         m_family.short_texts ? "Too many bad (%d) blocks in part %d on DUT%d"
                                              : "Too many bad (%d) blocks in partition %d on DUT%d",
                         static_cast<int>(m_part_bad_cnt[dut][n]), static_cast<int>(n),
                         static_cast<int>(SocketNumChange(dut + 1)));
}

// The table blocks on the last partition's top good blocks: the main table on
// the highest, the mirror on the next one below it. Where the partition's
// data are counted down from its end, its other data blocks follow on the
// good blocks below the tables, so that none shares a block with a table or
// lies on a bad block.
bool BBMgr_NfcBbtMPF::PlaceTopOfLast(int dut) {
    if (m_max_partitions == 0) return false;
    const uint32_t last = m_max_partitions - 1;
    const uint32_t start = m_part_start[last];
    uint32_t candidate = m_part_end[last];
    // With 4096 blocks and 4095 bad, the main table, logical 4095, goes to 4094 and the mirror,
    // logical 4094, to 4093. Stepping below each block taken keeps two tables off the same block.
    for (uint32_t t = 0; t < m_family.table_blocks; ++t) {
        candidate = TopGoodAtOrBelow(dut, candidate, start);
        if (candidate < start || candidate == UNUSED) return FailTooManyBad(dut, last);
        const uint32_t logical = m_dev_blocks - 1 - t;
        m_maps.Set(dut, logical, candidate);
        // The log counts sockets the other way round from the index: DUT 0 is printed as 4 and DUT
        // 3 as 1.
        if (t == 0 && candidate != m_dev_blocks - 1)
            EvtLogf("Mapped socket: %d  BB/PP-table blocks to: %d ", 4 - dut, static_cast<int>(candidate));
        --candidate;
    }
    // For other program modes the partition's data keep the entries that MapSocket gave them.
    if (m_family.program != NfcBbtFamily::PROGRAM_LAST_FROM_END) return false;
    // The tables are the partition's top logical blocks (it ends at the device's last block).
    for (uint32_t k = m_family.table_blocks; k < m_part_length[last]; ++k) {
        candidate = TopGoodAtOrBelow(dut, candidate, start);
        if (candidate < start || candidate == UNUSED) return FailTooManyBad(dut, last);
        m_maps.Set(dut, m_part_end[last] - k, candidate);
        --candidate;
    }
    return false;
}

// Moves the device's top four logical blocks onto good blocks, in descending order and at most
// four places down. With 4095 and 4093 bad, logical 4095, 4094, 4093 and 4092 go to 4094, 4092,
// 4091 and 4090. Five bad blocks at the top would need a shift of five and fail the socket, as
// does a last partition that starts inside the top four.
bool BBMgr_NfcBbtMPF::PlaceTopFour(int dut) {
    if (m_max_partitions == 0) return false;
    const uint32_t last = m_max_partitions - 1;
    uint32_t logical = m_dev_blocks - 1;
    uint32_t candidate = m_dev_blocks - 1;
    uint32_t placed = 0;
    for (; placed < READ_BACK_PAGES && logical >= m_part_start[last]; ++placed) {
        candidate = TopGoodAtOrBelow(dut, candidate, 0);
        // The difference cannot wrap: both numbers start equal, and candidate falls at least as
        // fast as logical.
        if (candidate == UNUSED || logical - candidate > READ_BACK_PAGES) return FailTooManyBad(dut, last);
        m_maps.Set(dut, logical, candidate);
        if (candidate != logical)
            dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", 4 - dut, static_cast<int>(logical),
                      static_cast<int>(candidate));
        --logical;
        --candidate;
    }
    if (placed < READ_BACK_PAGES) return FailTooManyBad(dut, last);
    return false;
}

// Picks the two highest good blocks among the device's last four, the same four that the read-back
// visits, so a table placed here is found again. If 4095 of 4096 blocks is bad and the next two
// are good, the main table goes to 4094 and the mirror to 4093.
bool BBMgr_NfcBbtMPF::PlaceTopTwo(int dut) {
    uint32_t placed_at[2] = {};
    uint32_t placed = 0;
    for (uint32_t k = 1; k <= READ_BACK_PAGES && placed < 2; ++k) {
        const uint32_t candidate = m_dev_blocks - k;
        if (m_maps.IsBad(dut, candidate)) continue;
        placed_at[placed] = candidate;
        m_maps.Set(dut, m_dev_blocks - 1 - placed, candidate);
        ++placed;
    }
    if (placed == 2) {
        EvtLogf("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", 4 - dut, static_cast<int>(m_dev_blocks - 1),
                static_cast<int>(placed_at[0]), static_cast<int>(m_dev_blocks - 2), static_cast<int>(placed_at[1]));
        return false;
    }
    // Fewer than two placed means that all four blocks were looked at, so 4 - placed is the number
    // of bad ones: one good block reports 3.
    return FailSocketAtF(dut, 4 - placed, 0x5555, "Too many bad (%d) blocks in BBTs reserved blocks on DUT%d",
                         static_cast<int>(4 - placed), static_cast<int>(SocketNumChange(dut + 1)));
}

// Writes the partition table of each active socket and, for families that want it, where every
// listed bad block was mapped. The sockets run from the highest index down so that the log shows
// them in rising order.
void BBMgr_NfcBbtMPF::LogMapping() {
    if (!m_family.logs_mapping_always && m_debug == 0) return;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) {
        if ((active & (1u << i)) == 0) continue;
        for (uint32_t n = 0; n < m_max_partitions; ++n) {
            if (n == 0) m_flashapi_p->EvtLogPost("Skt P StartB EndB Size BB");
            if (!IsPartitionUsed(n)) continue;
            EvtLogf("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(4 - i), static_cast<unsigned>(n),
                    static_cast<int>(m_part_start[n]), static_cast<int>(m_part_end[n]),
                    static_cast<int>(m_part_length[n]), static_cast<int>(m_part_bad_cnt[i][n]));
        }
    }
    if (!m_family.logs_mapped_blocks) return;
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) {
        for (uint32_t j = 0; j < m_bad_blk_listed[i]; ++j) {
            const uint32_t b = m_bad_blk_table[i][j].bad_blk;
            const uint32_t entry = m_maps.At(i, b);
            // An entry equal to its own number was moved by neither the walk nor the table
            // placement. An unmapped entry is all ones and prints as -1.
            if (m_family.marks_unmoved_not_used && entry == b) {
                EvtLogf("SKT:%d, Blocks mapped %d --> Not used", 4 - i, static_cast<int>(b));
            } else {
                EvtLogf("SKT:%d, Blocks mapped %d --> %d", 4 - i, static_cast<int>(b), static_cast<int>(entry));
            }
        }
    }
}

// Gives each socket's entry from the maps, so it depends on BadBlocksReadNotify having built them.
// The plain lookup is used whatever strict_mapping in the record says.
void BBMgr_NfcBbtMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical > m_dev_blocks - 1) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Wrong Block # Passed In");
    m_maps.Translate(logical, phys);
}

// Block 0 stands for "no table seen on this socket". It cannot be confused with a real find, as
// tables are read from the last four of more than four blocks.
void BBMgr_NfcBbtMPF::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (uint32_t& block : m_found_block) block = 0;
}

// Lists the table blocks from the device's last block downwards: index 0 is the main table's
// block, index 1 the one below. Returns the logical number and leaves each socket's device block
// in blocks; -1 marks the end of the list.
int32_t BBMgr_NfcBbtMPF::GetPreProgBlock(uint32_t index, uint32_t* blocks) {
    if (index >= m_family.preprog_blocks) return -1;
    const uint32_t logical = m_dev_blocks - 1 - index;
    BlockNumTranslate(logical, blocks);
    EvtLogf(m_family.preprog_format, static_cast<int>(logical));
    return static_cast<int32_t>(logical);
}

// ---------------------------------------------------------------- table pages

bool BBMgr_NfcBbtMPF::TableBlocksGenerated() const { return !m_family.bbt_switch || m_bbt_enabled == 0; }

// Has to agree with the places where WriteMapFirstTable and WriteInterleavedTable put the record,
// or the read-back would not recognise the tables programmed here.
uint32_t BBMgr_NfcBbtMPF::SignatureOffset() const {
    return m_family.layout == NfcBbtFamily::MAP_FIRST ? m_page_size / 4 : kRecordAt;
}

// Takes the image's page from the base and replaces it for table blocks. Page 0 becomes a page per
// socket, since each socket has its own bad blocks; later pages are dropped, sent erased or left
// as the image has them, depending on the family's program mode.
void BBMgr_NfcBbtMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const bool table_block = block >= m_dev_blocks - m_family.table_blocks;
    if (!table_block) return;
    const bool generated = TableBlocksGenerated();
    if (page == 0 && m_family.layout == NfcBbtFamily::INTERLEAVED) {
        if (!m_family.details_to_event_log) {
            dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", static_cast<int>(block), static_cast<int>(page),
                      static_cast<int>(m_page_sz_bytes));
        } else if (m_family.code == NfcBbtFamily::CODE_RS_IMX35 || generated) {
            EvtLogf("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block), static_cast<int>(page),
                    static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_bbt_enabled));
        }
    }
    if (page != 0) {
        if (m_family.program == NfcBbtFamily::PROGRAM_DATA_AND_TOP) {
            data[0] = nullptr;  // only page 0 of the table blocks is programmed
        } else if (m_family.program == NfcBbtFamily::PROGRAM_LAST_TOP_FOUR) {
            // Borrows socket 0's page buffer, which is harmless to the table because page 0 is
            // built afresh each time it is asked for.
            m_pages.Fill(0, 0xFF);
            m_pages.HandOutCommon(0, mode, data);
        }
        return;
    }
    if (!generated) return;
    // Held before HandOutPerDut runs, because the pages are built from the image data that data[0]
    // points to now.
    const uint8_t* image = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildTablePage(i, block, image);
    m_pages.HandOutPerDut(mode, data);
    if (m_family.layout != NfcBbtFamily::INTERLEAVED) return;
    if (m_family.details_to_event_log)
        EvtLogf("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), static_cast<int>(page),
                m_pages[0][kRecordAt], m_pages[0][kRecordAt + 1]);
    else
        dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", static_cast<int>(block), static_cast<int>(page),
                  m_pages[0][kRecordAt], m_pages[0][kRecordAt + 1]);
}

// Prepares the page a table is written into: erased, or copied from the image, in which case the
// bytes behind the table stay the image's. The image must carry the main record even for the
// mirror block; WriteMapFirstTable then writes the record that belongs to this block.
void BBMgr_NfcBbtMPF::BuildTablePage(int dut, uint32_t block, const uint8_t* image) {
    uint8_t* page = m_pages[dut];
    const linuxbbt::Table table = TableOf(m_dev_blocks, block);
    const BadBlkTable* list = m_bad_blk_table[dut];
    const uint32_t count = m_bad_blk_listed[dut];
    if (m_family.layout == NfcBbtFamily::MAP_FIRST) {
        if (m_family.program == NfcBbtFamily::PROGRAM_DATA_AND_TOP) {
            std::memset(page, 0xFF, m_page_sz_bytes);
        } else {
            // The image carries the table's template at the block's first bytes.
            if (!linuxbbt::HasRecord(image, linuxbbt::Table::Main)) {
                EvtLogf("BB-TABLE not found in image.bin - %d", 0);
                ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Bbt0 Signature not found in image.bin");
            }
            std::memcpy(page, image, m_page_sz_bytes);
        }
        WriteMapFirstTable(page, list, count, table);
        return;
    }
    std::memset(page, 0xFF, m_page_sz_bytes);
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    if ((active & (1u << dut)) == 0) return;  // inactive sockets get the erased page
    WriteInterleavedTable(dut, page, block, list, count, table);
}

void BBMgr_NfcBbtMPF::WriteMapFirstTable(uint8_t* page, const BadBlkTable* list, uint32_t count,
                                         linuxbbt::Table table) {
    const uint32_t s = m_page_size / 4;
    std::memset(page, 0xFF, s);
    linuxbbt::WriteRecord(page + s, table, linuxbbt::kShortRecordBytes);
    linuxbbt::WriteMap(page, linuxbbt::MapPlacement::Contiguous, list, count, m_dev_blocks);
    // Must come before the codes: they are computed over the byte order the buffer ends up with,
    // and their own bytes are stored as computed.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    const uint32_t sector_code = make_ecc_512byte(page);
    // Low byte first: a code of 0x123456 is stored as 56, 34, 12. Of the record's code below, just
    // the low two bytes are kept.
    page[s + 6] = static_cast<uint8_t>(sector_code);
    page[s + 7] = static_cast<uint8_t>(sector_code >> 8);
    page[s + 8] = static_cast<uint8_t>(sector_code >> 16);
    const uint32_t record_code = make_ecc_3byte(page + s);
    page[s + 9] = static_cast<uint8_t>(record_code);
    page[s + 10] = static_cast<uint8_t>(record_code >> 8);
}

// Works in a fixed order: record and known parity, self-check, bad-block marks, byte swap, final
// codes. The self-check expects a map that is still erased, so marking a block earlier would make
// it fail; a mark or swap after StoreSectorCodes would leave codes that no longer match the page.
void BBMgr_NfcBbtMPF::WriteInterleavedTable(int dut, uint8_t* page, uint32_t block, const BadBlkTable* list,
                                            uint32_t count, linuxbbt::Table table) {
    linuxbbt::WriteRecord(page + kRecordAt, table, linuxbbt::kRecordBytes);
    std::memcpy(page + kParityAt, table == linuxbbt::Table::Main ? kMainSectorParity : kMirrorSectorParity,
                kNfcParityBytes);
    CheckSignatureSectorCode(page);
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t b = list[j].bad_blk;
        // A listed block beyond the device has no place in the map, whose size was checked for
        // m_dev_blocks blocks.
        if (b >= m_dev_blocks) continue;
        linuxbbt::MarkBad(page, m_family.map_placement, b);
        if (m_debug > 1) {
            // Four blocks share a map byte: block 10 is in map byte 2, at position 2 within it.
            // MapByteOffset turns the map byte's index into its place in the page.
            const uint32_t at = linuxbbt::MapByteOffset(m_family.map_placement, b / 4);
            const unsigned skt = SocketNumChange(dut + 1), table_at = m_dev_blocks - block;
            if (m_family.details_to_event_log)
                EvtLogf("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", skt, table_at, static_cast<int>(b),
                        static_cast<unsigned>(at), page[at], static_cast<unsigned>(b % 4));
            else
                dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", skt, table_at,
                          static_cast<int>(b), static_cast<unsigned>(at), page[at], static_cast<unsigned>(b % 4));
        }
    }
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    StoreSectorCodes(page);
}

// The codec self-check: the member's code over the signature sector as the
// table starts it must give the known answer.
void BBMgr_NfcBbtMPF::CheckSignatureSectorCode(const uint8_t* page) {
    uint8_t computed[kNfcParityBytes];
    const uint8_t* expected = page + kParityAt;
    uint32_t bytes = kNfcParityBytes;
    if (m_family.code == NfcBbtFamily::CODE_HAMMING_V1) {
        ComputeECC_V1(page, computed, 0);
        expected = kErasedSectorHamming;
        bytes = kHammingBytes;
    } else {
        // Works on a copy because the page holds the expected parity right behind the message,
        // where the coder wants 0xFF.
        uint8_t sector[kNfcMessageBytes + 1];
        std::memcpy(sector, page, kNfcMessageBytes);
        sector[kNfcMessageBytes] = 0xFF;  // the parity's first byte is not part of the code
        if (m_family.code == NfcBbtFamily::CODE_RS_IMX35) {
            ComputeNFC_ECC_IMX35(sector, computed, 0);
        } else {
            ComputeNFC_ECC_IMX25(sector, computed, 0);
        }
    }
    // The Hamming code fills just four bytes of computed, so the others are printed as 0 instead
    // of being read unset.
    if (m_debug != 0 && m_family.details_to_event_log)
        EvtLogf("ecc-SanityChk %X %X %X %X %X %X %X %X %X", computed[0], computed[1], computed[2], computed[3],
                bytes > 4 ? computed[4] : 0, bytes > 5 ? computed[5] : 0, bytes > 6 ? computed[6] : 0,
                bytes > 7 ? computed[7] : 0, bytes > 8 ? computed[8] : 0);
    for (uint32_t k = 0; k < bytes; ++k) {
        if (computed[k] == expected[k]) continue;
        EvtLogf("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(k), expected[k], computed[k]);
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Bbt0 Signature has wrong ECC value.");
    }
}

// Writes the codes of the finished page, sector by sector, each behind its sector's record place.
// In sector 0 this replaces the known parity that the self-check used. The map and byte order must
// be final by now.
void BBMgr_NfcBbtMPF::StoreSectorCodes(uint8_t* page) {
    const uint32_t sectors = SectorsWithCodes();
    for (uint32_t s = 0; s < sectors; ++s) {
        const uint32_t offset = linuxbbt::kFlashSectorBytes * s;
        uint8_t* parity = page + offset + kParityAt;
        if (m_family.code == NfcBbtFamily::CODE_HAMMING_V1) {
            uint8_t code[kHammingBytes];
            ComputeECC_V1(page, code, offset);
            std::memcpy(parity, code, kHammingBytes);
        } else {
            // The code covers bytes 0-518 of the sector; its parity's own
            // place reads erased while it is computed.
            parity[0] = 0xFF;
            // Computed into a local buffer so that the parity's place in the page is not written
            // while the coder runs.
            uint8_t code[kNfcParityBytes];
            if (m_family.code == NfcBbtFamily::CODE_RS_IMX35) {
                ComputeNFC_ECC_IMX35(page, code, static_cast<int>(offset));
            } else {
                ComputeNFC_ECC_IMX25(page, code, static_cast<int>(offset));
            }
            std::memcpy(parity, code, kNfcParityBytes);
        }
        if (m_debug != 0 && m_family.details_to_event_log &&
            (m_family.code != NfcBbtFamily::CODE_HAMMING_V1 || s == 1 || m_debug > 1))
            EvtLogf("ecc-tbl%uCheck %X %X %X %X %X %X %X %X %X", static_cast<unsigned>(s), parity[0], parity[1],
                    parity[2], parity[3], parity[4], parity[5], parity[6], parity[7], parity[8]);
    }
}

// ---------------------------------------------------------------- read-back

int BBMgr_NfcBbtMPF::BB_InitialHandleBBMark() {
    // -1 means that no socket has shown a table in this scan; BB_GetBadBlockInfo relies on it.
    m_found_index = -1;
    // Each scan judges the devices now in the sockets: a table found by an
    // earlier scan (before a device was changed) does not count.
    for (uint32_t& block : m_found_block) block = 0;
    // DecodeTable only adds bits, so marks left from an earlier scan would stay in the result.
    if (m_bad_info != nullptr) std::memset(m_bad_info, 0, m_dev_blocks);
    return 1;
}

// Names the page to read for each step: on 4096 blocks, index 0 to 3 give page 0 of blocks 4092 to
// 4095. The rising order brings a mirror up before the main table above it. 0 tells the caller
// that there is no such page.
int BBMgr_NfcBbtMPF::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index >= static_cast<int>(READ_BACK_PAGES)) return 0;
    block = static_cast<int>(m_dev_blocks - READ_BACK_PAGES) + index;
    page = 0;
    return 1;
}

// Looks for a table record in the page read from each active socket and decodes it if found.
// Returns 1 while reading should go on and 0 to stop.
int BBMgr_NfcBbtMPF::BB_TableAnalyzeResult(int index, uint16_t** data) {
    if (index < 0 || index >= static_cast<int>(READ_BACK_PAGES) || data == nullptr) return 0;
    RefreshDebugLevel();
    const uint32_t block = m_dev_blocks - READ_BACK_PAGES + static_cast<uint32_t>(index);
    if (index == 0 && m_family.layout == NfcBbtFamily::MAP_FIRST)
        EvtLogf("%s Searching BBTABLE pageindex:#%d %x", m_family.search_prefix, index,
                static_cast<unsigned>(m_page_size));
    if (m_family.details_to_event_log && ((index == 0 && m_debug != 0) || (index < 10 && m_debug > 2)))
        EvtLogf("%s Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", m_family.search_prefix, index,
                static_cast<unsigned>(block), static_cast<unsigned>(m_page_size));
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0 || data[i] == nullptr) continue;
        uint8_t* page = m_pages[i];
        BBTable_Flexmemcpy(page, data[i], m_page_sz_words, 0);
        // Undoes the swap made when a table is written, so that record and map are found at the
        // same byte offsets.
        if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
        if (m_family.layout == NfcBbtFamily::INTERLEAVED && m_debug > 1) {
            if (m_family.details_to_event_log)
                EvtLogf("%s Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", m_family.search_prefix, i,
                        static_cast<unsigned>(block), index, static_cast<unsigned>(m_page_size),
                        static_cast<unsigned>(active), static_cast<unsigned>(i), page[kRecordAt], page[kRecordAt + 1]);
            else
                dbgprintf("%s Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n", m_family.search_prefix,
                          i, static_cast<unsigned>(block), index, static_cast<unsigned>(m_page_size),
                          static_cast<unsigned>(active), static_cast<unsigned>(i), page[kRecordAt],
                          page[kRecordAt + 1]);
        }
        const uint8_t* record = page + SignatureOffset();
        const bool main = linuxbbt::HasRecord(record, linuxbbt::Table::Main);
        // A mirror counts just while the socket has no table yet, whereas a main table is decoded
        // whenever it appears. After a mirror, the main table's marks are added to those already
        // collected.
        const bool mirror =
            m_family.accepts_mirror && m_found_block[i] == 0 && linuxbbt::HasRecord(record, linuxbbt::Table::Mirror);
        if (!main && !mirror) continue;
        DecodeTable(i, index, page);
    }
    // The other placements have all four pages read. This one stops early once each active socket
    // has shown a table, even if that was the mirror.
    if (m_family.placement != NfcBbtFamily::PLACE_TOP_TWO) return 1;
    // Reading goes on while an active socket still has no table.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) != 0 && m_found_block[i] == 0) return 1;
    return 0;
}

// Turns the map of one socket's table into bits of m_bad_info and records where the table was
// found. The block that holds the table is treated apart: its mark does not make it a bad block
// but goes to OwnBlockMarked.
void BBMgr_NfcBbtMPF::DecodeTable(int dut, int index, const uint8_t* page) {
    const uint32_t block = m_dev_blocks - READ_BACK_PAGES + static_cast<uint32_t>(index);
    const bool found_line = m_family.debug == NfcBbtFamily::DEBUG_EACH_USE ? m_debug > 1 : m_debug != 0;
    if (!m_family.details_to_event_log) {
        dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", 4 - dut, static_cast<int>(block), index);
    } else if (found_line) {
        EvtLogf("BB-Signature found in device: %d  block: %d  index: %d", 4 - dut, static_cast<int>(block), index);
    }
    // Map bytes lie in the main area and cover the device's blocks.
    const uint32_t map_bytes = std::min(m_mainarea_sz_bytes, m_dev_blocks / 4);
    linuxbbt::ForEachBadBlock(page, m_page_sz_bytes, m_family.map_placement, map_bytes, [&](uint32_t b) {
        if (b >= m_dev_blocks) return;
        if (b == block) {
            OwnBlockMarked(dut, index, linuxbbt::MapByteOffset(m_family.map_placement, b / 4));
            return;
        }
        m_bad_info[b] |= static_cast<uint8_t>(1u << dut);
    });
    // A later table replaces the earlier position. m_found_index is shared by the sockets, so it
    // tells that some socket has a table, not which one.
    m_found_block[dut] = block;
    m_found_index = index;
}

// Decides what a table that marks its own block does to the host's erase and program lists. The
// change names no socket, so it applies to the whole job. Unless the family picks the block just
// read, it concerns the device's last block, whichever table was found.
void BBMgr_NfcBbtMPF::OwnBlockMarked(int dut, int index, uint32_t map_byte) {
    const int block = static_cast<int>(m_dev_blocks - READ_BACK_PAGES) + index;
    uint32_t target = m_dev_blocks - 1;
    bool enable = true;
    switch (m_family.own_mark) {
        case NfcBbtFamily::OWN_BY_LEVEL: {
            // Level 0 leaves the lists alone, level 1 switches the block off, and a higher level
            // switches it on.
            if (m_debug == 0) return;
            enable = m_debug > 1;
            const char* action = enable ? "Enabling" : "Disabling";
            if (m_family.code == NfcBbtFamily::CODE_RS_IMX35) {
                EvtLogf("BBmark found: s:%d b:%d i:%d ofst:%x, %s Erase & Program for BBTABLE block.", dut, block, index,
                        static_cast<unsigned>(map_byte), action);
            } else {
                EvtLogf("BBmark found: s:%d b:%d i:%d, %s Erase & Program for BBTABLE block.", dut, block, index,
                        action);
            }
            break;
        }
        case NfcBbtFamily::OWN_ENABLE_IF_DEBUG:
            if (m_debug == 0) return;
            EvtLogf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", dut, block, index);
            break;
        case NfcBbtFamily::OWN_ENABLE_READ_BLOCK:
            target = static_cast<uint32_t>(block);
            dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", dut, block, index);
            break;
    }
    m_flashapi_p->BlockEnableSet(BLOCK_ERASE, target, enable ? 1 : 0);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, target, enable ? 1 : 0);
    m_flashapi_p->BlockEnableCommit();
}

// Hands over the collected marks, one byte per block with a bit per socket; info must have room
// for m_dev_blocks bytes. False means that no socket had a table. If some had one and others did
// not, the active sockets without one are failed as a mix of fresh and programmed devices, and the
// marks are still delivered.
bool BBMgr_NfcBbtMPF::BB_GetBadBlockInfo(uint8_t* info) {
    if (info == nullptr || m_found_index == -1) return false;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0 || m_found_block[i] != 0) continue;
        // No socket left: the failure ends the scan.
        if (FailSocketAtF(i, 0x4242, 1, "Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_found_index)))
            break;
    }
    std::memcpy(info, m_bad_info, m_dev_blocks);
    return true;
}
