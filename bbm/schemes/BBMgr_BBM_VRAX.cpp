// "BBM VRAX" (ID 75): up to 16 "QMP Partition N" partitions with bad blocks
// skipped inside each; each socket's two-bit bad-block table (primary and
// mirror, CRC-protected) on its two top good blocks; and a 128 KB block head
// in the first three blocks of two partitions (of one when the head's
// partition is the last used one), holding a software version
// and, for each logical block that follows, its physical distance from the
// head's own block, so that a boot loader finds the blocks without scanning.
//
//   | partition P (head x3, data) | partition P+1 (head x3, data) | ... [mirror][primary] |
//
// Table (main area of page 0, 2048 bytes): the two-bit map, each group of four
// bytes stored reversed, and crc32word of the first 511 words (read as on the
// target) in bytes 2044-2047 low byte first; spare bytes 8-12 "Bbt0" 01 or
// "1tbB" 01; a power-up looks for them from the top block down (a socket's
// top blocks may be bad). Every generated page carries, per 512-byte sector, its 3-byte
// Hamming code, "QJH" and the two top line parities in its spare slice.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "bbm/formats/LinuxBbtPage.h"
#include "bbm/SchemePages.h"
#include "ecc/Crc32Word.h"
#include "ecc/Hamming512.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_BBM_VRAX : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t TABLE_BYTES = 2048;
    static constexpr uint32_t TABLE_CRC_AT = TABLE_BYTES - 4;
    static constexpr uint32_t HEAD_BYTES = 131072;
    static constexpr uint32_t HEAD_CRC_AT = HEAD_BYTES - 4;
    static constexpr uint32_t MAX_HEAD_DISTANCES = (HEAD_CRC_AT - 4) / 4;  // 32,766
    static constexpr uint32_t HEAD_BLOCKS = 3;
    static constexpr uint32_t SIGNATURE_AT = 8;  // spare byte of the table record
    // Where the table's map bytes lie, for its writer and its reader.
    static constexpr linuxbbt::MapPlacement kMapPlacement = linuxbbt::MapPlacement::ReversedWords;

    using BBMgr_MultiPartition::BBMgr_MultiPartition;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    // Page 0 of the top blocks, downward: a socket's two top good blocks
    // hold its tables, and with at most m_blk_bad_max bad blocks they lie
    // within the top m_blk_bad_max + 2 blocks.
    int BB_TableGetNumPages() override { return static_cast<int>(TableSearchBlocks()); }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_BBM_VRAX() override;

    // The socket's table blocks: the highest good block (logical m_dev_blocks
    // - 1) and the highest good block below it (m_dev_blocks - 2).
    uint32_t GETBBTBLOCK(int dut, uint32_t logical) const;

    uint32_t m_SwVersion = 0;
    uint32_t m_TotalBlocks = 0;
    uint32_t m_BlockHeadStartPartition = 2;  // 1-based
    int32_t m_bbt_found_index = -1;
    uint32_t m_bbt_found_blk[MAX_SOCKET_NUM] = {};
    bool m_bbt_primary_found[MAX_SOCKET_NUM] = {};  // the socket's "Bbt0" table was taken
    uint32_t m_debug = 0;  // "Debug Messages in Eventlog", read at each table analysis

protected:
    // The walk counts good blocks from the partition's start up to the device
    // end: the block head gives a distance for every logical block it names,
    // those after a partition's data included.
    void MapPartition(int dut, uint32_t n) override {
        m_maps.MapGoodBlocks(dut, m_part_start[n], m_part_end[n], m_part_start[n], m_dev_blocks - 1);
    }

