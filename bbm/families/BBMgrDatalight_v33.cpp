#include "bbm/families/BBMgrDatalight_v33.h"

#include <cstdio>
#include <cstring>

#include "bbm/ReserveReplacement.h"
#include "ecc/Crc32Reflected.h"
#include "ecc/NANDCalcSwEcc.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kNoMemory = "NO enough memory gotten\n";
constexpr uint8_t kSignature[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
constexpr uint32_t kCrcAt = 44;
constexpr uint32_t kHeaderEntry = 0x10000000;
constexpr uint32_t kBlockBits = 0x0FFFFFFF;
constexpr uint32_t kPieceBytes = 512;

uint8_t Log2(uint32_t v) {
    uint8_t n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
}

}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(const Dbbm5Member& member, const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size, p.spare_size, p.flash_api,
                  p.data_width, p.die_start, p.die_img_start, p.die_end, p.die_img_end, p.whole_max_size, 0),
      m_member(member) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_HeaderPhyBlock[i] = p.dev_blocks - 2;
        m_HeaderPhyBlockNext[i] = p.dev_blocks - 1;
    }
}

void BBMgrDatalight_v33::Initialize() {
    uint32_t most = m_dev_blocks;
    m_flashapi_p->SFValueGet("BB: max allowed", &most);
    m_blk_bad_max = most < m_dev_blocks ? most : m_dev_blocks * m_member.share_per_1024 / 1024;
    m_ReservedAreaBlocks = m_blk_bad_max + 2;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(m_blk_bad_max),
              static_cast<unsigned>(m_ReservedAreaBlocks));
    m_flashapi_p->SFValueGet("Serial Number", &m_serial_number);
    ReadMemberSettings();
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_serial_number));
    BadBlockMgr::Initialize();
    m_table_size = 4 * m_ReservedAreaBlocks + 48;
    m_table_buf_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_table_size + m_mainarea_sz_bytes, 0xFF, kNoMemory);
    m_page_buf_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, kNoMemory);
    // G must be an image block in the reserve's reach.
    if (m_img_blocks < m_member.header_from_end || m_img_blocks > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks do not fit the header block of the device");

    const uint32_t g = HeaderBlock();
    if (m_img_blocks < m_dev_blocks)
        EvtLogf("WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                "Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT "
                "work properly!\n",
                static_cast<int>(m_img_blocks), static_cast<int>(m_dev_blocks), static_cast<int>(g));
    EvtLogf("Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
            "area!\n",
            static_cast<int>(m_dev_blocks - m_blk_bad_max), static_cast<int>(m_dev_blocks - 1));
    for (uint32_t i = 0; i < m_blk_bad_max; ++i) {
        const uint32_t block = m_dev_blocks - 1 - i;
        if (block < m_img_blocks && block != g) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, block, 0);
    }
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, g, 1);
    m_flashapi_p->BlockEnableCommit();
    m_flashapi_p->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

// ---------------------------------------------------------------- header blocks and replacements

uint32_t BBMgrDatalight_v33::HeaderSearch(int dut, uint32_t from, bool allow_lowest) const {
    const uint32_t lowest = m_dev_blocks - m_blk_bad_max;
    uint32_t block = from;
    for (;;) {
        bool lowered = false;
        for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
            if (m_bad_blk_table[dut][k].bad_blk == block) {
                --block;
                lowered = true;
            }
        }
        if (!lowered) return block;
        if (block < lowest || (block == lowest && !allow_lowest)) return UINT32_MAX;
    }
}

bool BBMgrDatalight_v33::AssignReplacements(int dut) {
    BadBlkTable* list = m_bad_blk_table[dut];
    const uint32_t listed = m_bad_blk_listed[dut];
    const uint32_t lowest = m_dev_blocks - m_blk_bad_max;
    uint32_t c = m_dev_blocks;
    for (uint32_t j = 0; j < listed; ++j) {
        const uint32_t b = list[j].bad_blk;
        if (b > lowest) {
            list[j].replace_blk = b;
            continue;
        }
        --c;
        for (bool changed = true; changed;) {
            const uint32_t before = c;
            if (c == m_HeaderPhyBlockNext[dut]) --c;
            if (c == m_HeaderPhyBlock[dut]) --c;
            for (uint32_t k = listed; k-- > 0;)
                if (list[k].bad_blk == c) --c;
            changed = c != before;
        }
        if (c < lowest) {
            EvtLogf("No reserve block left for bad block %d at dut%d\n", static_cast<int>(b), dut);
            return false;
        }
        list[j].replace_blk = c;
    }
    return true;
}

