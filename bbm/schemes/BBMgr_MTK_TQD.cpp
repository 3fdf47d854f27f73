// "TQD NAND Training" (ID 148): a reserve at the top of the device replaces
// the data area's bad blocks upward from its first block; the two highest
// good blocks of each socket carry the same table pages.
//
//   blocks 0 .. R - 1          data, a bad block replaced by a reserve block
//   blocks R .. D - 3          reserve, R = D - "Bad Block Table Size" - 2
//   logical D - 1, D - 2       the highest good block and the next below it:
//     page 0   the image page, main bytes 12-13 = next free reserve block
//     page 3   the bit mask: bit b clear = data block b was replaced
//     page 4 on  the list of replaced blocks, 16-bit each, M / 2 bytes per page
// On pages of more than 512 words each 256-byte chunk j of the first 2048
// main bytes gets its calculate_ecc1 / calculate_ecc2 pair at spare byte
// 16 (j / 2) + 8 + 4 (j mod 2). All values low byte first, in the byte view
// of an 8-bit device (the words of a 16-bit page exchanged around it).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/ConstructLine.h"
#include "bbm/SchemePages.h"
#include "ecc/TqdChunkEcc.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_MTK_TQD : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    ~BBMgr_MTK_TQD() override;
    virtual bool CalculateReplacementBlks();

    uint32_t m_usBBTSize = 0;
    uint32_t m_usBitMaskSize = 0;
    uint32_t m_rba_start_blk = 0;
    uint32_t m_rba_blk_count = 0;
    uint32_t m_uba_start_blk = 0;
    uint32_t m_first_table_logical_blk = 0;
    uint32_t m_page_bytes = 0;
    DutArrays<uint8_t> m_bbt_p;
    DutArrays<uint8_t> m_bitmask_p;
    SchemePages m_page_buf_p;
    uint32_t m_next_free_blk[MAX_SOCKET_NUM] = {};
    uint32_t m_table_blk[MAX_SOCKET_NUM][2] = {};

private:
    static constexpr uint32_t NEXT_FREE_AT = 12;
    static constexpr uint32_t MASK_PAGE = 3;
    static constexpr uint32_t LIST_FIRST_PAGE = 4;
    static constexpr uint32_t ECC_MAIN_BYTES = 2048;
    static constexpr uint32_t ECC_CHUNK_BYTES = 256;
    static constexpr uint32_t ECC_PAGE_WORDS = 512;

    ConstructLine m_construct_line{"BBMgr_MTK_TQD::ctor\n"};

    void CheckTableSizes() const;
    uint32_t ListBytesPerPage() const { return m_mainarea_sz_bytes / 2; }
    uint32_t ListPages() const { return (m_usBBTSize + ListBytesPerPage() - 1) / ListBytesPerPage(); }
    bool FindTableBlocks(int dut);
    // Fills one socket's mask, list and replacements; false: it overflowed.
    bool Replace(int dut);
    bool BuildTablePage(int dut, uint32_t page, uint8_t* buf) const;
    void UpdateECCLargeBlk(uint8_t* buf) const;
};

BBMgr_MTK_TQD::~BBMgr_MTK_TQD() {
    dbgprintf("BBMgr_MTK_TQD: dtor\n");
    m_bbt_p.Release(m_flashapi_p);
    m_bitmask_p.Release(m_flashapi_p);
    m_page_buf_p.Release(m_flashapi_p);
}

void BBMgr_MTK_TQD::Initialize() {
    SFValueGetPrivate("Bad Block Table Size", &m_usBBTSize, __LINE__, __FILE_NAME__);
    dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
    SFValueGetPrivate("Bit Mask Table Size", &m_usBitMaskSize, __LINE__, __FILE_NAME__);
    dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
    CheckTableSizes();
    m_rba_blk_count = m_usBBTSize + 2;
    m_rba_start_blk = m_dev_blocks - m_rba_blk_count;
    m_uba_start_blk = 0;
    m_page_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();

    m_bbt_p.Allocate(m_flashapi_p, std::max(m_usBBTSize, 1u), 0xFF);
    m_bitmask_p.Allocate(m_flashapi_p, std::max(m_usBitMaskSize, 1u), 0xFF);
    m_page_buf_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_bytes, 0xFF);
    if (m_img_blocks > m_dev_blocks) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    m_first_table_logical_blk = m_img_blocks > m_rba_blk_count ? m_img_blocks - m_rba_blk_count : 0;

    // Logical blocks from the first table block up to the reserve have no
    // physical block either: they are left out with it.
    for (uint32_t b = std::min(m_first_table_logical_blk, m_rba_start_blk); b < m_dev_blocks - 2; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 2, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_MTK_TQD::CheckTableSizes() const {
    // The reserve, the two table blocks and at least one data block fit the device.
    if (uint64_t{m_usBBTSize} + 3 > m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                                                        "Bad Block Table Size %u exceeds the device", m_usBBTSize);
    if (m_usBitMaskSize > m_mainarea_sz_bytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Bit Mask Table Size %u exceeds a page", m_usBitMaskSize);
    if (LIST_FIRST_PAGE + ListPages() > m_pages_per_blk)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Bad Block Table Size %u: the list exceeds a block",
              m_usBBTSize);
}

bool BBMgr_MTK_TQD::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_TQD::FindTableBlocks(int dut) {
    uint32_t found = 0;
    for (uint32_t b = m_dev_blocks; b-- > m_rba_start_blk && found < 2;)
        if (!ListedBad(dut).Has(b)) m_table_blk[dut][found++] = b;
    return found == 2;
}

bool BBMgr_MTK_TQD::Replace(int dut) {
    std::memset(m_bitmask_p[dut], 0xFF, m_usBitMaskSize);
    if (!FindTableBlocks(dut)) return false;
    BadBlkTable* list = m_bad_blk_table[dut];
    const uint32_t listed = m_bad_blk_listed[dut];
    std::sort(list, list + listed, [](const BadBlkTable& a, const BadBlkTable& b) { return a.bad_blk < b.bad_blk; });
    uint32_t c = m_rba_start_blk;
    uint32_t replaced = 0;
    bool fits = true;
    for (uint32_t k = 0; k < listed; ++k) {
        const uint32_t b = list[k].bad_blk;
        if (b >= m_rba_start_blk) {
            list[k].replace_blk = b;
            continue;
        }
        while (ListedBad(dut).Has(c)) ++c;
        // The mask holds a bit, the list two bytes, per replaced block.
        if (b / 8 < m_usBitMaskSize) {
            m_bitmask_p[dut][b / 8] = static_cast<uint8_t>(m_bitmask_p[dut][b / 8] & ~(1u << (b % 8)));
        } else {
            fits = false;
        }
        list[k].replace_blk = c++;
        ++replaced;
    }
    m_next_free_blk[dut] = c;
    if (!fits || 2 * replaced > m_usBBTSize || c - 1 >= m_table_blk[dut][1]) return false;
    std::memset(m_bbt_p[dut], 0xFF, m_usBBTSize);
    uint32_t at = 0;
    for (uint32_t k = 0; k < listed; ++k) {
        if (list[k].bad_blk >= m_rba_start_blk) continue;
        StoreLE16(m_bbt_p[dut] + at, static_cast<uint16_t>(list[k].bad_blk));
        at += 2;
    }
    return true;
}

bool BBMgr_MTK_TQD::CalculateReplacementBlks() {
    bool no_socket_left = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        // A socket with more bad blocks than the list allows is failed already.
        if (m_bad_blk_found[dut] > m_blk_bad_max) continue;
        if (Replace(dut)) continue;
        if (FailSocketF(dut, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                        static_cast<int>(m_bad_blk_listed[dut]), dut + 1))
            no_socket_left = true;
    }
    return no_socket_left;
}

