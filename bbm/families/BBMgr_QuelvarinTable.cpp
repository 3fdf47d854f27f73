#include "bbm/families/BBMgr_QuelvarinTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"

const char* const BBMgr_QuelvarinTable::m_spec_func_offset = "device blocks offset";

namespace {

constexpr uint32_t kMagicBytes = 13;
constexpr uint32_t kCountAt = 16;
constexpr uint32_t kEntryBytes = 2;

}  // namespace

void BBMgr_QuelvarinTable::Initialize() {
    BadBlockMgr::Initialize();
    // Every entry has to stay inside the page, however long the list gets.
    if (TableFormat().first_entry + kEntryBytes * uint64_t{m_blk_bad_max} > m_page_sz_bytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Bad block table of %u entries does not fit a %u-byte page",
              m_blk_bad_max, m_page_sz_bytes);
    m_table_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);

    uint32_t offset = 0;
    m_flashapi_p->SFValueGet(m_spec_func_offset, &offset);
    // The shifted image must leave room for the bad blocks allowed.
    if (uint64_t{offset} + m_blk_bad_max > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"device blocks offset\"");
    m_dev_blk_offset = offset;

    if (TableFormat().lists_table_block) {
        const uint32_t table_block = NumBlocksProgGet() - 1;
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, table_block, 1);
        m_flashapi_p->BlockEnableSet(BLOCK_ERASE, table_block, 1);
        m_flashapi_p->BlockEnableCommit();
    } else if (HasTableBlock() && HostImageSized() && NumBlocksProgGet() - 1 >= HostImageBlocks()) {
        // A host's program list follows its image: a table block past a short
        // image would never be written, and the image would start on the
        // second good block behind an erased first one.
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, NumBlocksProgGet() - 1, 1);
        m_flashapi_p->BlockEnableCommit();
    }
}

uint32_t BBMgr_QuelvarinTable::NumBlocksReadGet() {
    return std::min(m_img_blocks, m_dev_blocks - m_dev_blk_offset - m_blk_bad_max);
}

uint32_t BBMgr_QuelvarinTable::NumBlocksProgGet() { return NumBlocksReadGet() + (HasTableBlock() ? 1 : 0); }

void BBMgr_QuelvarinTable::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    // Skip position 0 holds the table; the image follows from position offset + 1.
    const bool table = HasTableBlock() && logical == NumBlocksProgGet() - 1;
    SkipTranslateFitting(*this, table ? 0 : logical + m_dev_blk_offset + 1, phys, 0, m_unfit);
}

void BBMgr_QuelvarinTable::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                       uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    if (HasTableBlock() && block == NumBlocksProgGet() - 1) {
        m_table_page_p.HandOutPerDut(mode, data);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

bool BBMgr_QuelvarinTable::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildTablePage(i);
    // The last image block the job programs must still find a good block.
    m_unfit.Clear();
    const uint32_t end = ProgramListEnd(NumBlocksReadGet());
    if (end > 0) m_unfit.FailWhereBeyondDevice(*this, end + m_dev_blk_offset);
    return m_unfit.NoSocketLeft();
}

void BBMgr_QuelvarinTable::BuildTablePage(int dut) const {
    uint8_t* page = m_table_page_p[dut];
    m_table_page_p.Fill(dut, 0xFF);
    std::memcpy(page, TableFormat().magic, kMagicBytes);
    page[kMagicBytes] = 0x00;
    std::memset(page + kCountAt, 0x00, TableFormat().first_entry - kCountAt);
    const uint32_t count = m_bad_blk_listed[dut] + 1;
    for (uint32_t k = 0; k < TableFormat().count_bytes; ++k) page[kCountAt + k] = static_cast<uint8_t>(count >> (8 * k));
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k)
        StoreLE16(page + TableFormat().first_entry + kEntryBytes * k, static_cast<uint16_t>(m_bad_blk_table[dut][k].bad_blk));
}

BBMgr_QuelvarinTable::~BBMgr_QuelvarinTable() { m_table_page_p.Release(m_flashapi_p); }
