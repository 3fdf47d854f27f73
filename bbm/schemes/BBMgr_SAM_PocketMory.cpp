// "Samsung PocketMory Filesystem" (ID 111): one, two or four banks, each
// divided into the same seven areas of the "PocketMory N ..." settings
// (block numbers within a bank):
//
//   0 .. Start1 - 1     pad            area 4  block pairs, bad ones replaced from area 6
//   area 1  identity                   area 5  VFL context block (four candidates)
//   area 2  TOC: first good block      area 6  VFS reserve: the replacement blocks
//   area 3  good block pairs (bank 0)  area 7  block pairs, bad ones replaced from area 6
//
// Per socket and bank the scheme builds a VFL context (the bank's bad blocks
// and their reserve entries, a bad-block bitmap, the candidates' state) and
// programs it as page 0 of the chosen candidate; the bank's first block
// carries the candidates' state in its second-to-last page. Generated pages
// have their own spare layout with the BCH code of each 512-byte sector.
// Image pages that are all 0xFF are not programmed.
//
// VFL context (2012 bytes, low byte first; bank-relative block numbers):
//   0 bank | 4 ten q + i (q = Start7 / a) | 24 0xFF x 110 | 134 0 | 136 0xFFFFFFFF
//   140 current candidate | 144 bad count | 146 0 | 148 0 | 150 bad count / a rounded up
//   152 E[0..799]: the bad blocks of area 4 and of area 7 upwards, E[n] replaced by
//       reserve block Start6 + n; 0xFFFF marks a bad reserve block, 0 a free one
//   1752 bitmap, a bit per 8 blocks (0 = a recorded bad block) | 2008 candidates (1 = bad)
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "ecc/BchM13T4Even.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr int kAreas = 7;
constexpr uint32_t kUnused = 0xFFFFFFFF;
constexpr uint32_t kEntries = 800;
constexpr uint32_t kCandidates = 4;
constexpr uint32_t kBitmapBytes = 256;
constexpr uint32_t kSector = 512;
constexpr uint16_t kBadReserve = 0xFFFF;

// Byte offsets of the VFL context.
enum : uint32_t {
    kCtxBank = 0, kCtxList = 4, kCtxListFill = 24, kCtxZero134 = 134, kCtxOnes = 136, kCtxCurrent = 140,
    kCtxBadCount = 144, kCtxZero146 = 146, kCtxZero148 = 148, kCtxHalfCount = 150, kCtxEntries = 152,
    kCtxBitmap = 1752, kCtxCandidates = 2008, kCtxBytes = 2012,
};

// One bank's VFL context of one socket.
struct VflContext {
    uint32_t current = 3;
    uint16_t bad_count = 0;
    uint16_t half_count = 0;
    uint16_t entries[kEntries] = {};
    uint32_t listed = 0;  // bad blocks written to the entries
    uint8_t bitmap[kBitmapBytes];
    uint8_t candidates[kCandidates];
};

// The spare layout of a generated page: sector codes for 2048- and 4096-byte main areas.
struct SpareLayout {
    uint32_t main_bytes;
    uint32_t sectors;
    uint32_t first_code;  // spare byte of sector 0's code, then every 8 bytes
    uint32_t spare_code;  // spare byte of the code over the spare's own bytes 4 .. spare_code - 1
};
constexpr SpareLayout kSpareLayouts[] = {{2048, 4, 16, 48}, {4096, 8, 24, 88}};

}  // namespace

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    ~BBMgr_SAMSUNG_Pocketmory() override {
        m_map.Release(m_flashapi_p);
        m_contexts.Release(m_flashapi_p);
        m_pages.Release(m_flashapi_p);
        dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
    }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return m_img_blocks; }
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_map[i][logical];
    }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;

    // 1 when the block is good on the socket, 0 when it is listed bad.
    int CheckInitialBad(uint32_t block, int socket) const { return ListedBad(socket).Has(block) ? 0 : 1; }
    void MakeVFLCxtLs();
    bool MapBlocks();
    // The spare area of a generated page (kind 0: the candidates page, 1: the context page).
    void MakeSpareData(const uint8_t* page, uint8_t* spare, int kind) const;
    // The 7-byte sector code of `length` bytes.
    static void enc_reg(uint32_t length, const uint8_t* data, uint8_t parity[7]) {
        ecc::BchM13T4EvenParity(data, length, parity);
    }

    // The page of a bank's first block that carries the candidates' state:
    // the second-to-last page of the block (page 126 of a 128-page block).
    uint32_t CandidatePage() const { return m_pages_per_blk - 2; }

