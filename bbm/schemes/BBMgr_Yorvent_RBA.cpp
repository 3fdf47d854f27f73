// "Yorvent RBA style" (ID 222): image blocks stay in place; every listed bad
// block gets a replacement taken downward from N (the r-th lowest listed
// block gets N - r), and logical block 0 records the geometry and the
// replacement list for the target:
//
//   0 .. P - 1         image blocks; a bad one follows its replacement chain
//   dev - R .. dev - 1 the reserved area, never programmed
//   block 0, page 0    header words (IDs, geometry, limits, table address)
//   block 0, page 63   (page 30 on 512-byte pages) the entries, bad << 16 | replacement
//
// Each of the two pages carries a 16-byte code group over its sector (a
// 24-bit Hamming value and a CRC byte, three copies each). The table page is
// read back at power-up as the bad-block table (table mark style).
//
// Table words are 32 bits in the byte order of "Yor: Data Swap Mode" (2
// little-endian, 1 two low-byte-first halves high half first, otherwise
// big-endian); the read-back decodes them in the same order and the same byte
// view in which they were written; a power-up takes 64 entries, from a page
// whose code group checks (a fresh device's page is no table). A
// replacement chain of a block in use that comes back to a block already
// visited fails the socket (chains that loop inside the unprogrammed reserve
// do not), as does a list longer than the 64 entries.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "ecc/GenerateECCandCRC_512.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kManufId = "Yor: Manufactory ID";
const char* const kDeviceId = "Yor: Device ID";
const char* const kReserved = "Yor: Number of Reserved blocks";
const char* const kNextBlock = "Yor: Next Block of Reserved Area";
const char* const kSwapMode = "Yor: Data Swap Mode";
const char* const kNoMemory = "No Enough memory allocated\n";

constexpr uint32_t kSmallMain = 512;
constexpr uint32_t kLargeMain = 2048;
constexpr uint32_t kEntriesAt = 176;  // prepared-page byte of entry 0
constexpr uint32_t kReadBackEntries = 64;  // entries a power-up takes from the table page
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodeGroupBytes = 16;
constexpr uint32_t kSwapLittle = 2;
constexpr uint32_t kSwapHalves = 1;
constexpr uint32_t kErasedHalf = 0xFFFF;

// Header word positions (32-bit words of the prepared page) and the byte runs of page 0 they fill.
enum : uint32_t { kWordIds = 17, kWordBlockWords = 18, kWordDeviceWords = 19, kWordBadMax = 26, kWordTableAddr = 27,
                  kWordMainBytes = 33 };
struct ByteRun {
    uint32_t from, bytes;
};
constexpr ByteRun kHeaderRuns[] = {{68, 12}, {104, 8}, {132, 4}};

// Where block 0's two generated pages are on each page size.
struct TableLayout {
    uint32_t table_page;     // page of the entries
    uint32_t entries_at;     // main-area byte of entry 0 in that page
    uint32_t table_addr;     // the entries' main-area byte address inside block 0
    uint32_t table_code_at;  // spare byte of the table page's code group
};
constexpr TableLayout kSmallLayout = {30, 0, 30 * 512, 0};
constexpr TableLayout kLargeLayout = {63, 1024, 63 * 2048 + 1024, 32};

}  // namespace

