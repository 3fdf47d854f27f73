#include "bbm/families/BBMgr_MonahansTable.h"

#include <cstdio>
#include <cstring>

#include "ecc/MonahansEcc.h"
#include "ecc/Monahans_BCH.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kSpareArea = "Spare area";
const char* const kFillFF = "MON: Force filling FF to reserved bad block tables";
const char* const kNextBlock = "MON: Next Block of Reserved Area";

constexpr uint16_t kMagic = 0x524E;  // 'N' 'R' as a low-byte-first word
constexpr uint32_t kUnreplaced = 0xFFFF;
constexpr uint32_t kBootRomParitySpare = 32;
constexpr uint32_t kBootRomParityBytes = 30;

}  // namespace

BBMgr_MonahansTable::BBMgr_MonahansTable(const MonahansMember& member, const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size, p.spare_size, p.flash_api,
                  p.data_width, p.die_start, p.die_img_start, p.die_end, p.die_img_end, p.whole_max_size, 0),
      m_reserved_blks(16),
      m_reserved_next_blk(p.dev_blocks),
      m_member(member) {}

void BBMgr_MonahansTable::Initialize() {
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_member.class_name, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_spare_sz_words * m_dev_word_size != SPARE_BYTES)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Only Large page devices supportted by this BBM now");
    ReadReserved();
    ReadMemberSettings();
    CheckPool();
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_reserved_blks));
    SwitchOffTopBlocks();
    const char* const short_of_memory = "No Enough memory allocated\n";
    m_replace_blk_p.Allocate(m_flashapi_p, m_reserved_blks > 0 ? m_reserved_blks : 1, 0, short_of_memory);
    m_table_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, short_of_memory);
}

void BBMgr_MonahansTable::ReadReserved() {
    uint32_t reserved = m_reserved_blks;
    RequireSetting(m_member.reserved_setting, &reserved, MISSED_SPECIAL_FEATURE);
    if (reserved > m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "the value of '%s' is over range!", m_member.reserved_setting);
    m_reserved_blks = reserved;
    // The table must leave room in the main area; every member checks it.
    if (uint64_t{TableBytes()} >= m_mainarea_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No Enough space for the BB table\n");
}

void BBMgr_MonahansTable::ReadMemberSettings() {
    uint32_t value = 0;
    if (m_flashapi_p->SFValueGet(kSpareArea, &value) && value != 0) {
        m_update_ecc = true;
        dbgprintf("Need to Update ECC field\n");
    }
    value = 0;
    if (m_member.has_fill_setting && m_flashapi_p->SFValueGet(kFillFF, &value)) m_fill_ff = value == 1;
    m_flashapi_p->SFValueGet(kNextBlock, &m_reserved_next_blk);
}

// The pool's lowest block must lie above the programmed blocks, and the block
// the allocation starts from (N - 1 downward, S upward) on the device.
void BBMgr_MonahansTable::CheckPool() {
    if (m_reserved_blks == 0) return;  // no pool, nothing replaced
    const int64_t lowest = m_reserved_downward ? int64_t{m_reserved_next_blk} - m_reserved_blks : m_reserved_start_blk;
    const int64_t first = m_reserved_downward ? int64_t{m_reserved_next_blk} - 1 : m_reserved_start_blk;
    const uint32_t programmed = NumBlocksProgGet();
    if (lowest < programmed || first >= m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "%s: the reserved blocks from %lld must lie above the programmed blocks 0-%u and start on the device "
              "(%u blocks).",
              m_member.pool_setting, static_cast<long long>(lowest), static_cast<unsigned>(programmed - 1),
              static_cast<unsigned>(m_dev_blocks));
}

void BBMgr_MonahansTable::SwitchOffTopBlocks() {
    for (uint32_t b = m_dev_blocks - m_reserved_blks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
}

uint32_t BBMgr_MonahansTable::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks - m_reserved_blks;
    return m_img_blocks < room ? m_img_blocks : room;
}

// ---------------------------------------------------------------- replacements and tables

uint32_t BBMgr_MonahansTable::ListedIn(int dut, uint32_t low, uint32_t high) const {
    return ListedBad(dut).CountIn(low, uint64_t{high} + 1);
}

// The rank-th block below N that is not listed (N - 1 the first).
uint32_t BBMgr_MonahansTable::Downward(int dut, uint32_t rank) const {
    const int64_t top = m_reserved_next_blk;
    int64_t x = top - rank;
    for (;;) {
        const uint32_t k = x < 0 ? 0 : ListedIn(dut, static_cast<uint32_t>(x), static_cast<uint32_t>(top - 1));
        const int64_t next = top - rank - k;
        if (next == x || next < 0) return static_cast<uint32_t>(next < 0 ? UINT32_MAX : next);
        x = next;
    }
}

// The rank-th block from S upward that is not listed.
uint32_t BBMgr_MonahansTable::Upward(int dut, uint32_t rank) const {
    const uint64_t start = m_reserved_start_blk;
    uint64_t x = start + rank - 1;
    for (;;) {
        if (x >= m_dev_blocks) return UINT32_MAX;
        const uint64_t next = start + rank - 1 + ListedIn(dut, m_reserved_start_blk, static_cast<uint32_t>(x));
        if (next == x) return static_cast<uint32_t>(x);
        x = next;
    }
}

bool BBMgr_MonahansTable::AllocateReplacements(int dut) {
    const uint32_t programmed = NumBlocksProgGet();
    for (uint32_t j = 0; j < m_bad_blk_listed[dut]; ++j) {
        const uint32_t bad = m_bad_blk_table[dut][j].bad_blk;
        const uint32_t rank = ListedIn(dut, 0, bad);
        const uint32_t x = m_reserved_downward ? Downward(dut, rank) : Upward(dut, rank);
        m_replace_blk_p[dut][j] = x;
        if (bad < programmed && (x < programmed || x >= m_dev_blocks)) {
            EvtLogf("No reserved block left for bad block %d on DUT%d: its replacement %d would be a programmed "
                    "block or beyond the device\n",
                    static_cast<int>(bad), static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(x));
            return false;
        }
    }
    return true;
}

void BBMgr_MonahansTable::Store16(uint8_t* p, uint32_t value) const {
    if (m_dev_word_size == 2)
        StoreBE16(p, static_cast<uint16_t>(value));
    else
        StoreLE16(p, static_cast<uint16_t>(value));
}

void BBMgr_MonahansTable::BuildTable(int dut) {
    uint8_t* page = m_table_page_p[dut];
    m_table_page_p.Fill(dut, 0xFF);
    Store16(page, kMagic);
    Store16(page + 2, m_bad_blk_listed[dut]);
    const uint32_t pool_start = m_reserved_next_blk > m_reserved_blks ? m_reserved_next_blk - m_reserved_blks : 0;
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t bad = m_bad_blk_table[dut][k].bad_blk;
        Store16(page + 4 + 4 * k, bad);
        Store16(page + 6 + 4 * k, bad >= pool_start ? kUnreplaced : m_replace_blk_p[dut][k]);
    }
}

