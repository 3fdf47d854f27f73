// "Skip in Partitions with Table" (ID 183): blocks are mapped in pairs (an
// even block and the odd one after it); a pair with a bad block is skipped as
// a whole. The device holds a reserved area below the table partition
// ("SPWT:Table Partition Start Block" e, "SPWT:Table Partition Block Number"),
// the table partition with a data area inside it ("SPWT:Data Partition Start
// Block" D) and a free area of "SPWT:Free Block Numer" blocks at the end. The
// first eight blocks of the table partition carry a block table that the
// image provides and the scheme completes per socket (entries: 16-bit
// little-endian block number and two zero bytes), recomputing the 13-byte BCH
// parity of each 512-byte sector it changes (spare bytes 16 s + 3 .. 16 s + 15,
// over the sector and spare bytes 16 s .. 16 s + 2).
//
// Page b of table block a = e + r (G = (r / 2) x (pages per block / 2) + b / 2):
//   even b: 12 .. 104    physical blocks of logical 64, 66, .., 110
//           1208 .. 1236 physical blocks of logical D + 16 G + k, k = 0, 2, .., 14
//           1804         physical block of logical 2 x (a / 2)
//           3284, 3288   good block count, bad pair blocks
//           2256, 2260.. free pair count and free pairs (blocks e+6, e+7 with G = 235)
//   odd b:  16 .. 44     the 8 entries of offset 1208 of the even page before it
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "ecc/BchM13T8.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kTableStart = "SPWT:Table Partition Start Block";
const char* const kTableLength = "SPWT:Table Partition Block Number";
const char* const kDataStart = "SPWT:Data Partition Start Block";
const char* const kFreeBlocks = "SPWT:Free Block Numer";

constexpr uint32_t kTableBlocks = 8;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSpareStride = 16;  // spare bytes per sector
constexpr uint32_t kSpareCovered = 3;  // spare bytes the parity covers
constexpr uint32_t kFixedAt = 12, kFixedFirst = 64, kFixedLast = 110;
constexpr uint32_t kDataAt = 1208, kOddDataAt = 16, kDataEntries = 8;
constexpr uint32_t kPairAt = 1804;
constexpr uint32_t kGoodCountAt = 3284, kBadPairsAt = 3288;
constexpr uint32_t kFreeCountAt = 2256, kFreeListAt = 2260;
constexpr uint32_t kFreeListGroup = 235;  // G of the page with the free list
constexpr uint32_t kMinMainBytes = 4096;  // the counts lie in sector 6
constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

void StoreEntry(uint8_t* p, uint32_t block) {
    p[0] = static_cast<uint8_t>(block);
    p[1] = static_cast<uint8_t>(block >> 8);
    p[2] = 0;
    p[3] = 0;
}

}  // namespace

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override {
        return std::min(m_img_blocks, m_dev_blocks - m_free_blocks);
    }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_Partition_Table() override;

    void MapBlocks();
    static void Ecc_13B_BCH(const uint8_t* data, uint8_t* parity) { ::Ecc_13B_BCH(data, parity); }
    // The code's two reorderings, in place.
    static void Swap2BEdian(uint8_t* buf, uint32_t count) { ::Swap2BEdian(buf, count); }
    static void Swap3BEdian(uint8_t* buf, uint32_t count) { ::Swap3BEdian(buf, count); }
    void UpdateInfo(uint8_t* page, uint32_t offset, uint32_t block) const { StoreEntry(page + offset, block); }

    DutArrays<uint32_t> m_pair_map;
    uint32_t m_bus_width = m_dev_bus_width;
    SchemePages m_table_page;
    uint32_t m_dwDevPartitionSt[2] = {0, 64};
    uint32_t m_dwDevPartitionLen[2] = {0, 3776};
    uint32_t m_data_start = 112;
    uint32_t m_free_blocks = 208;
    uint32_t m_good_blocks[MAX_SOCKET_NUM] = {};
    uint32_t m_bad_pair_blocks[MAX_SOCKET_NUM] = {};
    uint32_t m_free_pairs[MAX_SOCKET_NUM] = {};

private:
    uint32_t TableStart() const { return m_dwDevPartitionSt[1]; }
    uint32_t FreeListCapacity() const { return (m_mainarea_sz_bytes - kFreeListAt) / 4; }
    void CheckLayout() const;
    std::vector<uint32_t> SortedBad(int dut) const;
    void MapSocket(int dut);
    uint32_t Entry(int dut, uint32_t logical) const {
        return logical < m_dev_blocks ? m_pair_map[dut][logical] : UNMAPPED;
    }
    void FillTablePage(int dut, uint32_t block, uint32_t page, bool free_list);
    void Recode(uint8_t* page, uint32_t sector) const;
};

