// "Multiple Partition Uboot" (ID 184): the generic multi-partition layout
// plus a boot loader's bad-block table in the last two blocks of every
// device, the main table "Bbt0" in the last block and the mirror "1tbB" in
// the one before, each in page 0 and built in the NAND controller's buffer
// order, then handed out in flash order:
//
//   controller order:  | main 0..2047 (map) | spare 2048..2111 |
//                        sector i's spare: 2048 + 16i .. 2048 + 16i + 15
//                        record "Bbt0" 01 FF FF at 2048, parity at +7..+15
//   flash order:       | main 512 | spare 16 | x 4
//
// Each 512-byte sector carries the Reed-Solomon parity (calc_ecc) of its main
// bytes and spare bytes 0-6. The last four blocks must be good on every
// socket. With "bad block detection" on, a block is bad where page 0 differs
// from 0xFF at all three of flash bytes 512, 517 and 2048.
//
// The layout is that of 8-bit devices with 2048 + 64-byte pages; other
// geometries are refused. The image's data must keep clear of the two table
// blocks: a partition whose image data reaches them is refused, and a socket
// whose bad blocks push a partition's image data onto them fails (a data
// block past the image pushed there gets no data).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bbm/families/BBMgr_GenericMPF.h"
#include "bbm/formats/LinuxBbtPage.h"
#include "bbm/SchemePages.h"
#include "ecc/NfcReedSolomon.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kTableBlocks = 2;       // mirror, main
constexpr uint32_t kTableAreaBlocks = 4;   // must all be good
constexpr uint32_t kEccOutBytes = 16;      // calc_ecc's result buffer
constexpr uint32_t kScanPositions[3] = {512, 517, 2048};
constexpr uint16_t kScanValue = 0x00FF;
constexpr uint16_t kScanSkip = 0x00FF;     // set bits are not compared
constexpr uint16_t kScanCompare = 0x0000;
constexpr uint8_t kAfterRecord = 0x00;     // overwritten by sector 0's parity

enum TableType : uint32_t { TABLE_MAIN = 1, TABLE_MIRROR = 2 };

}  // namespace

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override;
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
    bool BB_GetBadBlockInfo(uint8_t* info) override;

    virtual void GetBlankPage(DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);
    virtual void GetBBTable(uint32_t type, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);
    virtual void GenerateBBTable(uint32_t type, uint8_t* page, const BadBlkTable* list, uint32_t count);
    virtual void InsertECCInPage(uint8_t* page);
    virtual void PopulateSubPageBuffer(uint32_t sector, const uint8_t* page, uint8_t* input);
    virtual void CopyECCToPageBuffer(uint32_t sector, uint8_t* page, const uint8_t* ecc);
    virtual void RearrangePageBuffer(uint8_t* page);

    ~BBMgr_MPF_Uboot() override { m_bbt_pages.Release(m_flashapi_p); }

    std::vector<uint8_t> m_blank_page;   // one page of 0xFF
    SchemePages m_bbt_pages;             // per socket: its table page
    // The page-check scan's expected values and compare masks, one entry per
    // page word, as StdNand's buffers take them.
    std::vector<uint16_t> m_mark_values;
    std::vector<uint16_t> m_mark_masks;
    std::vector<uint8_t> m_block_info;   // per block: bit i = bad on DUT i

private:
    void CheckGeometry() const;
    void CheckDataClearOfTables() const;
    // One past partition n's last data block that the host's image holds (0: none).
    uint32_t ImageDataEnd(uint32_t n) const;
    void Allocate();
    uint32_t FirstTableBlock() const { return m_dev_blocks - kTableBlocks; }
    // True when the host answers that no socket is left.
    bool FailDataOnTables(int dut);
    bool FailTableArea(int dut);
};

// ---------------------------------------------------------------- set-up

