// "Skelbor Bad Block Management" (ID 118): three fixed partitions (boot and
// DMSS code from block 0, data 1 from block 384, data 2 from block 1024 up to
// block 2047), each skipping its bad blocks, and in pages 0-7 of block 0 each
// socket's file-system system block: a fixed header and, per partition, a
// record of the bad blocks its data stepped over (block x 16), handed out in
// the controller's page layout of four 528-byte sectors with the
// Reed-Solomon parity of each.
//
// Blocks a partition leaves unused are padding: not programmed, not read.
// Data 2's walk goes on over its unused blocks (to the end of the managed
// area or of the blocks the job may program), so that its record lists the
// bad blocks found there too; block 0 always holds the system block.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/ReserveReplacement.h"
#include "bbm/SchemePages.h"
#include "ecc/ReedSolomon520.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSysBlockBytes = 16384;
constexpr uint32_t kSysPages = 8;
constexpr uint32_t kRawPageBytes = 2112;
constexpr uint32_t kSliceBytes = 2048;
constexpr uint32_t kRecordAt = 2560;
constexpr uint32_t kRecordStride = 2048;
constexpr uint32_t kRecordEntriesAt = 12;  // from the record's start
constexpr uint32_t kRecordEndAt = 2040;    // the closing marker, from the record's start
constexpr uint32_t kRecordCapacity = (kRecordEndAt - kRecordEntriesAt) / 4;
constexpr uint32_t kTrailerAt = 0x3E00;
constexpr uint32_t PADDING = 0xFFFFFFFF;
const char kRecordMarker[] = "ZRWDX1S0";

}  // namespace