// Every offset of the table pages lies inside the device's page before any buffer is used.
void BBMgr_Skip_Partition_Table::CheckLayout() const {
    if (m_mainarea_sz_bytes < kMinMainBytes || m_mainarea_sz_bytes % kSectorBytes != 0 ||
        m_spare_sz_bytes < kSpareStride * (m_mainarea_sz_bytes / kSectorBytes))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Block table pages need a main area of at least 4096 bytes and 16 spare bytes per 512 bytes.");
    const uint32_t e = TableStart();
    const uint64_t table_end = uint64_t{e} + m_dwDevPartitionLen[1];
    if (e % 2 != 0 || m_free_blocks % 2 != 0 || m_dev_blocks % 2 != 0 || m_dwDevPartitionLen[1] % 2 != 0 ||
        e + kTableBlocks > m_dev_blocks || m_free_blocks > m_dev_blocks - e - kTableBlocks ||
        table_end > m_dev_blocks - m_free_blocks || kFixedLast >= m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "SPWT partitions must be whole pairs of blocks and fit on the device.");
    if (m_free_blocks / 2 > FreeListCapacity())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "SPWT free blocks do not fit into the free list.");
}

void BBMgr_Skip_Partition_Table::Initialize() {
    m_dwDevPartitionSt[0] = m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = 64;
    m_dwDevPartitionLen[1] = 3776;
    m_data_start = 112;
    m_free_blocks = 208;
    m_flashapi_p->SFValueGet(kTableStart, &m_dwDevPartitionSt[1]);
    m_flashapi_p->SFValueGet(kTableLength, &m_dwDevPartitionLen[1]);
    m_flashapi_p->SFValueGet(kDataStart, &m_data_start);
    m_flashapi_p->SFValueGet(kFreeBlocks, &m_free_blocks);
    CheckLayout();
    m_table_page.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    m_pair_map.Allocate(m_flashapi_p, m_dev_blocks, UNMAPPED);
    for (int n = 0; n < 2; ++n)
        EvtLogf("Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n", n,
                m_dwDevPartitionSt[n], m_dwDevPartitionLen[n], m_free_blocks, m_data_start);
    for (uint32_t b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < TableStart(); ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
    BadBlockMgr::Initialize();
}

// ---------------------------------------------------------------- mapping

std::vector<uint32_t> BBMgr_Skip_Partition_Table::SortedBad(int dut) const {
    std::vector<uint32_t> bad;
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) bad.push_back(m_bad_blk_table[dut][k].bad_blk);
    std::sort(bad.begin(), bad.end());
    return bad;
}

void BBMgr_Skip_Partition_Table::MapSocket(int dut) {
    uint32_t* map = m_pair_map[dut];
    std::fill(map, map + m_dev_blocks, UNMAPPED);
    m_free_pairs[dut] = 0;
    const std::vector<uint32_t> bad = SortedBad(dut);
    size_t next = 0;
    uint64_t p = 0;
    // Past bad pairs: the next pair from p without a listed bad block.
    auto skip_bad_pairs = [&] {
        while (next < bad.size() && bad[next] <= p + 1) {
            if (bad[next] == p || bad[next] == p + 1) p += 2;
            ++next;
        }
    };
    uint32_t l = 0;
    for (int n = 0; n < 2; ++n) {
        const uint32_t start = m_dwDevPartitionSt[n];
        const uint32_t end = n == 0 ? TableStart() : m_dev_blocks - m_free_blocks;
        p = l = start;
        next = 0;
        while (next < bad.size() && bad[next] < start) ++next;
        for (; l < end; l += 2) {
            skip_bad_pairs();
            map[l] = p < m_dev_blocks ? static_cast<uint32_t>(p) : UNMAPPED;
            map[l + 1] = p + 1 < m_dev_blocks ? static_cast<uint32_t>(p + 1) : UNMAPPED;
            p += 2;
        }
        const uint32_t length = m_dwDevPartitionLen[n];
        if (length == 0 || map[m_dwDevPartitionSt[n] + length - 1] != UNMAPPED) continue;
        dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(m_dwDevPartitionSt[n] + length - 1),
                  static_cast<int>(m_dev_blocks), -1);
        dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n",
                  static_cast<int>(m_dwDevPartitionSt[n] + length));
        FailSocketF(dut, "Not enough blocks in partition %d on DUT%d \n", n, static_cast<int>(SocketNumChange(dut + 1)));
    }
    // The free area takes the pairs left after the table partition.
    if (map[TableStart() + m_dwDevPartitionLen[1] - 1] == UNMAPPED) return;
    for (; l < m_dev_blocks; l += 2) {
        skip_bad_pairs();
        if (p >= m_dev_blocks) break;
        map[l] = static_cast<uint32_t>(p);
        map[l + 1] = static_cast<uint32_t>(p + 1);
        p += 2;
        ++m_free_pairs[dut];
    }
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) MapSocket(i);
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::vector<uint32_t> bad = SortedBad(i);
        uint32_t pairs = 0;
        for (size_t k = 0; k < bad.size(); ++k) {
            if (bad[k] < TableStart()) continue;
            pairs += 2;
            // Both blocks of one pair count once.
            if (bad[k] % 2 == 0 && k + 1 < bad.size() && bad[k + 1] == bad[k] + 1) ++k;
        }
        m_bad_pair_blocks[i] = pairs;
        m_good_blocks[i] = m_dev_blocks - TableStart() - pairs;
    }
    return false;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = Entry(i, logical);
        if (phys[i] != UNMAPPED) continue;
        phys[i] = logical;
        // A socket that cannot hold the block has been failed; it never reaches the bus.
        if ((active & (1u << i)) != 0 && m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, logical))
            Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "logical block %u has no block of its own on DUT %d", logical, i);
    }
}