private:
    uint32_t m_start[kAreas + 1] = {}, m_end[kAreas + 1] = {}, m_length[kAreas + 1] = {}, m_option[kAreas + 1] = {};
    uint32_t m_dwTotBankNum = 1;
    uint32_t m_bank_phys[MAX_SOCKET_NUM] = {};
    uint32_t m_bank_log[MAX_SOCKET_NUM] = {};
    uint32_t m_dwPad[kAreas + 1] = {};
    uint32_t m_factor = 1;  // a: 2 when Option1 bits 16-19 are set
    DutArrays<uint32_t> m_map;
    DutArrays<VflContext> m_contexts;  // m_dwTotBankNum per socket
    SchemePages m_pages;

    uint32_t BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
    VflContext& Context(int dut, uint32_t bank) const { return m_contexts[dut][bank]; }
    bool Good(int dut, uint32_t bank, uint32_t block) const { return CheckInitialBad(m_bank_phys[bank] + block, dut) == 1; }
    // The candidate block of byte k: one computation for the context and the map.
    uint32_t Candidate(uint32_t k) const { return m_start[5] + m_factor * k; }
    void ReadSettings();
    void CheckLayout() const;
    void CheckDevice() const;
    void SetProgramList();
    void MapPairs(int dut, uint32_t bank, uint32_t area, uint32_t limit, bool* failed);
    void ContextPage(int dut, uint32_t bank, uint8_t* page) const;
};

void BBMgr_SAMSUNG_Pocketmory::ReadSettings() {
    static const char* const kFields[] = {"Start", "End", "Length", "Option"};
    for (int n = 1; n <= kAreas; ++n) {
        uint32_t* values[] = {&m_start[n], &m_end[n], &m_length[n], &m_option[n]};
        for (int f = 0; f < 4; ++f) {
            char name[48];
            std::snprintf(name, sizeof name, "PocketMory %d %s", n, kFields[f]);
            SFValueGetPrivate(name, values[f], __LINE__, __FILE_NAME__);
        }
        if (m_end[n] > m_dev_blocks && m_end[n] != kUnused)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition End Address exceeds device size.");
    }
}

// The layout must fit one bank and the context: the areas in order, area 7
// within the bank and no longer than its end, the reserve within the
// context's entries, the bank within the bitmap and 16-bit block numbers.
void BBMgr_SAMSUNG_Pocketmory::CheckLayout() const {
    for (int n = 2; n <= kAreas; ++n)
        if (m_start[n] < m_start[n - 1] || m_start[n] - m_start[n - 1] < m_length[n - 1])
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PocketMory %d Start lies inside area %d.", n, n - 1);
    // One bank may end at the device's block count (the settings' own limit);
    // with more banks the next bank's logical blocks start at End + 1, which
    // must stay inside the bank.
    const uint64_t end7 = m_end[7];
    if (m_dwTotBankNum > 1 ? end7 >= BankBlocks() : end7 > BankBlocks())
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PocketMory 7 End lies beyond the bank of %u blocks.",
              BankBlocks());
    // Area 7 may be empty (End one below Start); further below, its pad would
    // count back through the whole 32-bit range.
    if (end7 + 1 < m_start[7])
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PocketMory 7 End lies below PocketMory 7 Start.");
    if (uint64_t{m_start[7]} + m_length[7] > end7 + 1)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PocketMory 7 Length reaches beyond PocketMory 7 End.");
    if (m_start[7] - m_start[6] > kEntries)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PocketMory 6 holds more than %u reserve blocks.", kEntries);
    // An End of all ones is no end: the TOC runs to the bank's end.
    if (m_end[2] < m_start[2] || (m_end[2] >= BankBlocks() && m_end[2] != kUnused))
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "PocketMory 2 End lies before PocketMory 2 Start or beyond the bank.");
    if (m_start[2] >= BankBlocks())
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PocketMory 2 Start lies beyond the bank of %u blocks.",
              BankBlocks());
    if (BankBlocks() > kBitmapBytes * 64 || BankBlocks() > kBadReserve)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "A bank of %u blocks is larger than the VFL context describes.",
              BankBlocks());
    if (m_pages_per_blk < 2)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "A block of %u pages has no page for the VFL candidates.",
              m_pages_per_blk);
}