private:
    static constexpr uint32_t NO_PARTITION = 0xFFFFFFFF;
    bool InBlockHead(uint32_t block) const;
    uint32_t TableSearchBlocks() const {
        return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{m_blk_bad_max} + 2, m_dev_blocks));
    }
    bool IsDataBlock(uint32_t block) const;
    // The used partition after the head partition that holds the second
    // block head, NO_PARTITION when there is none.
    uint32_t SecondHeadPartition() const;
    void CheckSecondHead() const;
    void ReadBlockHeadSettings();
    void mapBBT();
    void GenerateBlockHead();
    void SetSpareECC(uint8_t* page) const;
    void SetSpareBBTSignature(uint8_t* page, linuxbbt::Table table) const;
    void OwnBlockMarked(int dut, int index);

    DutArrays<uint8_t> m_bbt_buf;     // per socket: the 2048-byte table image
    DutArrays<uint8_t> m_block_head;  // per socket: the block head
    SchemePages m_page_buf;           // per socket: generated pages
    SchemePages m_read_buf;           // per socket: table pages read back
    uint8_t* m_bbt_bad_info = nullptr;
};

namespace {

const char kSectorMarker[3] = {'Q', 'J', 'H'};

}  // namespace

BBMgr_BBM_VRAX::~BBMgr_BBM_VRAX() {
    dbgprintf("BBMgr_BBM_VRAX: dtor\n");
    m_bbt_buf.Release(m_flashapi_p);
    m_block_head.Release(m_flashapi_p);
    m_page_buf.Release(m_flashapi_p);
    m_read_buf.Release(m_flashapi_p);
    if (m_bbt_bad_info != nullptr) m_flashapi_p->Free(m_bbt_bad_info);
    m_maps.Release();
}

// ---------------------------------------------------------------- Initialize

void BBMgr_BBM_VRAX::Initialize() {
    dbgprintf("Build ALGO data and time : %s  %s\n", __DATE__, __TIME__);
    // The table image and the block head fill whole pages of a 2 KB-page,
    // 64-page block; the map's 2048 bytes (less the CRC word) hold 8176 blocks.
    if (m_mainarea_sz_bytes != TABLE_BYTES || m_pages_per_blk * m_mainarea_sz_bytes != HEAD_BYTES ||
        m_spare_sz_bytes < 16 || linuxbbt::MapBytes(m_dev_blocks) > TABLE_CRC_AT || m_dev_blocks < 3)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "BBM VRAX needs 2048-byte main areas, 64 pages per block and at most 8176 blocks");
    // Every generated page starts its spare area with sector 0's ECC, where
    // the data-file check and a later default mark scan read the bad-block
    // mark: the check must be off, and later jobs take the bad blocks from
    // the tables ("bad block detection" 2: the tables where the devices hold
    // them, the factory marks on fresh devices).
    if (ImageMarkCheckOn())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "BBM VRAX writes the ECC of its table and block-head pages on the bad block mark: "
                    "set \"Check BB Marker In DataFile\" to 0 (and \"bad block detection\" to 2)");
    InitializeQmpLayout(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS, GapRules());
    if (m_bbt_bad_info == nullptr) m_bbt_bad_info = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    if (m_bbt_bad_info == nullptr) FailAllocation();
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 2, 1);
    ReadBlockHeadSettings();
    m_bbt_buf.Allocate(m_flashapi_p, TABLE_BYTES, 0xFF);
    m_block_head.Allocate(m_flashapi_p, HEAD_BYTES, 0);
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes + 100, 0xFF, "No memory while Malloc");
    m_read_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, "No memory while Malloc");
}

