// "Skip_MX31" (ID 134): a full-device image whose last four blocks carry a
// boot header in the i.MX31 NAND layout (pages of four 528-byte sectors, 512
// data bytes and 16 spare bytes each). The body is skipped onto good blocks
// from the bottom as by BBMgr_Skip; the last four image blocks go onto the
// four highest good blocks, counting down from the last block; the blocks
// between are left unprogrammed. Pages 0 to 7 of the four top blocks are
// replaced per socket by the header block with its block numbers patched to
// that socket's physical blocks and the ECC of its first 12 sectors
// recomputed.
//
// Boot header (page 0 of image block m_dev_blocks - 4; little-endian):
// B1 B1 0D 40 at 0; at 52 the physical block of logical block
// m_dev_blocks - m_blk_bad_max - 4; at 68 the listed bad-block count; 16
// entries at data offset d = 96 + 48j (page offset d up to 512, d + 16
// beyond the first sector), +4 a flag (255 unused), +8 a logical block that
// becomes its physical block. Sector ECC: bytes 518-520 the code of the 512
// data bytes, 521-522 the code of spare bytes 512-514, low byte first.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_TopBlockMap.h"
#include "bbm/SchemePages.h"
#include "ecc/ControllerHamming.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_MX31 : public BBMgr_TopBlockMap {
public:
    BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                    uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                    uint32_t whole_max_size, uint32_t bb_mark_offset);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_MX31() override;

    static constexpr uint32_t PAGE_BYTES = 2112;  // four sectors of 512 + 16 bytes
    static constexpr uint32_t SECTOR_BYTES = PAGE_BYTES / 4;
    static constexpr uint32_t HEADER_PAGES = 8;
    static constexpr uint32_t HEADER_BYTES = HEADER_PAGES * PAGE_BYTES;  // 16,896
    static constexpr uint32_t TOP_BLOCKS = 4;
    static constexpr uint32_t ECC_SECTORS = 12;
    static constexpr uint32_t ENTRIES = 16;
    static constexpr uint8_t UNUSED_ENTRY = 255;
    static constexpr uint32_t LARGE_PAGE_MARK_OFFSET = 48;

    struct HeaderEntry {
        uint32_t flag;
        uint32_t block;
    };

    HeaderEntry m_header_entry[ENTRIES] = {};
    uint8_t* m_workspace_p = nullptr;

private:
    uint32_t BodyEnd() const { return BodyBlocks() - TOP_BLOCKS; }  // first block left unprogrammed
    uint32_t FirstTopBlock() const { return m_dev_blocks - TOP_BLOCKS; }
    uint8_t* Copy(int dut) const { return m_workspace_p + HEADER_BYTES * (dut + 1); }
    static uint32_t EntryOffset(uint32_t j);
    void ReadHeader();
    void CheckHeaderEntries() const;
    void PatchCopy(int dut) const;
};

namespace {

constexpr uint8_t kHeaderMagic[4] = {0xB1, 0xB1, 0x0D, 0x40};
constexpr uint32_t kBodyBlockAt = 52;
constexpr uint32_t kBadCountAt = 68;
constexpr uint32_t kFirstEntry = 96;
constexpr uint32_t kEntryStride = 48;
constexpr uint32_t kFlagAt = 4;
constexpr uint32_t kBlockAt = 8;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSpareSpareBytes = 16;
constexpr uint32_t kDataEccAt = 518;
constexpr uint32_t kSpareEccAt = 521;

}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                 uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                 uint32_t whole_max_size, uint32_t bb_mark_offset)
    : BBMgr_TopBlockMap(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                        data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset) {
    LargePageMarkerSetting(LARGE_PAGE_MARK_OFFSET);
}