// The generated pages need a main area that holds the whole VFL context, and
// a bus on which their spare (0xFF 0x00 first) is no bad-block mark: on a
// 16-bit device that pair is the mark word, which the data-file mark check
// refuses and every later power-up reads as a factory bad block.
void BBMgr_SAMSUNG_Pocketmory::CheckDevice() const {
    if (m_mainarea_sz_bytes < kCtxBytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "A main area of %u bytes cannot hold the VFL context of %u bytes.", m_mainarea_sz_bytes, kCtxBytes);
    if (m_dev_word_size != 1)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Samsung PocketMory Filesystem needs an 8-bit device with \"Check BB Marker In DataFile\" on: on a "
              "16-bit device its VFL context page's spare (0xFF 0x00) is a bad-block mark.");
}

void BBMgr_SAMSUNG_Pocketmory::SetProgramList() {
    for (int n = kAreas; n >= 1; --n) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const uint32_t o = m_bank_log[b];
            uint32_t x = m_start[n];
            if (n == 1) {
                m_dwPad[n] = m_start[1];
            } else if (n < kAreas) {
                m_dwPad[n] = m_start[n] - (m_start[n - 1] + m_length[n - 1]);
            } else {
                // The pad after area 7: the blocks behind its length up to its end.
                x = m_end[7] + 1;
                m_dwPad[n] = x - (m_start[7] + m_length[7]);
            }
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b),
                      static_cast<int>(m_start[n]), n, static_cast<int>(m_dwPad[n]));
            // A pad that reaches the device's end (area 7 ending at the block count) stops there.
            for (uint32_t j = 1; j <= m_dwPad[n]; ++j)
                if (o + x - j < m_dev_blocks) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, o + x - j, 0);
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, o + m_start[5], 1);
        }
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
    }
    // The reserve holds the replacements and nothing of its own: its blocks
    // in place would be blank-checked and programmed where a replacement (or
    // a bad reserve block) lies.
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
        for (uint32_t block = m_start[6]; block < m_start[7] && m_bank_log[b] + block < m_dev_blocks; ++block)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_bank_log[b] + block, 0);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory::Initialize\n");
    CheckDevice();
    BadBlockMgr::Initialize();
    ReadSettings();
    const uint32_t option = m_option[1];
    m_dwTotBankNum = ((option & 0x0F000000) ? 2 : 1) * ((option & 0xF0000000) ? 2 : 1);
    m_factor = (option & 0x000F0000) ? 2 : 1;
    dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
    for (uint32_t b = 0; b < MAX_SOCKET_NUM; ++b) {
        m_bank_phys[b] = b < m_dwTotBankNum ? b * BankBlocks() : 0;
        m_bank_log[b] = b < m_dwTotBankNum ? b * (m_end[7] + 1) : 0;
    }
    CheckLayout();
    SetProgramList();
    m_map.Allocate(m_flashapi_p, m_dev_blocks, kUnused);
    m_contexts.Allocate(m_flashapi_p, m_dwTotBankNum, VflContext{});
    m_pages.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
            if (CheckInitialBad(m_bank_phys[b], i) == 0) {
                if (FailSocketF(i, "System block is bad, %d bad block in socket %d \n", static_cast<int>(m_bank_phys[b]),
                                static_cast<int>(SocketNumChange(i + 1))))
                    no_socket_left = true;
            }
    if (no_socket_left) return true;
    return MapBlocks();
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
    const uint32_t bank_end = BankBlocks();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            VflContext& c = Context(s, b);
            c = VflContext{};
            std::memset(c.bitmap, 0xFF, sizeof c.bitmap);
            uint32_t bad = 0;
            for (uint32_t block = m_start[4]; block < bank_end; ++block)
                if (!Good(s, b, block)) ++bad;
            c.bad_count = static_cast<uint16_t>(bad);
            c.half_count = static_cast<uint16_t>(m_factor == 1 ? bad : (bad + 1) / 2);
            const uint32_t reserve = m_start[7] - m_start[6];
            for (uint32_t n = 0; n < reserve; ++n) c.entries[n] = Good(s, b, m_start[6] + n) ? 0 : kBadReserve;
            // Each bad block takes the next entry whose reserve block is good.
            uint32_t next = 0;
            auto record = [&](uint32_t block) {
                while (next < reserve && c.entries[next] == kBadReserve) ++next;
                if (next >= reserve) {
                    ++c.listed;  // counted, with no reserve block left: the socket fails
                    return;
                }
                c.entries[next++] = static_cast<uint16_t>(block);
                ++c.listed;
                c.bitmap[block / 64] &= static_cast<uint8_t>(~(0x80u >> (block / 8 % 8)));
            };
            for (uint32_t block = m_start[4]; block < m_start[5]; ++block)
                if (!Good(s, b, block)) record(block);
            for (uint32_t block = m_start[7]; block < bank_end; ++block)
                if (!Good(s, b, block)) record(block);
            std::memset(c.candidates, 0xFF, sizeof c.candidates);
            for (uint32_t k = 0; k < kCandidates; ++k)
                if (Candidate(k) < m_start[6]) c.candidates[k] = Good(s, b, Candidate(k)) ? 0 : 1;
        }
    }
}