class BBMgr_SkelborQ4_Skip : public BadBlockMgr {
public:
    static const char* m_ZRWDX_SYS_VER;

    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return ImageBlocksWithinAllowance(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_SkelborQ4_Skip() override;

    uint32_t getLogicalPartion(uint32_t block) const {
        return block >= m_data2_start ? 2 : block >= m_data1_start ? 1 : 0;
    }

    uint32_t m_data1_start = 384;
    uint32_t m_data2_start = 1024;
    uint32_t m_area_end = 2047;
    uint32_t m_boot_size = 0;
    uint32_t m_data1_size = 0;
    uint32_t m_data2_size = 0;
    DutArrays<uint32_t> m_blk_map;
    SchemePages m_sys_block;
    SchemePages m_sys_pages;
    int m_current = 0;  // the system block being filled

private:
    void ReadSizes();
    void CheckDevice() const;
    bool BMPBufferGenerate();
    void init_system_block(int dut);
    void fill_q4_system_parameters();
    bool MapBlocks(int dut);
    bool MapPartition(int dut, uint32_t first, uint32_t size, uint32_t walk_end, uint32_t end);
    bool add_bad_block(uint32_t partition, uint32_t block);
    void gen_nand_system_block_image(int dut);
    bool IsPadding(uint32_t logical) const;
};

const char* BBMgr_SkelborQ4_Skip::m_ZRWDX_SYS_VER = "ZRWDX_SYS_FAT_100S";

void BBMgr_SkelborQ4_Skip::Initialize() {
    ReadSizes();
    CheckDevice();
    m_blk_map.Allocate(m_flashapi_p, m_dev_blocks, PADDING);
    for (uint32_t b = m_boot_size; b < m_data1_start; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    for (uint32_t b = m_data1_start + m_data1_size; b < m_data2_start; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    for (uint32_t b = m_data2_start + m_data2_size; b < m_area_end; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    // Image blocks past the managed area have no place in the layout.
    for (uint32_t b = m_area_end; b < NumBlocksProgGet(); ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
    m_flashapi_p->BlockEnableCommit();
    BadBlockMgr::Initialize();
    dbgprintf("Initialize Function Out\n");
}

void BBMgr_SkelborQ4_Skip::ReadSizes() {
    SFValueGetPrivate("Skelbor_Skip: Boot and DMSS Size (in blocks)", &m_boot_size, __LINE__, __FILE_NAME__);
    SFValueGetPrivate("Skelbor_Skip: Data 1 Size (in blocks)", &m_data1_size, __LINE__, __FILE_NAME__);
    SFValueGetPrivate("Skelbor_Skip: Data 2 Size (in blocks)", &m_data2_size, __LINE__, __FILE_NAME__);
    if (m_boot_size > 384) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Too many bytes in Boot and DMSS Code");
    if (m_data1_size > 640) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Data 1 Size too large");
    if (m_data2_size > 1023) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Data 2 Size too large");
}

// The fixed layout: the managed area on the device and raw pages of 2048 + 64
// bytes.
void BBMgr_SkelborQ4_Skip::CheckDevice() const {
    if (m_dev_blocks < m_area_end || m_page_sz_bytes != kRawPageBytes || m_mainarea_sz_bytes != kSliceBytes ||
        m_pages_per_blk < kSysPages || m_blk_bad_max >= m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Skelbor Bad Block Management needs a device of at least 2047 blocks with pages of 2048 + 64 bytes.");
}

bool BBMgr_SkelborQ4_Skip::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_bad_blk_listed[i] <= m_blk_bad_max) continue;
        if (FailSocketF(i, "Reserved block array too small, need:%d blocks on DUT%d \n",
                        static_cast<int>(m_bad_blk_listed[i]), static_cast<int>(SocketNumChange(i + 1))))
            return true;
    }
    return BMPBufferGenerate();
}

bool BBMgr_SkelborQ4_Skip::BMPBufferGenerate() {
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        init_system_block(i);
        fill_q4_system_parameters();
        no_socket_left |= MapBlocks(i);
        gen_nand_system_block_image(i);
    }
    return no_socket_left;
}

void BBMgr_SkelborQ4_Skip::init_system_block(int dut) {
    m_sys_block.Allocate(m_flashapi_p, MAX_SOCKET_NUM, kSysBlockBytes, 0xFF);
    m_sys_pages.Allocate(m_flashapi_p, MAX_SOCKET_NUM, kSysPages * kRawPageBytes, 0xFF);
    m_sys_block.Fill(dut, 0xFF);
    m_sys_pages.Fill(dut, 0xFF);
    m_current = dut;
}

void BBMgr_SkelborQ4_Skip::fill_q4_system_parameters() {
    uint8_t* s = m_sys_block[m_current];
    const size_t version = std::strlen(m_ZRWDX_SYS_VER) + 1;
    std::memcpy(s, m_ZRWDX_SYS_VER, version);
    const uint32_t words[][2] = {{512, 3},     {516, 13},       {520, 11},    {528, 0x00010001}, {532, 16},
                                 {536, 6128},  {692, 0x00010001}, {696, 6144}, {700, 10240},      {856, 0x00010001},
                                 {860, 16384}, {864, 16384}};
    for (const auto& w : words) StoreLE32(s + w[0], w[1]);
    for (uint32_t p = 0; p < 3; ++p) {
        uint8_t* record = s + kRecordAt + kRecordStride * p;
        std::memcpy(record, kRecordMarker, 8);
        StoreLE32(record + 8, 0);
        std::memcpy(record + kRecordEndAt, kRecordMarker, 8);
    }
    std::memcpy(s + kTrailerAt, m_ZRWDX_SYS_VER, version);
}

bool BBMgr_SkelborQ4_Skip::add_bad_block(uint32_t partition, uint32_t block) {
    dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(partition), static_cast<int>(block));
    uint8_t* record = m_sys_block[m_current] + kRecordAt + kRecordStride * partition;
    const uint32_t n = LoadLE32(record + 8);
    if (n >= kRecordCapacity) return false;  // the record would run into its closing marker
    StoreLE32(record + kRecordEntriesAt + 4 * n, block * 16);
    StoreLE32(record + 8, n + 1);
    return true;
}

bool BBMgr_SkelborQ4_Skip::IsPadding(uint32_t logical) const {
    if (logical == 0) return false;
    if (logical < m_data1_start) return logical >= m_boot_size;
    if (logical < m_data2_start) return logical >= m_data1_start + m_data1_size;
    return logical >= m_data2_start + m_data2_size;
}

// The partition's logical blocks from `first` on the good blocks from the
// same physical block on, below `end`: its `size` data blocks, then (up to
// `walk_end`) its unused blocks, which stop quietly at `end`. False when the
// bad blocks push its data past `end` or its record overflows; the rest of
// its data then stays in place (the socket fails).
bool BBMgr_SkelborQ4_Skip::MapPartition(int dut, uint32_t first, uint32_t size, uint32_t walk_end, uint32_t end) {
    uint32_t phys = first;
    for (uint32_t l = first; l < walk_end; ++l, ++phys) {
        const bool data = l < first + size;
        bool full = false;
        while (!full && phys < end && ListedBad(dut).Has(phys)) {
            full = !add_bad_block(getLogicalPartion(phys), phys);
            if (!full) ++phys;
        }
        if (full || phys >= end) {
            if (!data && !full) return true;
            for (; l < first + size; ++l) m_blk_map[dut][l] = l;
            return false;
        }
        if (data) m_blk_map[dut][l] = phys;
    }
    return true;
}

// A socket whose bad blocks do not fit into a partition fails alone.
bool BBMgr_SkelborQ4_Skip::MapBlocks(int dut) {
    dbgprintf("MapBlocks Function In Socket Count = %d\n", dut);
    for (uint32_t l = 0; l < m_dev_blocks; ++l) m_blk_map[dut][l] = PADDING;
    const bool boot = MapPartition(dut, 0, m_boot_size, m_boot_size, m_data1_start);
    const bool data1 = MapPartition(dut, m_data1_start, m_data1_size, m_data1_start + m_data1_size, m_data2_start);
    // Data 2's blocks from NumBlocksProgGet on are never programmed.
    const uint32_t data2_walk_end = std::max(m_data2_start, std::min(NumBlocksProgGet(), m_area_end));
    const bool data2 =
        MapPartition(dut, m_data2_start, std::min(m_data2_size, data2_walk_end - m_data2_start), data2_walk_end, m_area_end);
    // Without a boot partition block 0 still carries the system block.
    if (m_boot_size == 0) m_blk_map[dut][0] = 0;
    if (!boot || !data1) return FailSocket(dut, "Device Block in block map exceeds device FS start.");
    if (!data2) return FailSocket(dut, "Device Block in block map exceeds device area end.");
    return false;
}

// Raw page i: slice i of the system block in four 528-byte sectors, each
// coded over its first 520 bytes.
void BBMgr_SkelborQ4_Skip::gen_nand_system_block_image(int dut) {
    for (uint32_t i = 0; i < kSysPages; ++i) {
        const uint8_t* slice = m_sys_block[dut] + kSliceBytes * i;
        uint8_t raw[kRawPageBytes];
        std::memset(raw, 0xFF, sizeof raw);
        for (uint32_t c = 0; c < 4; ++c) std::memcpy(raw + 528 * c, slice + 512 * c, 512);
        if (i < 2) {
            std::memcpy(raw + 512, slice + 2000, 4);
            std::memset(raw + 2048, 0xFF, 4);
        }
        uint8_t* out = m_sys_pages[dut] + kRawPageBytes * i;
        for (uint32_t c = 0; c < 4; ++c) shm_gen_ecc520(raw + 528 * c, out + 528 * c);
    }
}

void BBMgr_SkelborQ4_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t p = logical < m_dev_blocks ? m_blk_map[i][logical] : PADDING;
        // Padding the host does not program (Erase, Read) has no block of its own.
        if (p == PADDING && m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, logical) != 0)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                        "A bad block (unused) padding sector is being translated.");
        phys[i] = p;
    }
}