class BBMgrYorventRBA : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        dbgprintf("BBMgrYorventRBA: ctor\n");
        return ConstructIn<BBMgrYorventRBA>(p);
    }

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override { BlockNumTranslate(logical, phys, 0); }
    uint32_t NumBlocksProgGet() override {
        return m_img_blocks < m_dev_blocks - m_dwRsvBlocks ? m_img_blocks : m_dev_blocks - m_dwRsvBlocks;
    }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // PageDataGetRead stays the base's: the image page, the scheme's buffers untouched.
    bool BadBlocksReadNotify() override;
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_TableGetNumPages() override { return 1; }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    int32_t ErrorBitsAllowedPerSector(int block) override {
        return block >= m_dwNoErrStart && block < m_dwNoErrStart + m_dwNoErrNum ? 0 : -1;
    }
    int32_t TotallyErrorBitsAllowedInBlock(int) override { return m_dwMaxErrBitsPerBlock; }
    ~BBMgrYorventRBA() override;
    // Follows each socket's replacement chain; `start` is not used.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t start);

    uint32_t m_dwRsvBlocks = m_blk_bad_max;
    uint32_t m_dwNextRsvBlock = m_dev_blocks;
    uint32_t m_dwSwapMode = kSwapLittle;
    SchemePages m_RBAPage_p;         // per DUT: the prepared page
    DutArrays<uint32_t> m_Replace_p;  // per DUT: replacement of each listed block
    uint32_t m_dwManufID = 255;
    uint32_t m_dwDeviceID = 255;
    uint32_t m_dwTableAddr = 0;
    int32_t m_TableRead[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
    uint8_t* m_BadBlockInfo_p = nullptr;
    SchemePages m_OutPage_p;  // per DUT: block 0's generated page as handed out
    int32_t m_dwMaxErrBitsPerBlock = -1;
    int32_t m_dwNoErrStart = 0;
    int32_t m_dwNoErrNum = 0;
    uint32_t m_replaced[MAX_SOCKET_NUM] = {};  // listed entries with a valid replacement

private:
    const TableLayout* Layout() const;
    // Entries the table page holds: in the prepared page, in the main area
    // behind the table's start, and in the 64 entries a power-up reads back.
    uint32_t TableCapacity() const;
    void StoreWord(uint8_t* p, uint32_t value) const;
    uint32_t LoadWord(const uint8_t* p) const;
    // The end of `logical`'s chain on DUT `dut`, or UINT32_MAX when the chain loops.
    uint32_t FollowChain(int dut, uint32_t logical) const;
    // A listed block in use (below NumBlocksProgGet) whose chain loops, or
    // UINT32_MAX. Chains inside the reserved area are never followed: the
    // reserve is not programmed and no block in use reaches a loop there.
    uint32_t LoopingBlock(int dut);
    void Prepare(int dut);
    // The 16-byte code group of the 512-byte sector at `main`.
    static void CodeGroupOf(const uint8_t* main, uint8_t* group);
    void StoreCodeGroup(uint8_t* page, uint32_t main_from, uint32_t spare_at) const;
    // The table page read back carries the code group its writer stored.
    bool HoldsTable(const uint8_t* page) const;
};

// ---------------------------------------------------------------- set-up

void BBMgrYorventRBA::Initialize() {
    BadBlockMgr::Initialize();
    RequireSetting(kManufId, &m_dwManufID, MISSED_SPECIAL_FEATURE);
    RequireSetting(kDeviceId, &m_dwDeviceID, MISSED_SPECIAL_FEATURE);
    RequireSetting(kReserved, &m_dwRsvBlocks, MISSED_SPECIAL_FEATURE);
    if (m_dwRsvBlocks > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "the value of 'Yor: Number of Reserved blocks' is over range!");
    m_flashapi_p->SFValueGet(kNextBlock, &m_dwNextRsvBlock);
    m_flashapi_p->SFValueGet(kSwapMode, &m_dwSwapMode);
    uint32_t value = static_cast<uint32_t>(m_dwMaxErrBitsPerBlock);
    m_flashapi_p->SFValueGet("Max Error Bits Per Block", &value);
    m_dwMaxErrBitsPerBlock = static_cast<int32_t>(value);
    value = 0;
    m_flashapi_p->SFValueGet("No Error Bits Area: Start Block", &value);
    m_dwNoErrStart = static_cast<int32_t>(value);
    value = 0;
    m_flashapi_p->SFValueGet("No Error Bits Area: Num Blocks", &value);
    m_dwNoErrNum = static_cast<int32_t>(value);

    // Both lines are shorter than an event-log piece of MgrLogMsg, so each goes out whole.
    EvtLogf("Only #%d error-bits allowed at maximum per block\n", static_cast<int>(m_dwMaxErrBitsPerBlock));
    EvtLogf("#%d Block(s) from #%d DO NOT allow error-bits\n", static_cast<int>(m_dwNoErrNum),
            static_cast<int>(m_dwNoErrStart));

    // The header page's code group covers the bad-block mark (spare byte 0,
    // or 5 on 512-byte pages; its first byte is 0): the data-file check must
    // be off. Later jobs read the table page back ("bad block detection" 2:
    // fresh devices, whose table page holds no table, keep their factory marks).
    if (Layout() != nullptr && ImageMarkCheckOn())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Yorvent RBA style writes the code group of block 0's header page on the bad block mark: "
                    "set \"Check BB Marker In DataFile\" to 0 (and \"bad block detection\" to 2)");
    m_dwTableAddr = Layout() != nullptr ? Layout()->table_addr : 0;
    for (uint32_t b = m_dev_blocks - m_dwRsvBlocks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();

    m_Replace_p.Allocate(m_flashapi_p, m_dwRsvBlocks > 0 ? m_dwRsvBlocks : 1, 0, kNoMemory);
    m_RBAPage_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, kNoMemory);
    m_OutPage_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, kNoMemory);
    if (m_BadBlockInfo_p == nullptr) m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    LM_ASSERT(m_BadBlockInfo_p);
}