void BBMgr_BBM_VRAX::ReadBlockHeadSettings() {
    if (m_flashapi_p->SFValueGet("VRAX: SwVersion", &m_SwVersion)) dbgprintf("VRAX: SwVersion = 0x%X\n", m_SwVersion);
    if (m_flashapi_p->SFValueGet("VRAX: TotalBlocks", &m_TotalBlocks))
        dbgprintf("VRAX: TotalBlocks = 0x%X\n", m_TotalBlocks);
    if (m_flashapi_p->SFValueGet("VRAX: BlockHeadStartPartition", &m_BlockHeadStartPartition))
        dbgprintf("VRAX: BlockHeadStartPartition = 0x%X\n", m_BlockHeadStartPartition);
    // The head partition must be used; the distances must end before the
    // CRC word and name blocks of the device.
    const uint32_t p = m_BlockHeadStartPartition;
    if (p < 1 || p > BBMgr_QualcommMPF::QMP_PARTITIONS || !IsPartitionUsed(p - 1))
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "\"VRAX: BlockHeadStartPartition\" %u does not name a used partition", p);
    CheckSecondHead();
    const uint32_t b0 = m_part_start[p - 1];
    if (m_TotalBlocks > MAX_HEAD_DISTANCES || uint64_t{b0} + HEAD_BLOCKS + m_TotalBlocks > m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "VRAX: TotalBlocks %u does not fit the block head or the device", m_TotalBlocks);
    dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n", b0);
    dbgprintf("BLOCKHEADTOTAL = 0x%X\n", HEAD_BLOCKS);
    for (uint32_t n : {p - 1, SecondHeadPartition()}) {
        if (n == NO_PARTITION) continue;
        for (uint32_t k = 0; k < HEAD_BLOCKS && m_part_start[n] + k < m_dev_blocks; ++k)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_part_start[n] + k, 1);
    }
    m_flashapi_p->BlockEnableCommit();
}

// ---------------------------------------------------------------- mapping

uint32_t BBMgr_BBM_VRAX::GETBBTBLOCK(int dut, uint32_t logical) const {
    if (logical != m_dev_blocks - 1 && logical != m_dev_blocks - 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Paremeter Out of range only could be 2 choices");
    uint32_t block = m_dev_blocks - 1;
    while (block > 0 && m_maps.IsBad(dut, block)) --block;
    if (logical == m_dev_blocks - 2 && block > 0) {
        --block;
        while (block > 0 && m_maps.IsBad(dut, block)) --block;
    }
    return block;
}

bool BBMgr_BBM_VRAX::BadBlocksReadNotify() {
    const bool result = BadBlockMgr::BadBlocksReadNotify();
    bool no_socket_left = false;
    if (!result) no_socket_left = MapBlocks();
    else m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_maps.Set(i, m_dev_blocks - 1, GETBBTBLOCK(i, m_dev_blocks - 1));
        m_maps.Set(i, m_dev_blocks - 2, GETBBTBLOCK(i, m_dev_blocks - 2));
    }
    mapBBT();
    GenerateBlockHead();
    return result || no_socket_left;
}

void BBMgr_BBM_VRAX::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    m_maps.Translate(logical, phys);
    if (logical >= m_dev_blocks - 2) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            dbgprintf("blk %d, translated_block_nums[%d] %d\n", static_cast<int>(logical), i, static_cast<int>(phys[i]));
    }
}

void BBMgr_BBM_VRAX::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (uint32_t& block : m_bbt_found_blk) block = 0;
    for (bool& found : m_bbt_primary_found) found = false;
}

// ---------------------------------------------------------------- generated data

void BBMgr_BBM_VRAX::mapBBT() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* table = m_bbt_buf[i];
        std::memset(table, 0xFF, TABLE_BYTES);
        // The flash holds each word of the table low byte first; the CRC
        // covers the words as the target reads them.
        linuxbbt::WriteMap(table, kMapPlacement, m_bad_blk_table[i], m_bad_blk_listed[i], m_dev_blocks);
        const uint32_t crc = ecc::crc32word(table, TABLE_CRC_AT, ecc::WordOrder::LittleEndian);
        StoreLE32(table + TABLE_CRC_AT, crc);
    }
}

void BBMgr_BBM_VRAX::GenerateBlockHead() {
    const uint32_t b0 = m_part_start[m_BlockHeadStartPartition - 1];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* head = m_block_head[i];
        std::memset(head, 0, HEAD_BYTES);
        StoreLE32(head, m_SwVersion);
        const uint32_t base = m_maps.At(i, b0);
        for (uint32_t j = 0; j < m_TotalBlocks; ++j) {
            // A block without a place on this socket (a failed socket's
            // partition) has no distance.
            const uint32_t phys = m_maps.At(i, b0 + HEAD_BLOCKS + j);
            StoreLE32(head + 4 + 4 * j, phys == BlockMaps::UNMAPPED || base == BlockMaps::UNMAPPED ? 0 : phys - base);
        }
        StoreLE32(head + HEAD_CRC_AT, ecc::crc32word(head, HEAD_CRC_AT, ecc::WordOrder::LittleEndian));
    }
}