void BBMgr_MTK_TQD::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        if (logical == m_dev_blocks - 1 || logical == m_dev_blocks - 2) {
            phys[dut] = m_table_blk[dut][logical == m_dev_blocks - 1 ? 0 : 1];
            continue;
        }
        if (logical >= m_first_table_logical_blk) {
            // Never programmed; erase and read walks land on the good table block.
            phys[dut] = m_table_blk[dut][0];
            continue;
        }
        uint32_t p = logical + m_uba_start_blk;
        if (p >= m_rba_start_blk) p += m_rba_blk_count;
        if (p >= m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "effective block number exceeds device size");
        phys[dut] = ListedBad(dut).ReplacementOf(p);
    }
}

uint32_t BBMgr_MTK_TQD::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
    return m_page_size + (m_prog_spare != 0 || block >= m_first_table_logical_blk ? m_spare_sz_words : 0);
}

uint32_t BBMgr_MTK_TQD::NumWordsReadPerPageGet(uint32_t, uint32_t) {
    return m_page_size + (m_prog_spare == 1 ? m_spare_sz_words : 0);
}

void BBMgr_MTK_TQD::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    if (block >= m_dev_blocks || page >= m_pages_per_blk) Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block < m_dev_blocks - 2) return;
    const uint8_t* image = data[0];
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        uint8_t* buf = m_page_buf_p[dut];
        std::memcpy(buf, image, m_page_bytes);
        BBMgr_SwapEndian(buf, m_page_bytes, nullptr, 0);  // byte view of an 8-bit device
        if (!BuildTablePage(dut, page, buf)) return;      // the same pages on every socket
        if (m_page_size > ECC_PAGE_WORDS) UpdateECCLargeBlk(buf);
        BBMgr_SwapEndian(buf, m_page_bytes, nullptr, 0);
        if (page == MASK_PAGE) dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
        if (page >= LIST_FIRST_PAGE)
            dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    }
    m_page_buf_p.HandOutPerDut(mode, data);
}

bool BBMgr_MTK_TQD::BuildTablePage(int dut, uint32_t page, uint8_t* buf) const {
    if (page == 0) {
        StoreLE16(buf + NEXT_FREE_AT, static_cast<uint16_t>(m_next_free_blk[dut]));
        return true;
    }
    if (page == MASK_PAGE) {
        std::memcpy(buf, m_bitmask_p[dut], m_usBitMaskSize);
        return true;
    }
    if (page < LIST_FIRST_PAGE || page >= LIST_FIRST_PAGE + ListPages()) return false;
    const uint32_t from = (page - LIST_FIRST_PAGE) * ListBytesPerPage();
    std::memcpy(buf, m_bbt_p[dut] + from, std::min(ListBytesPerPage(), m_usBBTSize - from));
    return true;
}

void BBMgr_MTK_TQD::UpdateECCLargeBlk(uint8_t* buf) const {
    uint8_t* spare = buf + m_mainarea_sz_bytes;
    for (uint32_t j = 0; j < ECC_MAIN_BYTES / ECC_CHUNK_BYTES; ++j) {
        uint8_t* at = spare + 16 * (j / 2) + 8 + 4 * (j % 2);
        StoreLE16(at, calculate_ecc1(buf + ECC_CHUNK_BYTES * j));
        StoreLE16(at + 2, calculate_ecc2(buf + ECC_CHUNK_BYTES * j));
    }
}

BB_REGISTER_SCHEME("TQD NAND Training", 148, ConstructIn<BBMgr_MTK_TQD>);