// Area 4 or 7 of a bank: each block of the pairs from Start up to Start +
// Length stays in place when good and goes to its reserve entry when bad;
// blocks from `limit` on belong to the next area and are left alone.
void BBMgr_SAMSUNG_Pocketmory::MapPairs(int dut, uint32_t bank, uint32_t area, uint32_t limit, bool* failed) {
    const uint32_t o = m_bank_log[bank], p = m_bank_phys[bank];
    const VflContext& c = Context(dut, bank);
    for (uint32_t m = m_start[area]; m <= m_start[area] + m_length[area]; m += 2) {
        for (uint32_t block = m; block < m + 2 && block < limit; ++block) {
            if (Good(dut, bank, block)) {
                m_map[dut][o + block] = p + block;
                continue;
            }
            // The entry that records the block by its number within the bank.
            const uint32_t reserve = m_start[7] - m_start[6];
            uint32_t n = 0;
            while (n < reserve && c.entries[n] != block) ++n;
            if (n >= reserve) {
                *failed = true;  // no good reserve block left for it
                continue;
            }
            m_map[dut][o + block] = p + m_start[6] + n;
        }
    }
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    MakeVFLCxtLs();
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
            for (uint32_t k = 0; k < BankBlocks(); ++k) m_map[i][m_bank_log[b] + k] = m_bank_phys[b] + k;
        bool toc_short = false, reserve_short = false, pairs_short = false, no_context = false;
        for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const uint32_t o = m_bank_log[b], p = m_bank_phys[b];
            // The TOC's blocks within the bank (an End of all ones runs to the bank's end).
            const uint32_t toc_last = std::min(m_end[2], BankBlocks() - 1);
            uint32_t n = 0;
            for (uint32_t block = m_start[2]; block <= toc_last; ++block)
                if (!Good(i, b, block)) ++n;
            if (uint64_t{m_end[2]} - m_start[2] + 1 < uint64_t{m_length[2]} + n) toc_short = true;
            n = 0;
            for (uint32_t block = 0; block < BankBlocks(); ++block)
                if (!Good(i, b, block) && ((block >= m_start[4] && block <= m_end[4]) ||
                                           (block >= m_start[7] && block <= m_end[7])))
                    ++n;
            if (m_end[6] - m_start[6] < n) reserve_short = true;

            uint32_t m = m_start[2];
            while (m < toc_last && !Good(i, b, m)) ++m;
            if (!Good(i, b, m)) toc_short = true;
            m_map[i][o + m_start[2]] = p + m;

            if (b == 0) {
                // Good pairs for the area's logical blocks, searched up to one pair beyond its length.
                uint32_t logical = m_start[3];
                const uint32_t logical_end = m_start[3] + (m_length[3] + 1) / 2 * 2;
                for (uint32_t pm = m_start[3]; pm <= m_start[3] + m_length[3] && pm + 1 <= m_end[3] &&
                                               logical < logical_end; pm += 2)
                    if (Good(i, b, pm) && Good(i, b, pm + 1)) {
                        m_map[i][logical++] = pm;
                        m_map[i][logical++] = pm + 1;
                    }
                if (logical < logical_end) pairs_short = true;
            }
            MapPairs(i, b, 4, m_start[5], &reserve_short);
            MapPairs(i, b, 7, BankBlocks(), &reserve_short);
            if (Context(i, b).listed > m_start[7] - m_start[6]) reserve_short = true;

            VflContext& c = Context(i, b);
            uint32_t k = 0;
            while (k < kCandidates && c.candidates[k] != 0) ++k;
            if (k == kCandidates) {
                no_context = true;
                continue;
            }
            c.current = (k + 3) % kCandidates;
            m_map[i][o + m_start[5]] = p + Candidate(k);
        }
        const int socket = static_cast<int>(SocketNumChange(i + 1));
        if (toc_short && FailSocketF(i, "Not enough blocks in TOC on DUT%d \n", socket)) no_socket_left = true;
        if (reserve_short && FailSocketF(i, "Not enough blocks in VFS reserved area on DUT%d \n", socket))
            no_socket_left = true;
        if (pairs_short && FailSocketF(i, "Not enough good block pairs in area 3 on DUT%d \n", socket))
            no_socket_left = true;
        if (no_context && FailSocketF(i, "No good VFL context block on DUT%d \n", socket)) no_socket_left = true;
    }
    return no_socket_left;
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const uint8_t* page, uint8_t* spare, int kind) const {
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = 0xFF;
    spare[3] = 0xFF;
    const SpareLayout* layout = nullptr;
    for (const SpareLayout& l : kSpareLayouts)
        if (l.main_bytes == m_mainarea_sz_bytes) layout = &l;
    if (layout == nullptr) return;
    std::memset(spare + 4, 0xFF, layout->first_code - 4);
    spare[8] = kind == 0 ? 0xFF : 0x00;
    for (uint32_t s = 0; s < layout->sectors; ++s) {
        uint8_t* code = spare + layout->first_code + 8 * s;
        enc_reg(kSector, page + kSector * s, code);
        code[7] = 0x00;
    }
    // The spare's own bytes 4 onwards, filled to a sector with 0xFF, coded twice.
    uint8_t sector[kSector];
    std::memset(sector, 0xFF, sizeof sector);
    std::memcpy(sector, spare + 4, layout->spare_code - 4);
    uint8_t* code = spare + layout->spare_code;
    enc_reg(kSector, sector, code);
    code[7] = 0x00;
    std::memcpy(code + 8, code, 8);
}