const TableLayout* BBMgrYorventRBA::Layout() const {
    if (m_mainarea_sz_bytes == kSmallMain) return &kSmallLayout;
    if (m_mainarea_sz_bytes == kLargeMain) return &kLargeLayout;
    return nullptr;
}

uint32_t BBMgrYorventRBA::TableCapacity() const {
    const uint32_t prepared = (m_page_sz_bytes - kEntriesAt) / 4;
    const uint32_t page = Layout() != nullptr ? (m_mainarea_sz_bytes - Layout()->entries_at) / 4 : prepared;
    return std::min({prepared, page, kReadBackEntries});
}

// ---------------------------------------------------------------- table words

void BBMgrYorventRBA::StoreWord(uint8_t* p, uint32_t value) const {
    if (m_dwSwapMode == kSwapLittle) {
        StoreLE32(p, value);
    } else if (m_dwSwapMode == kSwapHalves) {
        StoreLE16(p, static_cast<uint16_t>(value >> 16));
        StoreLE16(p + 2, static_cast<uint16_t>(value));
    } else {
        StoreBE32(p, value);
    }
}

uint32_t BBMgrYorventRBA::LoadWord(const uint8_t* p) const {
    if (m_dwSwapMode == kSwapLittle) return LoadLE32(p);
    if (m_dwSwapMode == kSwapHalves) return uint32_t{LoadLE16(p)} << 16 | LoadLE16(p + 2);
    return LoadBE32(p);
}

// ---------------------------------------------------------------- bad blocks

uint32_t BBMgrYorventRBA::FollowChain(int dut, uint32_t logical) const {
    uint32_t b = logical;
    // A chain through every entry ends within `listed` steps; one more means a loop.
    for (uint32_t step = 0; step <= m_replaced[dut]; ++step) {
        const uint32_t k = ListedBad(dut, m_replaced[dut]).IndexOf(b);
        if (k == m_replaced[dut]) return b;
        b = m_Replace_p[dut][k];
    }
    return UINT32_MAX;
}

uint32_t BBMgrYorventRBA::LoopingBlock(int dut) {
    for (uint32_t k = 0; k < m_replaced[dut]; ++k) {
        const uint32_t bad = m_bad_blk_table[dut][k].bad_blk;
        if (bad < NumBlocksProgGet() && FollowChain(dut, bad) == UINT32_MAX) return bad;
    }
    return UINT32_MAX;
}

bool BBMgrYorventRBA::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_replaced[i] = 0;
        const uint32_t listed = m_bad_blk_listed[i];
        if (listed > m_dwRsvBlocks) {
            no_socket_left |= FailSocketF(i, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                          static_cast<int>(listed), static_cast<int>(SocketNumChange(i + 1)),
                                          static_cast<int>(m_dwRsvBlocks));
            continue;
        }
        if (listed > TableCapacity()) {
            no_socket_left |= FailSocketF(i, "Found too many bad blocks for the table page: %d, on DUT%d, it holds %d \n",
                                          static_cast<int>(listed), static_cast<int>(SocketNumChange(i + 1)),
                                          static_cast<int>(TableCapacity()));
            continue;
        }
        for (uint32_t k = 0; k < listed; ++k) {
            const uint32_t bad = m_bad_blk_table[i][k].bad_blk;
            const uint32_t position = ListedBad(i).CountIn(0, uint64_t{bad} + 1);
            m_Replace_p[i][k] = m_dwNextRsvBlock - position;
        }
        m_replaced[i] = listed;
        const uint32_t looping = LoopingBlock(i);
        if (looping != UINT32_MAX) {
            m_replaced[i] = 0;
            no_socket_left |= FailSocketF(i, "Replacement chain of bad block %d loops on DUT%d \n",
                                          static_cast<int>(looping), static_cast<int>(SocketNumChange(i + 1)));
            continue;
        }
        Prepare(i);
    }
    return no_socket_left;
}

void BBMgrYorventRBA::Prepare(int dut) {
    uint8_t* page = m_RBAPage_p[dut];
    m_RBAPage_p.Fill(dut, 0xFF);
    const uint32_t block_words = m_page_size * m_pages_per_blk;
    StoreWord(page + 4 * kWordIds, (m_dwManufID & 0xFF) + 256 * (m_dwDeviceID & 0xFF));
    StoreWord(page + 4 * kWordBlockWords, block_words);
    StoreWord(page + 4 * kWordDeviceWords, m_dev_blocks * block_words);
    StoreWord(page + 4 * kWordBadMax, m_blk_bad_max);
    StoreWord(page + 4 * kWordTableAddr, m_dwTableAddr);
    StoreWord(page + 4 * kWordMainBytes, m_mainarea_sz_bytes);
    for (uint32_t k = 0; k < m_replaced[dut]; ++k)
        StoreWord(page + kEntriesAt + 4 * k, (m_bad_blk_table[dut][k].bad_blk & 0xFFFF) << 16 | (m_Replace_p[dut][k] & 0xFFFF));
}