bool BBMgrDatalight_v33::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_replaced[i] = 0;
        m_has_table[i] = false;
        const uint32_t upper = HeaderSearch(i, m_dev_blocks - 1, false);
        const uint32_t lower = upper == UINT32_MAX ? UINT32_MAX : HeaderSearch(i, upper - 1, true);
        if (upper == UINT32_MAX || lower == UINT32_MAX) {
            if (FailSocketF(i, upper == UINT32_MAX ? "FAILED to found m_HeaderPhyBlockNext at dut%d"
                                                   : "FAILED to found m_HeaderPhyBlock at dut%d",
                            i))
                return true;
            continue;
        }
        m_HeaderPhyBlockNext[i] = upper;
        m_HeaderPhyBlock[i] = lower;
        if (!AssignReplacements(i)) {
            if (FailSocket(i, nullptr)) return true;
            continue;
        }
        m_replaced[i] = m_bad_blk_listed[i];
        m_has_table[i] = true;
    }
    return BMPBufferGenerate();
}

// ---------------------------------------------------------------- the table

void BBMgrDatalight_v33::BuildTable(int dut) {
    uint8_t* t = m_table_buf_p[dut];
    if (t == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, kNoMemory);
    m_table_buf_p.Fill(dut, 0xFF);
    std::memcpy(t, kSignature, sizeof kSignature);
    StoreLE32(t + 8, m_serial_number);
    StoreLE32(t + 12, 12);
    StoreLE16(t + 16, static_cast<uint16_t>(m_pages_per_blk));
    t[18] = Log2(m_mainarea_sz_bytes);
    t[19] = 0;
    StoreLE16(t + 20, static_cast<uint16_t>(m_ReservedAreaBlocks));
    StoreLE16(t + 22, 0);
    StoreLE32(t + 24, m_dev_blocks - m_ReservedAreaBlocks);
    StoreLE32(t + 28, m_ReservedAreaBlocks);
    StoreLE32(t + 32, 1);
    StoreLE32(t + 36, OtherHeaderBlock(dut) & 0x00FFFFFF);
    StoreLE32(t + 40, 0);
    StoreLE32(t + kCrcAt, 0);  // the CRC covers the table with its own field 0
    // Entry k (block D - k) at 44 + 4k.
    for (uint32_t k = 0; k < m_replaced[dut]; ++k) {
        const BadBlkTable& e = m_bad_blk_table[dut][k];
        StoreLE32(t + kCrcAt + 4 * (m_dev_blocks - e.replace_blk), e.bad_blk & kBlockBits);
    }
    for (uint32_t header : {m_HeaderPhyBlockNext[dut], m_HeaderPhyBlock[dut]})
        StoreLE32(t + kCrcAt + 4 * (m_dev_blocks - header), kHeaderEntry + (header & kBlockBits));
    StoreLE32(t + kCrcAt, ecc::Crc32Ieee(t, m_table_size));
    if (m_dev_word_size == 2) BBMgr_SwapEndian(t, m_table_size, nullptr, 16);
}

bool BBMgrDatalight_v33::BMPBufferGenerate() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (m_has_table[i]) BuildTable(i);
    return false;
}

void BBMgrDatalight_v33::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical == HeaderBlock()) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = TableBlock(i);
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", static_cast<int>(phys[0]),
                  static_cast<int>(phys[1]), static_cast<int>(phys[2]), static_cast<int>(phys[3]));
        return;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = ListedBad(i, m_replaced[i]).ReplacementOf(logical);
}

void BBMgrDatalight_v33::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != HeaderBlock() || page > m_table_size / m_mainarea_sz_bytes) return;
    const uint8_t* image = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* out = m_page_buf_p[i];
        std::memcpy(out, image, m_page_sz_bytes);
        std::memcpy(out, m_table_buf_p[i] + page * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
        StoreSpareTag(out);
    }
    m_page_buf_p.HandOutPerDut(mode, data);
}

void BBMgrDatalight_v33::StorePageEcc(uint8_t* page, uint32_t from) const {
    uint8_t* spare = page + m_mainarea_sz_bytes;
    for (uint32_t k = 0; k < m_mainarea_sz_bytes / kPieceBytes; ++k) {
        const uint32_t code = ~NANDCalcSwEcc(page + kPieceBytes * k, kPieceBytes);
        for (uint32_t b = 0; b < 3; ++b) spare[from + 3 * k + b] = static_cast<uint8_t>(code >> (8 * b));
    }
}

BBMgrDatalight_v33::~BBMgrDatalight_v33() {
    dbgprintf("%s\n", m_member.dtor_line);
    m_table_buf_p.Release(m_flashapi_p);
    m_page_buf_p.Release(m_flashapi_p);
}