void BBMgr_SAMSUNG_Pocketmory::ContextPage(int dut, uint32_t bank, uint8_t* page) const {
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memset(page, 0x00, m_mainarea_sz_bytes);
    const VflContext& c = Context(dut, bank);
    const uint32_t q = m_start[7] / m_factor;
    StoreLE32(page + kCtxBank, bank);
    for (uint32_t k = 0; k < 10; ++k) StoreLE16(page + kCtxList + 2 * k, static_cast<uint16_t>(q + k));
    std::memset(page + kCtxListFill, 0xFF, kCtxZero134 - kCtxListFill);
    StoreLE16(page + kCtxZero134, 0);
    StoreLE32(page + kCtxOnes, 0xFFFFFFFF);
    StoreLE32(page + kCtxCurrent, c.current);
    StoreLE16(page + kCtxBadCount, c.bad_count);
    StoreLE16(page + kCtxZero146, 0);
    StoreLE16(page + kCtxZero148, 0);
    StoreLE16(page + kCtxHalfCount, c.half_count);
    for (uint32_t n = 0; n < kEntries; ++n) StoreLE16(page + kCtxEntries + 2 * n, c.entries[n]);
    std::memcpy(page + kCtxBitmap, c.bitmap, kBitmapBytes);
    std::memcpy(page + kCtxCandidates, c.candidates, kCandidates);
    MakeSpareData(page, page + m_mainarea_sz_bytes, 1);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                           uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        const uint32_t o = m_bank_log[b];
        if (block == o && page == CandidatePage()) {
            for (int j = 0; j < MAX_SOCKET_NUM; ++j) {
                m_pages.Fill(j, 0xFF);
                std::memcpy(m_pages[j], Context(j, b).candidates, kCandidates);
                MakeSpareData(m_pages[j], m_pages[j] + m_mainarea_sz_bytes, 0);
            }
            m_pages.HandOutPerDut(mode, data);
        } else if (block == o + m_start[5] && page == 0) {
            for (int j = 0; j < MAX_SOCKET_NUM; ++j) ContextPage(j, b, m_pages[j]);
            m_pages.HandOutPerDut(mode, data);
        }
    }
    if (mode == DATA_MODE_COMMON && data[0] != nullptr &&
        std::all_of(data[0], data[0] + m_page_sz_bytes, [](uint8_t v) { return v == 0xFF; }))
        data[0] = nullptr;
}

BB_REGISTER_SCHEME("Samsung PocketMory Filesystem", 111, ConstructIn<BBMgr_SAMSUNG_Pocketmory>);