bool BBMgr_MonahansTable::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_replaced[i] = 0;
        if (m_bad_blk_listed[i] > m_reserved_blks) {
            if (FailSocketF(i, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                            static_cast<int>(m_bad_blk_listed[i]), static_cast<int>(SocketNumChange(i + 1)),
                            static_cast<int>(m_reserved_blks)))
                no_socket_left = true;
            continue;
        }
        if (!AllocateReplacements(i)) {
            if (FailSocket(i, nullptr)) no_socket_left = true;
            continue;
        }
        m_replaced[i] = m_bad_blk_listed[i];
        BuildTable(i);
    }
    return no_socket_left;
}

void BBMgr_MonahansTable::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = logical;
        // A failed socket has no replacements; its blocks keep their numbers.
        const uint32_t k = ListedBad(i, m_replaced[i]).IndexOf(logical);
        if (k < m_replaced[i]) phys[i] = m_replace_blk_p[i][k];
        if (phys[i] >= m_dev_blocks) FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}

// ---------------------------------------------------------------- page data

void BBMgr_MonahansTable::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (block != 0) return;
    const uint32_t table_page = m_pages_per_blk - 1;
    if (page < table_page) {
        if (m_fill_ff && page + FILLED_PAGES >= m_pages_per_blk)
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
        return;
    }
    const uint8_t* image = data[0];
    const uint32_t table = TableBytes();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* out = m_table_page_p[i];
        std::memcpy(out + table, image + table, m_page_sz_bytes - table);
        if (m_update_ecc) EccStep(out);
    }
    m_table_page_p.HandOutPerDut(mode, data);
}

void BBMgr_MonahansTable::PlaceSectorEcc(uint8_t* page, uint32_t sector, const uint8_t* ecc, bool keep_order) const {
    uint8_t* at = page + m_mainarea_sz_bytes + SECTOR_ECC_SPARE + 6 * sector;
    const bool exchange = m_dev_word_size == 2 && !keep_order;
    for (uint32_t b = 0; b < 6; ++b) at[exchange ? b ^ 1u : b] = ecc[b];
}

void BBMgr_MonahansTable::SixByteEcc(uint8_t* page) const {
    for (uint32_t j = 0; j < Sectors(); ++j) {
        uint8_t ecc[kMonahansEccBytes];
        ECC_Monahans_6BYTE(page + kMonahansSectorBytes * j, ecc, static_cast<uint8_t>(m_dev_word_size));
        PlaceSectorEcc(page, j, ecc);
    }
}

void BBMgr_MonahansTable::OnChipEccRoom(uint8_t* page) const {
    for (uint32_t j = 0; j < Sectors(); ++j) std::memset(page + m_mainarea_sz_bytes + 8 + 16 * j, 0xFF, 8);
}

void BBMgr_MonahansTable::BootRomEcc(uint8_t* page, bool byte_view) {
    uint8_t parity[kBootRomParityBytes];
    if (byte_view && m_dev_word_size == 2) {
        uint8_t* copy = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (copy == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No Enough memory allocated\n");
        // Every word of the page, so that the parity covers the 2080 bytes as stored.
        BBMgr_SwapEndian(page, m_page_sz_bytes, copy, 16);
        CalBootRomEcc(copy, parity);
        m_flashapi_p->Free(copy);
    } else {
        CalBootRomEcc(page, parity);
    }
    uint8_t* spare = page + m_mainarea_sz_bytes + kBootRomParitySpare;
    // Reversed; on x16 devices each word's high byte first, as the buffer holds it.
    for (uint32_t k = 0; k < kBootRomParityBytes; ++k) {
        const uint32_t at = m_dev_word_size == 2 ? k ^ 1u : k;
        spare[at] = parity[kBootRomParityBytes - 1 - k];
    }
}

BBMgr_MonahansTable::~BBMgr_MonahansTable() {
    m_replace_blk_p.Release(m_flashapi_p);
    m_table_page_p.Release(m_flashapi_p);
    dbgprintf("%s: dtor\n", m_member.class_name);
}