void BBMgr_Skip_MX31::Initialize() {
    BadBlockMgr::Initialize();
    if (m_page_bytes != PAGE_BYTES || m_pages_per_blk < HEADER_PAGES || m_dev_blocks <= m_blk_bad_max + TOP_BLOCKS)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Skip_MX31 boot header needs 2112-byte pages");
    AllocateBlockMap();
    for (uint32_t b = 0; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, b < BodyEnd() || b >= FirstTopBlock());
    m_flashapi_p->BlockEnableCommit();
    // The header block as the image holds it, then one patched copy per DUT.
    m_workspace_p = WorkSpaceOfAtLeast(m_flashapi_p, (1 + MAX_SOCKET_NUM) * HEADER_PAGES * m_page_bytes);
    ReadHeader();
}

uint32_t BBMgr_Skip_MX31::EntryOffset(uint32_t j) {
    const uint32_t d = kFirstEntry + kEntryStride * j;
    return d <= kSectorData ? d : d + kSpareSpareBytes;
}

void BBMgr_Skip_MX31::ReadHeader() {
    uint8_t* header = m_workspace_p;
    const uint64_t offset = uint64_t{m_page_bytes} * m_pages_per_blk * FirstTopBlock();
    if (m_flashapi_p->ImageBufGet(offset, &header, HEADER_BYTES) < HEADER_BYTES)
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Skip_MX31 boot header block missing from the image");
    if (header != m_workspace_p) std::memmove(m_workspace_p, header, HEADER_BYTES);
    if (std::memcmp(m_workspace_p, kHeaderMagic, sizeof kHeaderMagic) != 0)
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Skip_MX31 boot header without its signature");
    for (uint32_t j = 0; j < ENTRIES; ++j) {
        m_header_entry[j].flag = LoadLE32(m_workspace_p + EntryOffset(j) + kFlagAt);
        m_header_entry[j].block = LoadLE32(m_workspace_p + EntryOffset(j) + kBlockAt);
    }
    CheckHeaderEntries();
}

void BBMgr_Skip_MX31::CheckHeaderEntries() const {
    // An entry's block indexes the block maps: it must be a block the layout places.
    for (uint32_t j = 0; j < ENTRIES; ++j) {
        const HeaderEntry& e = m_header_entry[j];
        if (e.flag == UNUSED_ENTRY) continue;
        if (e.block < BodyBlocks() || (e.block >= FirstTopBlock() && e.block < m_dev_blocks)) continue;
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Boot header entry %u names block %u outside the layout", j,
              e.block);
    }
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) std::memcpy(Copy(i), m_workspace_p, HEADER_BYTES);
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    MapBodyAndTop(FirstTopBlock());
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) PatchCopy(i);
    return false;
}

void BBMgr_Skip_MX31::PatchCopy(int dut) const {
    uint8_t* copy = Copy(dut);
    StoreLE32(copy + kBodyBlockAt, m_block_map[dut][BodyEnd()]);
    StoreLE32(copy + kBadCountAt, m_bad_blk_listed[dut]);
    for (uint32_t j = 0; j < ENTRIES; ++j)
        if (m_header_entry[j].flag != UNUSED_ENTRY)
            StoreLE32(copy + EntryOffset(j) + kBlockAt, m_block_map[dut][m_header_entry[j].block]);
    for (uint32_t n = 0; n < ECC_SECTORS; ++n) {
        uint8_t* sector = copy + n * SECTOR_BYTES;
        const uint32_t data_code = make_ecc_512byte(sector);
        const uint32_t spare_code = make_ecc_3byte(sector + kSectorData);
        for (uint32_t k = 0; k < 3; ++k) sector[kDataEccAt + k] = static_cast<uint8_t>(data_code >> (8 * k));
        StoreLE16(sector + kSpareEccAt, static_cast<uint16_t>(spare_code));
    }
}

void BBMgr_Skip_MX31::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    if (block < FirstTopBlock() || block >= m_dev_blocks || page >= HEADER_PAGES) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    // Each of the four top blocks gets the same patched pages.
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = Copy(i) + page * m_page_bytes;
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() {
    dbgprintf("BBMgr_Skip_MX31: dtor\n");
}

BB_REGISTER_SCHEME("Skip_MX31", 134, ConstructIn<BBMgr_Skip_MX31>);