void BBMgr_MPF_Uboot::Initialize() {
    CheckGeometry();
    BBMgr_GenericMPF::Initialize();
    if (linuxbbt::MapBytes(m_dev_blocks) > m_mainarea_sz_bytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Bad block manager does not support creating tables larger than 1 page.");
    CheckDataClearOfTables();
    Allocate();
    for (uint32_t b = FirstTableBlock(); b < m_dev_blocks; ++b) {
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
        m_flashapi_p->BlockEnableCommit();
    }
}

// The scan positions and the 2112-byte reordering are those of one geometry.
void BBMgr_MPF_Uboot::CheckGeometry() const {
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes ||
        m_dev_blocks <= kTableAreaBlocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Multiple Partition Uboot supports 8-bit devices with 2048 + 64 byte pages only "
              "(this device: %u-bit, %u + %u bytes, %u blocks)",
              static_cast<unsigned>(m_dev_bus_width), m_mainarea_sz_bytes, m_spare_sz_bytes, m_dev_blocks);
}

// Image data on a table block would be replaced by the table. Only the data
// blocks the host's image holds carry image data: a partition whose range
// (or Length) reaches the tables while the image ends below them is sound.
void BBMgr_MPF_Uboot::CheckDataClearOfTables() const {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        const uint32_t end = ImageDataEnd(n);
        if (end <= FirstTableBlock()) continue;
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "QMP Partition %u data (blocks %u to %u) reaches the bad block table blocks %u and %u.",
              static_cast<unsigned>(n + 1), m_part_start[n], end - 1, FirstTableBlock(), m_dev_blocks - 1);
    }
}

uint32_t BBMgr_MPF_Uboot::ImageDataEnd(uint32_t n) const {
    if (!IsPartitionUsed(n) || m_part_length[n] == 0) return 0;
    const uint64_t end = std::min<uint64_t>(uint64_t{m_part_start[n]} + m_part_length[n], HostImageBlocks());
    return end > m_part_start[n] ? static_cast<uint32_t>(end) : 0;
}

void BBMgr_MPF_Uboot::Allocate() {
    m_bbt_pages.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, "Not Enough Available memory.");
    try {
        m_blank_page.assign(m_page_sz_bytes, 0xFF);
        m_mark_values.assign(m_page_sz_words, kScanValue);
        m_mark_masks.assign(m_page_sz_words, kScanSkip);
        m_block_info.assign(m_dev_blocks, 0);
    } catch (const std::bad_alloc&) {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Not Enough Available memory.");
    }
    for (uint32_t at : kScanPositions) m_mark_masks[at] = kScanCompare;
}

// ---------------------------------------------------------------- blocks and pages

void BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= FirstTableBlock()) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = logical;
        return;
    }
    BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    if (block < FirstTableBlock()) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        // A data block past the image that a socket's bad blocks push onto a
        // table block holds nothing: the table goes there.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            const uint32_t phys = m_maps.At(i, block);
            if (phys == BlockMaps::UNMAPPED || phys < FirstTableBlock()) continue;
            mode = DATA_MODE_PER_DUT;
            data[i] = nullptr;
        }
        return;
    }
    if (block >= m_dev_blocks) Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u lies beyond the device's %u blocks", block, m_dev_blocks);
    if (page != 0) {
        GetBlankPage(mode, data);
        return;
    }
    GetBBTable(m_dev_blocks - block, mode, data);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) InsertECCInPage(data[i]);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) {
    mode = DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_blank_page.data();
}

void BBMgr_MPF_Uboot::GetBBTable(uint32_t type, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        GenerateBBTable(type, m_bbt_pages[s], m_bad_blk_table[s], m_bad_blk_listed[s]);
    m_bbt_pages.HandOutPerDut(mode, data);
}

// In controller order: the map from byte 0, the record at the first spare byte.
void BBMgr_MPF_Uboot::GenerateBBTable(uint32_t type, uint8_t* page, const BadBlkTable* list, uint32_t count) {
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (type == TABLE_MAIN || type == TABLE_MIRROR) {
        uint8_t* record = page + m_mainarea_sz_bytes;
        linuxbbt::WriteRecord(record, type == TABLE_MAIN ? linuxbbt::Table::Main : linuxbbt::Table::Mirror,
                              linuxbbt::kRecordBytes);
        record[linuxbbt::kRecordBytes] = kAfterRecord;
    }
    linuxbbt::WriteMap(page, linuxbbt::MapPlacement::Contiguous, list, count, m_dev_blocks);
}