void BBMgrYorventRBA::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = FollowChain(i, logical);
        if (phys[i] >= m_dev_blocks)
            FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}

// ---------------------------------------------------------------- block 0's pages

void BBMgrYorventRBA::CodeGroupOf(const uint8_t* main, uint8_t* group) {
    uint8_t sector[kSectorBytes];
    for (uint32_t j = 0; j < kSectorBytes; ++j) sector[j] = main[j ^ 3u];
    uint32_t code = 0;
    uint8_t crc = 0;
    GenerateECCandCRC_512(sector, &code, &crc);
    group[0] = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        group[1 + c] = crc;
        StoreLE32(group + 4 + 4 * c, code);
    }
}

void BBMgrYorventRBA::StoreCodeGroup(uint8_t* page, uint32_t main_from, uint32_t spare_at) const {
    CodeGroupOf(page + main_from, page + m_mainarea_sz_bytes + spare_at);
}

bool BBMgrYorventRBA::HoldsTable(const uint8_t* page) const {
    uint8_t expected[kCodeGroupBytes];
    CodeGroupOf(page + Layout()->entries_at, expected);
    return std::memcmp(page + m_mainarea_sz_bytes + Layout()->table_code_at, expected, kCodeGroupBytes) == 0;
}

void BBMgrYorventRBA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    const TableLayout* layout = Layout();
    if (block != 0 || layout == nullptr || (page != 0 && page != layout->table_page)) return;
    const uint8_t* image = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* out = m_OutPage_p[i];
        const uint8_t* prepared = m_RBAPage_p[i];
        std::memcpy(out, image, m_page_sz_bytes);
        if (page == 0) {
            for (const ByteRun& run : kHeaderRuns) std::memcpy(out + run.from, prepared + run.from, run.bytes);
            StoreCodeGroup(out, 0, 0);
        } else {
            std::memcpy(out + layout->entries_at, prepared + kEntriesAt, 4 * m_replaced[i]);
            StoreCodeGroup(out, layout->entries_at, layout->table_code_at);
        }
    }
    m_OutPage_p.HandOutPerDut(mode, data);
}

// ---------------------------------------------------------------- table read-back

int BBMgrYorventRBA::BB_InitialHandleBBMark() {
    for (int32_t& read : m_TableRead) read = -1;
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrYorventRBA::BB_TableQueryPage(int index, int& block, int& page) {
    if (index != 0 || Layout() == nullptr) return 0;
    block = 0;
    page = static_cast<int>(Layout()->table_page);
    return 1;
}

int BBMgrYorventRBA::BB_TableAnalyzeResult(int index, uint16_t** data) {
    if (index != 0 || Layout() == nullptr) return 0;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0) continue;
        // The page in the byte view in which it was written.
        uint8_t* bytes = m_OutPage_p[i];
        BBTable_Flexmemcpy(bytes, data[i], 0, 0);
        // A page without its code group (a fresh device's) holds no table:
        // the socket stays unread and the factory marks count.
        if (!HoldsTable(bytes)) continue;
        uint32_t copied = 0;
        for (uint32_t k = 0; k < TableCapacity(); ++k) {
            const uint8_t* entry = bytes + Layout()->entries_at + 4 * k;
            const uint32_t word = LoadWord(entry);
            const uint32_t bad = word >> 16;
            if (bad == kErasedHalf) continue;
            StoreWord(m_RBAPage_p[i] + kEntriesAt + 4 * copied++, word);
            if (bad < m_dev_blocks) m_BadBlockInfo_p[bad] |= static_cast<uint8_t>(1u << i);
        }
        m_TableRead[i] = 0;
    }
    return 1;
}

bool BBMgrYorventRBA::BB_GetBadBlockInfo(uint8_t* info) {
    if (info == nullptr) return false;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) != 0 && m_TableRead[i] != 0) return false;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BBMgrYorventRBA::~BBMgrYorventRBA() {
    dbgprintf("BBMgrYorventRBA: dtor\n");
    m_Replace_p.Release(m_flashapi_p);
    m_RBAPage_p.Release(m_flashapi_p);
    m_OutPage_p.Release(m_flashapi_p);
    if (m_BadBlockInfo_p != nullptr) m_flashapi_p->Free(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}

BB_REGISTER_SCHEME("Yorvent RBA style", 222, BBMgrYorventRBA::Construct);
