// "Skip_MX51" (ID 177): whole-device images for 4 KB-page devices (4096 + 224
// bytes) an i.MX51 boots from. Of the N blocks:
//
//   0 .. N - bbm - 4       image body, skipped onto good blocks from block 0
//   N - bbm - 3 .. N - 5   not programmed
//   N - 4 .. N - 1         onto the socket's four highest good blocks (BBMgr_TopBlockMap);
//                          pages 0-3 of each: the socket's copy of the KVT pages
//   KVT's table block      page 0: "BADT" bad-block table of the socket
//
// A raw page is eight chunks of 524 data bytes and the controller's 14 BCH
// bytes (ecc/Imx51Bch.h, 8-bit code), then 16 bytes. The KVT (structure
// offset x at raw offset x below 513, x + 26 from there; least significant
// byte first): 0 B1 B1 0D 40; written per socket: 40 02 00 00 CB, 52 the
// block of body block N - bbm - 4, 56 and 60 one, 68 the bad-block count;
// entry j at 96 + 48j: +4 type (255 unused), +8 a block, translated.
// BADT page: 0 "BADT", 4 count n, 8 + 4k bad block k, 524-537 parity of 0-523.
#include <cstdio>
#include <cstring>

#include "bbm/BBMarkTemplate.h"
#include "bbm/families/BBMgr_TopBlockMap.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "ecc/Imx51Bch.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_MX51 : public BBMgr_TopBlockMap {
public:
    using BBMgr_TopBlockMap::BBMgr_TopBlockMap;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_special_mark.Codes(); }
    ~BBMgr_Skip_MX51() override;

    static constexpr uint32_t MAIN_BYTES = 4096;
    static constexpr uint32_t SPARE_BYTES = 224;
    static constexpr uint32_t TOP_BLOCKS = 4;
    static constexpr uint32_t KVT_PAGES = 4;
    static constexpr uint32_t KVT_BYTES = KVT_PAGES * (MAIN_BYTES + SPARE_BYTES);  // 17,280
    static constexpr uint32_t ENTRIES = 16;
    static constexpr uint32_t UNUSED_TYPE = 255;
    static constexpr uint32_t NO_TABLE = 0xFFFFFFFF;
    static constexpr uint32_t TEMPLATE_ENTRIES = 200;

    uint32_t m_kvt_type[ENTRIES] = {};
    uint32_t m_kvt_block[ENTRIES] = {};
    uint32_t m_bbt_blk = NO_TABLE;  // logical block of the BADT page; none when the KVT names none
    uint8_t* m_workspace = nullptr;

private:
    uint32_t FirstTopBlock() const { return m_dev_blocks - TOP_BLOCKS; }
    // The last body block the program list writes.
    uint32_t LastBodyBlock() const { return m_dev_blocks - m_blk_bad_max - TOP_BLOCKS; }
    uint8_t* Copy(int dut) const { return m_workspace + KVT_BYTES * (dut + 1); }
    void ReadMarkerOffset();
    void ReadKvt();
    void BuildTemplate();
    void PatchCopy(int dut) const;
    void BuildTablePages(uint8_t* data[MAX_SOCKET_NUM], DATA_MODE_E& mode);

    SchemePages m_page_buf;  // per socket: the BADT page
    BBMarkTemplate m_special_mark;
    UnfitSockets m_unfit;
    uint16_t m_signature_failed = 0;  // DUTs failed for the image's table page (once per power-up)
};

namespace {

constexpr uint8_t kKvtSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};
const char* const kWrongKvt = "Wrong KVT Signature in data file";
constexpr uint8_t kTableSignature[4] = {'B', 'A', 'D', 'T'};
constexpr uint32_t kKvtFieldAt = 40;
constexpr uint32_t kKvtFieldValue = 0xCB000002;  // 02 00 00 CB
constexpr uint32_t kBodyBlockAt = 52;
constexpr uint32_t kOneAt[2] = {56, 60};
constexpr uint32_t kBadCountAt = 68;
constexpr uint32_t kFirstEntry = 96;
constexpr uint32_t kEntryStride = 48;
constexpr uint32_t kTypeAt = 4;
constexpr uint32_t kBlockAt = 8;
// Chunk layout: 524 bytes of data, 14 parity bytes.
constexpr uint32_t kChunkBytes = ecc::kMx51Bch8DataBytes + ecc::kMx51Bch8StoredBytes;  // 538
constexpr uint32_t kChunk0DataEnd = 513;  // structure offsets from here lie behind chunk 0's metadata and parity
constexpr uint32_t kStructureShift = 26;
// BADT page.
constexpr uint32_t kTableCountAt = 4;
constexpr uint32_t kTableEntriesAt = 8;
constexpr uint32_t kTableEntries = (ecc::kMx51Bch8DataBytes - kTableEntriesAt) / 4;  // 129, before the parity