void BBMgr_MPF_Uboot::InsertECCInPage(uint8_t* page) {
    uint8_t input[kNfcMessageBytes];  // calc_ecc reads these 519 bytes and no more
    uint8_t ecc[kEccOutBytes];
    for (uint32_t i = 0; i < m_mainarea_sz_bytes / linuxbbt::kSectorBytes; ++i) {
        PopulateSubPageBuffer(i, page, input);
        calc_ecc(input, ecc);
        CopyECCToPageBuffer(i, page, ecc);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(uint32_t sector, const uint8_t* page, uint8_t* input) {
    std::memcpy(input, page + linuxbbt::kSectorBytes * sector, linuxbbt::kSectorBytes);
    std::memcpy(input + linuxbbt::kSectorBytes, page + m_mainarea_sz_bytes + linuxbbt::kSectorSpareBytes * sector,
                kNfcMessageBytes - linuxbbt::kSectorBytes);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(uint32_t sector, uint8_t* page, const uint8_t* ecc) {
    std::memcpy(page + m_mainarea_sz_bytes + linuxbbt::kSectorSpareBytes * sector + kNfcParitySpareOffset,
                ecc + kNfcParitySpareOffset, kNfcParityBytes);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(uint8_t* page) { linuxbbt::ControllerToFlashOrder(page, m_mainarea_sz_bytes); }

// ---------------------------------------------------------------- power-up

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    if (BBMgr_GenericMPF::BadBlocksReadNotify()) return true;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (FailTableArea(s)) return true;
        if (FailDataOnTables(s)) return true;
    }
    return false;
}

bool BBMgr_MPF_Uboot::FailTableArea(int dut) {
    const BadBlkTable* e = ListedBad(dut).FindIn(m_dev_blocks - kTableAreaBlocks, BadList::BEYOND_ANY_BLOCK);
    if (e == nullptr) return false;
    EvtLogf("Device failed due to bad block in table area: skt:%d blkNum:%d", dut, static_cast<int>(e->bad_blk));
    return FailSocketOp(AlgorithmTypes::BBSCAN, dut, nullptr, 0, 0);
}

// A partition reaching into the table area whose bad blocks push its image
// data onto a table block has no room for it below the tables.
bool BBMgr_MPF_Uboot::FailDataOnTables(int dut) {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (!IsPartitionUsed(n) || m_part_end[n] < FirstTableBlock()) continue;
        for (uint32_t logical = m_part_start[n]; logical < ImageDataEnd(n); ++logical) {
            const uint32_t phys = m_maps.At(dut, logical);
            if (phys == BlockMaps::UNMAPPED || phys < FirstTableBlock()) continue;
            return FailShortPartition(dut, n);
        }
    }
    return false;
}

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    std::fill(m_block_info.begin(), m_block_info.end(), 0);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* mask) {
    page = index;
    std::memcpy(expected, m_mark_values.data(), m_mark_values.size() * sizeof(uint16_t));
    std::memcpy(mask, m_mark_masks.data(), m_mark_masks.size() * sizeof(uint16_t));
    return 1;
}

// Bad only where page 0 differs at all three positions.
int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, uint16_t* result) {
    uint16_t all = 0xFFFF;
    for (uint32_t at : kScanPositions) all &= result[at];
    if (all != 0 && block >= 0 && static_cast<uint32_t>(block) < m_block_info.size())
        m_block_info[block] = static_cast<uint8_t>(all);
    return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(uint8_t* info) {
    std::memcpy(info, m_block_info.data(), m_block_info.size());
    return true;
}

BB_REGISTER_SCHEME("Multiple Partition Uboot", 184, ConstructIn<BBMgr_MPF_Uboot>);
