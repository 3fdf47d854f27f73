// "Multi-Partition w NFC an BBT" (ID 160): up to 16 "QMP Partition N"
// partitions with bad blocks skipped inside each, the i.MX NAND controller's
// mark template, bad blocks filled with zeros, and page 0 of every block of
// the last used partition replaced by the socket's Linux-style bad-block
// table, one Reed-Solomon codeword in sector 0:
//
//   flash bytes 0..511    map, two bits per block (at most 2048 blocks)
//               512..518  "Bbt0" 01 FF FF  (x16: each word's bytes exchanged)
//               519..527  calc_ecc parity of bytes 0..518
//               528..     0xFF
//
// With only partition 1 in use no page carries a table. The partitions may
// come in any order; the table goes to the blocks of the highest-numbered
// used partition only, wherever it lies. A device whose map does not fit
// sector 0's main bytes is refused when a table is written.
#include <cstring>
#include <vector>

#include "bbm/BBMarkTemplate.h"
#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/families/BBMgr_QualcommMPF.h"
#include "bbm/formats/LinuxBbtPage.h"
#include "bbm/SchemePages.h"
#include "ecc/NfcReedSolomon.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kRecordAt = linuxbbt::kSectorBytes;                       // 512
constexpr uint32_t kParityAt = kRecordAt + kNfcParitySpareOffset;            // 519
constexpr uint32_t kMapLimitBytes = linuxbbt::kSectorBytes;                   // the map stays in sector 0's main bytes
constexpr uint32_t kEccOutBytes = kNfcParitySpareOffset + kNfcParityBytes;   // calc_ecc's result buffer

}  // namespace

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_MultiPartition {
public:
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    BBMgr_NFC_GMPF_LinBBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                          uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                          uint32_t whole_max_size, uint32_t bb_mark_offset, const MultiPartitionRecord& record)
        : BBMgr_MultiPartition(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                               data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                               bb_mark_offset, record),
          m_template(NfcControllerMarkCodes(*this)) {}

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool FillBadBlocksWithZeros() override { return true; }
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_template.data(); }
    ~BBMgr_NFC_GMPF_LinBBT() override { m_table_pages.Release(m_flashapi_p); }

    // Builds DUT `dut`'s table page from its bad-block list.
    void BuildTablePage(int dut);

    std::vector<uint16_t> m_template;  // 64 codes, built for the bus width
    uint32_t m_table_block = 0;        // first logical block whose page 0 is the table; m_dev_blocks: none
    uint32_t m_table_end = 0;          // last such block: the table partition's End
    SchemePages m_table_pages;         // per socket

private:
    void FindTableBlock();
    void CheckTableFits() const;
};

// ---------------------------------------------------------------- set-up

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    BadBlockMgr::Initialize();
    ReadPartitions(BBMgr_QualcommMPF::kQmpPartitions, kPartitions);
    CheckStartAndLength();
    KeepOnlyDataBlocks(false);
    FindTableBlock();
    CheckTableFits();
    m_maps.Allocate();
    m_table_pages.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, "No Enough memory allocated\n");
}

// The highest-numbered used partition, unless that is partition 1. Its
// blocks alone carry the table: the partitions need not be in ascending
// order, and a partition above it keeps its page 0.
void BBMgr_NFC_GMPF_LinBBT::FindTableBlock() {
    m_table_block = m_dev_blocks;
    m_table_end = 0;
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (!IsPartitionUsed(n)) continue;
        m_table_block = m_part_start[n];
        m_table_end = m_part_end[n];
    }
    if (m_table_block == m_part_start[0]) m_table_block = m_dev_blocks;
}

// The map, the record and the parity must lie where the layout puts them.
void BBMgr_NFC_GMPF_LinBBT::CheckTableFits() const {
    if (m_table_block >= m_dev_blocks) return;  // no table is written
    if (linuxbbt::MapBytes(m_dev_blocks) > kMapLimitBytes || m_page_sz_bytes < linuxbbt::kFlashSectorBytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "The bad block table of %u blocks does not fit sector 0 of the %u-byte page (at most %u blocks)",
              m_dev_blocks, m_page_sz_bytes, 4 * kMapLimitBytes);
}

// ---------------------------------------------------------------- tables and pages

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildTablePage(s);
    return MapBlocks();
}

void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(int dut) {
    uint8_t* page = m_table_pages[dut];
    if (page == nullptr) return;
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (m_table_block >= m_dev_blocks) return;
    linuxbbt::WriteRecord(page + kRecordAt, linuxbbt::Table::Main, linuxbbt::kShortRecordBytes);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page + kRecordAt, linuxbbt::kShortRecordBytes, nullptr, 16);
    linuxbbt::WriteMap(page, linuxbbt::MapPlacement::Contiguous, m_bad_blk_table[dut], m_bad_blk_listed[dut],
                       m_dev_blocks);
    uint8_t ecc[kEccOutBytes];
    calc_ecc(page, ecc);
    std::memcpy(page + kParityAt, ecc + kNfcParitySpareOffset, kNfcParityBytes);
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                        uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page == 0 && block >= m_table_block && block <= m_table_end) m_table_pages.HandOutPerDut(mode, data);
}

BB_REGISTER_SCHEME("Multi-Partition w NFC an BBT", 160, ConstructIn<BBMgr_NFC_GMPF_LinBBT>);