uint32_t Raw(uint32_t structure_offset) {
    return structure_offset < kChunk0DataEnd ? structure_offset : structure_offset + kStructureShift;
}

// The stored 14 parity bytes of the 524-byte chunk at `chunk`, behind it.
void StoreChunkParity(uint8_t* chunk) {
    uint8_t parity[ecc::kMx51Bch8OutBytes];
    ecc::ECC_Skip_MX51_14BYTE(chunk, parity);
    std::memcpy(chunk + ecc::kMx51Bch8DataBytes, parity, ecc::kMx51Bch8StoredBytes);
}

}  // namespace

// "Bad Block Marker Offset" 2 and 3 choose the marker offsets 96 and 183 of
// 4096-byte pages, 0 the offset 0; other values leave it.
void BBMgr_Skip_MX51::ReadMarkerOffset() {
    dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_main_bytes), static_cast<int>(m_spare_bytes));
    uint32_t marker = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &marker) == 0) return;
    if (marker != 0 && marker != 2 && marker != 3) return;
    if (marker != 0 && m_page_size != MAIN_BYTES)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = marker == 0 ? 0 : marker == 2 ? 96 : 183;
}

void BBMgr_Skip_MX51::Initialize() {
    ReadMarkerOffset();
    BadBlockMgr::Initialize();
    if (m_main_bytes != MAIN_BYTES || m_spare_bytes != SPARE_BYTES) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.");
    }
    if (m_pages_per_blk < KVT_PAGES || uint64_t{m_blk_bad_max} + TOP_BLOCKS + 1 > m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Skip_MX51 needs %u blocks above the %u bad blocks it allows and %u pages a block", TOP_BLOCKS + 1,
              m_blk_bad_max, KVT_PAGES);
    AllocateBlockMap();
    for (uint32_t b = LastBodyBlock() + 1; b < FirstTopBlock(); ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    for (uint32_t b = FirstTopBlock() + 1; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
    m_flashapi_p->BlockEnableCommit();
    // The image's KVT pages, then one copy per socket.
    m_workspace = WorkSpaceOfAtLeast(m_flashapi_p, (1 + MAX_SOCKET_NUM) * KVT_BYTES);
    ReadKvt();
    BuildTemplate();
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_bytes, 0xFF, "No Enough memory allocated\n");
}

void BBMgr_Skip_MX51::ReadKvt() {
    ImageBytesGetAll(uint64_t{m_block_bytes} * FirstTopBlock(), m_workspace, KVT_BYTES, ERR_ADDR_RANGE,
                     "Skip_MX51: the KVT pages are missing from the image");
    if (std::memcmp(m_workspace, kKvtSignature, sizeof kKvtSignature) != 0) {
        m_flashapi_p->EvtLogPost(kWrongKvt);
        dbgprintf("Wrong KVT Signature.\n");
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, kWrongKvt);
    }
    for (uint32_t j = 0; j < ENTRIES; ++j) {
        const uint32_t entry = kFirstEntry + kEntryStride * j;
        m_kvt_type[j] = LoadLE32(m_workspace + Raw(entry + kTypeAt));
        m_kvt_block[j] = LoadLE32(m_workspace + Raw(entry + kBlockAt));
        // The table block: the last entry whose block is followed by an entry with block 0.
        if (j > 0 && m_kvt_block[j] == 0 && m_kvt_block[j - 1] != 0) m_bbt_blk = m_kvt_block[j - 1];
    }
    // A used entry's block is translated per socket: it must be one the layout places.
    for (uint32_t j = 0; j < ENTRIES; ++j) {
        const uint32_t b = m_kvt_block[j];
        if (m_kvt_type[j] == UNUSED_TYPE || b <= LastBodyBlock() || (b >= FirstTopBlock() && b < m_dev_blocks))
            continue;
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "KVT entry %u names block %u, which the image does not place",
              j, b);
    }
}