void BBMgr_BBM_VRAX::SetSpareECC(uint8_t* page) const {
    const uint32_t sectors = m_mainarea_sz_bytes / linuxbbt::kSectorBytes;
    const uint32_t slice = m_spare_sz_bytes / sectors;
    uint8_t* spare = page + m_mainarea_sz_bytes;
    for (uint32_t s = 0; s < sectors; ++s) {
        // The code of the sector with each 32-bit word's bytes reversed, as
        // the target's controller reads them.
        make_ecc_512(page + linuxbbt::kSectorBytes * s);
        uint8_t* at = spare + slice * s;
        std::memcpy(at, ecc_gen, 3);
        std::memcpy(at + 3, kSectorMarker, 3);
        at[6] = ecc_gen[2] & 0x03;  // LP16, LP17: the parities of the sector's two halves
    }
}

void BBMgr_BBM_VRAX::SetSpareBBTSignature(uint8_t* page, linuxbbt::Table table) const {
    uint8_t* at = page + m_mainarea_sz_bytes + SIGNATURE_AT;
    std::memcpy(at, linuxbbt::Pattern(table), linuxbbt::kPatternBytes);
    at[linuxbbt::kPatternBytes] = linuxbbt::kVersion;
}

uint32_t BBMgr_BBM_VRAX::SecondHeadPartition() const {
    const uint32_t n = m_BlockHeadStartPartition;  // the partition after the head's, 0-based
    return n < BBMgr_QualcommMPF::QMP_PARTITIONS && IsPartitionUsed(n) ? n : NO_PARTITION;
}

// Without a used partition after the head's, the second head's three blocks
// from an unused partition's start (all ones) would wrap onto blocks 0 and 1.
// There is then no second head; that is sound only where blocks 0 and 1
// hold partition data or the first head anyway, so that the wrap would
// change nothing on them.
void BBMgr_BBM_VRAX::CheckSecondHead() const {
    if (SecondHeadPartition() != NO_PARTITION) return;
    for (uint32_t b = 0; b + 1 < HEAD_BLOCKS; ++b) {
        if (IsDataBlock(b) || InBlockHead(b)) continue;
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "\"VRAX: BlockHeadStartPartition\" %u is followed by no used partition: its second block head "
              "would wrap onto block %u, which holds no partition data",
              m_BlockHeadStartPartition, b);
    }
}

bool BBMgr_BBM_VRAX::IsDataBlock(uint32_t block) const {
    for (uint32_t n = 0; n < m_part_count; ++n)
        if (IsPartitionUsed(n) && block >= m_part_start[n] && block - m_part_start[n] < m_part_length[n]) return true;
    return false;
}

bool BBMgr_BBM_VRAX::InBlockHead(uint32_t block) const {
    for (uint32_t n : {m_BlockHeadStartPartition - 1, SecondHeadPartition()}) {
        if (n != NO_PARTITION && block >= m_part_start[n] && block - m_part_start[n] < HEAD_BLOCKS) return true;
    }
    return false;
}

void BBMgr_BBM_VRAX::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const bool table = block >= m_dev_blocks - 2 && page == 0;
    if (!table && !InBlockHead(block)) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_page_buf.Fill(i, 0xFF);
        uint8_t* buf = m_page_buf[i];
        if (table) {
            std::memcpy(buf, m_bbt_buf[i], TABLE_BYTES);
            SetSpareECC(buf);
            SetSpareBBTSignature(buf, block == m_dev_blocks - 1 ? linuxbbt::Table::Main : linuxbbt::Table::Mirror);
        } else {
            // A block holds the whole head: page pg carries its pg-th main-area share.
            std::memcpy(buf, m_block_head[i] + size_t{page} * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
            SetSpareECC(buf);
        }
    }
    m_page_buf.HandOutPerDut(mode, data);
}