void BBMgr_SkelborQ4_Skip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                       ImagePageInfo& window) {
    if (uint64_t{page} + uint64_t{block} * m_pages_per_blk >= uint64_t{m_img_blocks} * m_pages_per_blk ||
        block > NumBlocksProgGet() || page > m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u lies beyond the image", block, page);
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(block), static_cast<int>(page));
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page >= kSysPages) return;
    if (m_sys_pages[0] == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "System block not built: no bad blocks read");
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        data[i] = m_sys_pages[i] + kRawPageBytes * page;
        dbgprintf("\n\n\n SKT num = %d\n\n", 4 - i);
        for (uint32_t row = 0; row < kRawPageBytes; row += 16) {
            dbgprintf("%08X :", static_cast<unsigned>(row));
            for (uint32_t j = 0; j < 16; ++j) dbgprintf("%02X ", data[i][row + j]);
            dbgprintf("\n");
        }
    }
}

void BBMgr_SkelborQ4_Skip::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
    if (IsPadding(block)) {
        data = nullptr;
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, window);
}

BBMgr_SkelborQ4_Skip::~BBMgr_SkelborQ4_Skip() {
    dbgprintf("BBMgr_SkelborQ4_Skip: dtor\n");
    m_sys_block.Release(m_flashapi_p);
    m_sys_pages.Release(m_flashapi_p);
    m_blk_map.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skelbor Bad Block Management", 118, ConstructIn<BBMgr_SkelborQ4_Skip>);