// ---------------------------------------------------------------- table pages

void BBMgr_Skip_Partition_Table::Recode(uint8_t* page, uint32_t sector) const {
    uint8_t message[kSectorBytes + kSpareCovered];
    uint8_t* spare = page + m_mainarea_sz_bytes + kSpareStride * sector;
    std::memcpy(message, page + kSectorBytes * sector, kSectorBytes);
    std::memcpy(message + kSectorBytes, spare, kSpareCovered);
    Ecc_13B_BCH(message, spare + kSpareCovered);
}

void BBMgr_Skip_Partition_Table::FillTablePage(int dut, uint32_t block, uint32_t page, bool free_list) {
    uint8_t* buf = m_table_page[dut];
    const uint32_t r = block - TableStart();
    const uint32_t G = (r / 2) * (m_pages_per_blk / 2) + page / 2;
    auto data_entry = [&](uint32_t k) { return Entry(dut, m_data_start + 16 * G + 2 * k); };
    if (page % 2 != 0) {
        for (uint32_t k = 0; k < kDataEntries; ++k) UpdateInfo(buf, kOddDataAt + 4 * k, data_entry(k));
        Recode(buf, 0);
        return;
    }
    for (uint32_t l = kFixedFirst; l <= kFixedLast; l += 2) UpdateInfo(buf, kFixedAt + 2 * (l - kFixedFirst), Entry(dut, l));
    for (uint32_t k = 0; k < kDataEntries; ++k) UpdateInfo(buf, kDataAt + 4 * k, data_entry(k));
    UpdateInfo(buf, kPairAt, Entry(dut, 2 * (block / 2)));
    UpdateInfo(buf, kGoodCountAt, m_good_blocks[dut]);
    UpdateInfo(buf, kBadPairsAt, m_bad_pair_blocks[dut]);
    const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    if (free_list && G == kFreeListGroup) {
        const uint32_t count = std::min(m_free_pairs[dut], FreeListCapacity());
        UpdateInfo(buf, kFreeCountAt, count);
        for (uint32_t j = 0; j < count; ++j)
            UpdateInfo(buf, kFreeListAt + 4 * j, Entry(dut, m_dev_blocks - m_free_blocks + 2 * j));
        for (uint32_t s = 0; s < sectors; ++s) Recode(buf, s);
        return;
    }
    for (uint32_t s : {0u, 2u, 3u, 6u})
        if (s < sectors) Recode(buf, s);
}

void BBMgr_Skip_Partition_Table::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                             uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    const uint32_t e = TableStart();
    const bool table_block = e <= block && block < e + kTableBlocks;
    const bool free_list_block = block >= e + kTableBlocks - 2;
    const uint32_t G = table_block ? ((block - e) / 2) * (m_pages_per_blk / 2) + page / 2 : 0;
    if (!table_block || (free_list_block && G > kFreeListGroup)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const uint8_t* image =
        ImagePageInWindow((uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes, window);
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::memcpy(m_table_page[i], image, m_page_sz_bytes);
        FillTablePage(i, block, page, free_list_block);
        data[i] = m_table_page[i];
    }
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
    m_pair_map.Release(m_flashapi_p);
    m_table_page.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip in Partitions with Table", 183, ConstructIn<BBMgr_Skip_Partition_Table>);