// ---------------------------------------------------------------- read-back

int BBMgr_BBM_VRAX::BB_InitialHandleBBMark() {
    m_bbt_found_index = -1;
    // Each scan judges the devices now in the sockets.
    for (uint32_t& block : m_bbt_found_blk) block = 0;
    for (bool& found : m_bbt_primary_found) found = false;
    if (m_bbt_bad_info != nullptr) std::memset(m_bbt_bad_info, 0, m_dev_blocks);
    return 1;
}

int BBMgr_BBM_VRAX::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || static_cast<uint32_t>(index) >= TableSearchBlocks()) return 0;
    block = static_cast<int>(m_dev_blocks) - 1 - index;
    page = 0;
    return 1;
}

void BBMgr_BBM_VRAX::OwnBlockMarked(int dut, int index) {
    const int block = static_cast<int>(m_dev_blocks) - index - 1;
    if (m_debug == 0) return;
    const bool enable = m_debug > 1;
    EvtLogf("BBmark found: s:%d b:%d i:%d, %s Erase & Program for BBTABLE block.", 4 - dut, block, index,
            enable ? "Enabling" : "Disabling");
    m_flashapi_p->BlockEnableSet(BLOCK_ERASE, static_cast<uint32_t>(block), enable ? 1 : 0);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, static_cast<uint32_t>(block), enable ? 1 : 0);
    m_flashapi_p->BlockEnableCommit();
}

int BBMgr_BBM_VRAX::BB_TableAnalyzeResult(int index, uint16_t** data) {
    m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_debug);
    if (index < 0 || static_cast<uint32_t>(index) >= TableSearchBlocks() || data == nullptr) return 0;
    const uint32_t block = m_dev_blocks - 1 - static_cast<uint32_t>(index);
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0 || data[i] == nullptr || m_bbt_primary_found[i]) continue;
        uint8_t* page = m_read_buf[i];
        // The bytes as the writer laid them out (it writes bytes, on x16 too).
        BBTable_Flexmemcpy(page, data[i], m_page_sz_words, 0);
        const uint8_t* record = page + m_mainarea_sz_bytes + SIGNATURE_AT;
        const bool main = std::memcmp(record, linuxbbt::Pattern(linuxbbt::Table::Main), 4) == 0 && record[4] == 0x01;
        const bool mirror = std::memcmp(record, linuxbbt::Pattern(linuxbbt::Table::Mirror), 4) == 0 &&
                            record[4] == 0x01 && m_bbt_found_blk[i] == 0;
        if (!main && !mirror) continue;
        if (m_debug > 1)
            EvtLogf("BB-Signature found in device: %d  block: %d  index: %d", 4 - i, static_cast<int>(block), index);
        linuxbbt::ForEachBadBlock(page, TABLE_CRC_AT, kMapPlacement, linuxbbt::MapBytes(m_dev_blocks),
                                  [&](uint32_t b) {
                                      if (b >= m_dev_blocks) return;
                                      if (b == block) {
                                          OwnBlockMarked(i, index);
                                      } else {
                                          m_bbt_bad_info[b] |= static_cast<uint8_t>(1u << i);
                                      }
                                  });
        m_bbt_found_blk[i] = block;
        m_bbt_primary_found[i] = main;
        m_bbt_found_index = index;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) != 0 && m_bbt_found_blk[i] == 0) return 1;
    return 0;
}

bool BBMgr_BBM_VRAX::BB_GetBadBlockInfo(uint8_t* info) {
    if (info == nullptr || m_bbt_found_index == -1) return false;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0 || m_bbt_found_blk[i] != 0) continue;
        if (FailSocketAtF(i, 0x4242, 1, "Fresh and Reprogram devices are mixed %x",
                          static_cast<unsigned>(m_bbt_found_index)))
            break;
    }
    std::memcpy(info, m_bbt_bad_info, m_dev_blocks);
    return true;
}

BB_REGISTER_SCHEME("BBM VRAX", 75, ConstructIn<BBMgr_BBM_VRAX>);