void BBMgr_Skip_MX51::BuildTemplate() {
    uint32_t valid = 0, offset = 0;
    m_flashapi_p->SFValueGet("Special BB Mark Valid", &valid);
    m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset);
    const bool exists = m_special_mark.Exists();
    BuildFixedMarkTemplate(m_special_mark, *this, TEMPLATE_ENTRIES, {0});
    if (exists || valid == 0) return;
    m_special_mark.CheckSettingPosition(offset, "Bad Block Marker Offset");
    m_special_mark.Set(offset, m_dev_word_size == 2 ? SBM_AND_0000 : SBM_AND_FF00);
}

void BBMgr_Skip_MX51::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) std::memcpy(Copy(i), m_workspace, KVT_BYTES);
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBodyAndTop(FirstTopBlock());
    m_unfit.Clear();
    m_signature_failed = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // The body's last block must stay below the top blocks: a socket whose
        // bad blocks push it onto them cannot take the image.
        const uint32_t last = m_block_map[i][LastBodyBlock()], lowest_top = m_block_map[i][FirstTopBlock()];
        if (last == UINT32_MAX || lowest_top == UINT32_MAX || last >= lowest_top)
            m_unfit.Failf(*this, i, "Image block %u meets the boot blocks on SKT%d", LastBodyBlock(),
                          static_cast<int>(SocketNumChange(i + 1)));
        else if (m_bbt_blk != NO_TABLE && m_bad_blk_listed[i] > kTableEntries)
            m_unfit.Failf(*this, i, "BBT holds at most %u bad blocks, SKT%d has %u", kTableEntries,
                          static_cast<int>(SocketNumChange(i + 1)), m_bad_blk_listed[i]);
        PatchCopy(i);
    }
    return m_unfit.NoSocketLeft();
}

void BBMgr_Skip_MX51::PatchCopy(int dut) const {
    uint8_t* copy = Copy(dut);
    StoreLE32(copy + kKvtFieldAt, kKvtFieldValue);
    StoreLE32(copy + kBodyBlockAt, m_block_map[dut][LastBodyBlock()]);
    for (uint32_t at : kOneAt) StoreLE32(copy + at, 1);
    StoreLE32(copy + kBadCountAt, m_bad_blk_listed[dut]);
    for (uint32_t j = 0; j < ENTRIES; ++j)
        if (m_kvt_type[j] != UNUSED_TYPE)
            StoreLE32(copy + Raw(kFirstEntry + kEntryStride * j + kBlockAt), m_block_map[dut][m_kvt_block[j]]);
    StoreChunkParity(copy);
    StoreChunkParity(copy + kChunkBytes);
}

void BBMgr_Skip_MX51::BuildTablePages(uint8_t* data[MAX_SOCKET_NUM], DATA_MODE_E& mode) {
    mode = DATA_MODE_PER_DUT;
    const uint8_t* image = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::memcpy(m_page_buf[i], image, m_page_bytes);
        data[i] = m_page_buf[i];
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t n = m_bad_blk_listed[i];
        if (n == 0) continue;  // the image's page unchanged
        uint8_t* page = m_page_buf[i];
        if (std::memcmp(page, kTableSignature, sizeof kTableSignature) != 0 && (m_signature_failed & (1u << i)) == 0) {
            m_signature_failed = static_cast<uint16_t>(m_signature_failed | 1u << i);
            if (FailSocketF(i, "BBT Signature is not correct in SKT%d", static_cast<int>(SocketNumChange(i + 1)))) return;
        }
        StoreLE32(page + kTableCountAt, n);
        for (uint32_t k = 0; k < n && k < kTableEntries; ++k)
            StoreLE32(page + kTableEntriesAt + 4 * k, m_bad_blk_table[i][k].bad_blk);
        StoreChunkParity(page);
    }
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= FirstTopBlock() && page < KVT_PAGES) {
        // Each of the four top blocks gets the socket's KVT pages.
        mode = DATA_MODE_PER_DUT;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = Copy(i) + page * m_page_bytes;
    } else if (block < FirstTopBlock() && block == m_bbt_blk && page == 0) {
        BuildTablePages(data, mode);
    }
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    m_page_buf.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip_MX51", 177, ConstructIn<BBMgr_Skip_MX51>);
