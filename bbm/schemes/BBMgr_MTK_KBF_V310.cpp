// "MTK KBF/RU7/GV3 Style V310" (ID 232): a MediaTek download image that
// carries its own layout. Image block 0 starts with the 48-byte "IM" header
// (geometry, versions, where the tables lie); the boot-region table, the image
// table (code images, then file-system images) and the control information
// (the `phyBlkIdx` list by which the target names blocks) follow it.
//
//   physical  boot regions | CBR image (2c blocks, replacements after them) |
//             code images, each in its reserved window | ... | remark block
//   logical 0  the remark block: the device's last good block ("REMARKED
//             BLOCK" and the mark 0x1234 at page byte 512)
//
// File-system images are regions as the FMD 5 regions of the feature-phone
// layout, with T = ceil(mapping_table_size / block main bytes) mapping-table
// blocks. Every page goes to the device in 528-byte sectors (512 data bytes,
// 16 spare bytes); the pages the scheme writes (boot-ROM layout, CBR, list and
// space pages, block tables, mapping tables) get the 4-bit BCH parity of
// ecc/MtkSectorBch.h. Every value read from the image is checked against the
// device and the image before it is used.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/formats/MtkFileSystemRegions.h"
#include "bbm/formats/MtkFotaPages.h"
#include "bbm/SchemePages.h"
#include "ecc/MtkSectorBch.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"

// Three stages build on one another. Initialize reads and checks the image's tables,
// BadBlocksReadNotify turns each socket's bad-block list into block maps and window positions, and
// BlockNumTranslate and PageDataGet then read those results. The generated pages carry numbers
// that come out of the placement, so a page asked for before it would be filled from cleared
// tables.
class BBMgr_MTK_KBF_V310 : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;
    static constexpr uint32_t IM_HEADER_WORDS = 12;
    static constexpr uint32_t RECORD_WORDS = 4;

    // A boot region or image of the tables.
    struct Record {
        // blocks counts the logical blocks that hold data, while reserve is the size of the window
        // kept for them, spares included; a reserve of 0 means no fixed window. The four words are
        // read straight over this struct, so their order is the order in the image.
        uint32_t start, blocks, flags, reserve;
        uint32_t End() const { return start + blocks; }
    };
    // Placement of a boot region or code image on one socket, as page numbers.
    struct Placed {
        // F is the first page and La the last page in use. N differs by table: for a boot region
        // it is the page after the window, for a code image the last page inside it. Pages are
        // counted as block index times pages per block, where the index is a position in
        // m_phyBlkIdx; F of boot region 0 comes from its start block instead.
        uint32_t F, N, La;
    };
    // A data block replaced from a reserved entry.
    struct Replacement {
        // region indexes m_regions, data_idx is the data block's position in that region, and
        // entry is the position of the chosen spare in the region's block table. MappingTablePage
        // needs these numbers to correct the mapping table for one socket.
        uint32_t region, data_idx, group, entry;
    };

    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void Initialize() override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // The blocks that may go bad are held back from the logical range, so with 1024 blocks and 20
    // allowed bad ones the logical numbers run from 0 to 1003.
    uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    // Page 0 is compared twice, once with the erased value and once with the remark mark; the
    // index tells the two passes apart.
    int BB_MarkGetNumPages(int) override { return 2; }
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_MTK_KBF_V310() override;

    uint32_t m_im[IM_HEADER_WORDS] = {};
    Record* m_boot = nullptr;
    uint32_t m_boot_num = 0;
    Record* m_images = nullptr;
    uint32_t m_image_num = 0;
    uint32_t m_codeImageCnt = 0, m_fsImageCnt = 0;
    int32_t m_u_image_idx = -1;
    uint32_t m_normalCBRBlockCount = 0;
    uint32_t m_cbr_stored_blocks = 0;  // image 0's block count as the table stores it
    // Translates a position in the target's block numbering into a physical block. Entries are
    // checked against the device size when read, so they can index the per-block tables directly.
    uint32_t* m_phyBlkIdx = nullptr;
    uint32_t m_phy_count = 0;
    mtk::Fmd5Region* m_regions = nullptr;
    uint32_t m_region_num = 0;
    // Indexed by socket and logical block, giving the physical block; UNUSED marks a logical block
    // without a placement.
    DutArrays<uint32_t> m_dwBlockMap;
    // Runs parallel to m_dwBlockMap and must be changed together with it. It holds the position in
    // m_phyBlkIdx, but the physical block number for boot region 0, and UNUSED for the remark
    // block and file-system blocks, which are not placed through the list.
    DutArrays<uint32_t> m_dwReMapIndex;
    // Bad blocks and blocks already handed out share this one flag, so a single test keeps both
    // from being chosen.
    DutArrays<uint8_t> m_blk_used;
    DutArrays<Placed> m_boot_placed;
    DutArrays<Placed> m_code_placed;
    DutArrays<Replacement> m_replacements;
    uint32_t m_replacement_count[MAX_SOCKET_NUM] = {};
    uint32_t m_code_cursor[MAX_SOCKET_NUM] = {};  // first block index after the boot regions
    // Table 0 keeps the comparison with 0xFFFF and table 1 the one with the remark mark. Each
    // block has a byte with one bit per socket, and a set bit means the page did not match.
    uint8_t* m_bi_result[2] = {};
    uint8_t m_rmark_pattern[512] = {};
    uint32_t m_rmark_length = 0;
    uint16_t m_rmark_bi = 0x1234;
    SchemePages m_page_buf;
    // Scratch copy of the image page in little-endian view, refilled for each socket before the
    // fields are written.
    uint8_t* m_common = nullptr;
    uint8_t* m_remark_page = nullptr;
    uint8_t* m_blank_page = nullptr;

private:
    uint64_t BlockBytes() const { return uint64_t{m_page_sz_bytes} * m_pages_per_blk; }
    uint32_t Sectors() const { return m_page_sz_bytes / ecc::kMtkSectorBytes; }
    // The attribute counts on the last code image alone; CheckCodeImages refuses an image that
    // carries it earlier.
    bool IsBImage(uint32_t i) const {
        return m_codeImageCnt > 0 && i == m_codeImageCnt - 1 && (m_images[i].flags & mtk::ATTR_B_IMAGE);
    }
    bool IsUImage(uint32_t i) const { return m_u_image_idx >= 0 && i == static_cast<uint32_t>(m_u_image_idx); }

    // Image bytes from `offset` on: main bytes only with skip_spare; on a 16-bit device the
    // two bytes of every word exchanged (the little-endian view).
    void GetImageData(uint64_t offset, uint8_t* dst, uint32_t length, bool skip_spare, const char* what);
    void GetImageWords(uint64_t offset, uint32_t* words, uint32_t count, bool skip_spare, const char* what);
    void ReleaseImageTables();
    void ReadImHeader();
    void ReadRecords(uint32_t offset, uint32_t count, const char* what, Record** out);
    void ReadControlInformation();
    void CheckCodeImages();
    void CheckRecords() const;
    void ReadFsRegions();
    mtk::Fmd5Region ReadRegion(uint32_t image, uint32_t first, uint32_t room);
    void SetProgramList();

    void* HostArray(uint32_t bytes);
    bool FailSkt(int dut);
    // The block must be below m_dev_blocks, since no range check is made here.
    bool Used(int dut, uint32_t block) const { return m_blk_used[dut][block] != 0; }
    void Take(int dut, uint32_t logical, uint32_t block, uint32_t index);
    // The next index from k on whose block is free; UNUSED when the list ends.
    uint32_t NextFree(int dut, uint32_t k) const;
    bool BadBlockOverNum(int dut, const Record& r);
    bool MakeLastGoodBlockTable(int dut);
    bool MakeBootRemapTable(int dut);
    bool MakeCodeRemapTable(int dut);
    bool MakeFSRemapTable(int dut);

    bool Generate(uint32_t block, uint32_t page, int dut, uint8_t* view);
    void BootRomLayoutPage(int dut, uint8_t* view) const;
    void ListPage(int dut, uint8_t* view) const;
    void SpacePage(int dut, uint8_t* view) const;
    bool BlockTable(uint32_t image, uint32_t page, int dut, uint8_t* view) const;
    bool MappingTablePage(uint32_t block, uint32_t page, int dut, uint8_t* view) const;
    // The image page in 528-byte sectors into `out`.
    void ConvertFormat(const uint8_t* page, uint8_t* out) const;
    void SectorParity(uint8_t* out) const;
    void MakeRemarkPage();
};

namespace {

constexpr uint32_t kFdmVersion = 0x500;
constexpr uint32_t kEccVersion = 3;
constexpr uint32_t kExtensionVersion = 1;
constexpr uint32_t kCbrCountAt = 20;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorSpare = 16;
constexpr uint32_t kBiOffset = 512;
// One bit per socket: four sockets would give 0xF.
constexpr uint32_t kDutBits = (1u << MAX_SOCKET_NUM) - 1;

}  // namespace

// Used on a repeated Initialize as well as on destruction. Pointers and the region count are reset
// after freeing, so a second call finds nothing left to free.
void BBMgr_MTK_KBF_V310::ReleaseImageTables() {
    for (void** p : {reinterpret_cast<void**>(&m_boot), reinterpret_cast<void**>(&m_images),
                     reinterpret_cast<void**>(&m_phyBlkIdx)}) {
        if (*p != nullptr) m_flashapi_p->Free(*p);
        *p = nullptr;
    }
    if (m_regions != nullptr) {
        // The entry arrays hang off the region array and have to go first. Regions whose table was
        // not reached when reading stopped still have the null entry set by ReadFsRegions.
        for (uint32_t r = 0; r < m_region_num; ++r)
            if (m_regions[r].entry != nullptr) m_flashapi_p->Free(m_regions[r].entry);
        m_flashapi_p->Free(m_regions);
    }
    m_regions = nullptr;
    m_region_num = 0;
}

BBMgr_MTK_KBF_V310::~BBMgr_MTK_KBF_V310() {
    ReleaseImageTables();
    for (void* p : {static_cast<void*>(m_bi_result[0]), static_cast<void*>(m_bi_result[1]), static_cast<void*>(m_common),
                    static_cast<void*>(m_remark_page), static_cast<void*>(m_blank_page)})
        if (p != nullptr) m_flashapi_p->Free(p);
    // The arrays are returned through m_flashapi_p, so that interface has to outlive the scheme.
    m_dwBlockMap.Release(m_flashapi_p);
    m_dwReMapIndex.Release(m_flashapi_p);
    m_blk_used.Release(m_flashapi_p);
    m_boot_placed.Release(m_flashapi_p);
    m_code_placed.Release(m_flashapi_p);
    m_replacements.Release(m_flashapi_p);
    m_page_buf.Release(m_flashapi_p);
}

// ---- the image's structures ----

void* BBMgr_MTK_KBF_V310::HostArray(uint32_t bytes) {
    // At least four bytes are requested, so an empty table still has a real pointer and the
    // callers need no special case for a count of zero.
    void* p = m_flashapi_p->Malloc(std::max(bytes, 4u));
    if (p == nullptr) FailAllocation();
    return p;
}

// The offset counts raw image bytes, spare areas included, even with skip_spare; length counts the
// bytes delivered. A length of zero is refused, so callers with possibly empty tables test the
// count first.
void BBMgr_MTK_KBF_V310::GetImageData(uint64_t offset, uint8_t* dst, uint32_t length, bool skip_spare,
                                      const char* what) {
    if (offset >= uint64_t{m_dev_blocks} * BlockBytes() || length == 0)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid parameter for GetImageData. (%s)", what);
    // Whole words of the image on a 16-bit device.
    if (m_dev_word_size == 2 && offset % 2 != 0) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid parameter for GetImageData. (%s)", what);
    char text[96];
    std::snprintf(text, sizeof text, "Size unmatch. (%s)", what);
    uint32_t done = 0;
    while (done < length) {
        const uint64_t at = offset;
        uint32_t run = length - done;
        if (skip_spare) {
            // Main bytes only: from the main byte `offset` lies at, up to the end of that main area.
            const uint32_t in_page = static_cast<uint32_t>(offset % m_page_sz_bytes);
            // An offset inside the spare area moves to the next page without delivering anything.
            // With 2048 main and 2112 total bytes, offset 2050 becomes 2112, and a run starting at
            // 2040 stops after 8 bytes before continuing there.
            if (in_page >= m_mainarea_sz_bytes) {
                offset += m_page_sz_bytes - in_page;
                continue;
            }
            run = std::min(run, m_mainarea_sz_bytes - in_page);
        }
        ImageBytesGetAll(at, dst + done, run, ERR_ALG_FAILURE, text);
        done += run;
        offset += run;
    }
    // The exchange is done once over the finished buffer. The offset is even, and so is the main
    // area, a multiple of 512, which means the pairs in dst are the device's words even where the
    // read crossed a spare area.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(dst, length & ~1u, nullptr, 16);
}

void BBMgr_MTK_KBF_V310::GetImageWords(uint64_t offset, uint32_t* words, uint32_t count, bool skip_spare,
                                       const char* what) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(words);
    GetImageData(offset, raw, 4 * count, skip_spare, what);
    // Decoding in place works because each word is loaded from the same four bytes it is then
    // stored to. The result does not depend on the host's byte order.
    for (uint32_t k = 0; k < count; ++k) words[k] = LoadLE32(raw + 4 * k);
}

void BBMgr_MTK_KBF_V310::ReadImHeader() {
    GetImageWords(0, m_im, IM_HEADER_WORDS, true, "IM header");
    // Word 0 packs the main page size and the block size in KB. A device with 2048-byte pages and
    // 64 pages per block needs 0x00800800, that is 0x800 bytes and 0x80 = 128 KB. The product is
    // formed in 64 bits so that a large header value cannot wrap into a match.
    const uint32_t page_bytes = m_im[0] & 0xFFFF, block_kb = m_im[0] >> 16;
    const uint32_t width = m_im[2] & 0xFF, feature = m_im[2] >> 8;
    if (page_bytes != m_mainarea_sz_bytes || uint64_t{block_kb} * 1024 != uint64_t{m_mainarea_sz_bytes} * m_pages_per_blk ||
        width != m_dev_bus_width)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "IM File is unmatch with device");
    // The version word must be 0x00030500: 0x500 in the low half and 3 in the high half. The bits
    // of word 2 above the bus width must all be zero.
    if (feature != 0 || (m_im[3] & 0xFFFF) != kFdmVersion || (m_im[3] >> 16) != kEccVersion || m_im[4] != kExtensionVersion)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "IM File is not supported");
}

void BBMgr_MTK_KBF_V310::ReadRecords(uint32_t offset, uint32_t count, const char* what, Record** out) {
    // Limiting the count first bounds the allocation and keeps the byte and word counts below from
    // overflowing on a damaged header.
    if (count > m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "IM header: %u records of the %s exceed the device's blocks", count, what);
    static_assert(sizeof(Record) == 4 * RECORD_WORDS, "a record is its four words");
    // Kept by the scheme before it is read, so that a refused table is returned with the scheme.
    *out = static_cast<Record*>(HostArray(count * sizeof(Record)));
    if (count > 0) GetImageWords(offset, reinterpret_cast<uint32_t*>(*out), count * RECORD_WORDS, true, what);
}

void BBMgr_MTK_KBF_V310::ReadControlInformation() {
    uint32_t count = 0;
    GetImageWords(m_im[10], &count, 1, true, "control information");
    if (count > m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "control information: %u block indexes exceed the device's blocks", count);
    m_phyBlkIdx = static_cast<uint32_t*>(HostArray(4 * count));
    // The count is stored even when it is zero; NextFree then returns UNUSED at once and a
    // placement that needs the list fails.
    m_phy_count = count;
    if (count == 0) return;
    // The list follows the count in main bytes.
    uint64_t at = m_im[10];
    // Steps over the four count bytes while ignoring spare bytes. With 2048 main and 2112 total
    // bytes and a count at 2046, bytes 2046, 2047, 2112 and 2113 are counted, so the list starts
    // at 2114. Adding 4 would land in the spare area.
    for (uint32_t skipped = 0; skipped < 4; ++at)
        if (at % m_page_sz_bytes < m_mainarea_sz_bytes) ++skipped;
    GetImageWords(at, m_phyBlkIdx, count, true, "control information");
    // The placement uses these values as indexes into m_blk_used without a further test, so a
    // single bad value has to stop the load here.
    for (uint32_t k = 0; k < count; ++k)
        if (m_phyBlkIdx[k] >= m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "control information: phyBlkIdx %u names a block beyond the device", k);
}

// Must run before CheckRecords, because it replaces the block count and reserve of image 0, and
// the range and overlap checks have to see the final values. The caller makes sure there is at
// least one code image.
void BBMgr_MTK_KBF_V310::CheckCodeImages() {
    const uint32_t n = m_codeImageCnt;
    // The loop leaves out the last image, so a U attribute there does not set m_u_image_idx and
    // that image is treated like any other code image. Before the last position it is accepted if
    // a B-image closes the list.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (m_images[i].flags & mtk::ATTR_B_IMAGE)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "B-Image is not the last code image");
        if ((m_images[i].flags & mtk::ATTR_U_IMAGE) == 0) continue;
        if ((m_images[n - 1].flags & mtk::ATTR_B_IMAGE) == 0)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "U-Image is not the last code image");
        m_u_image_idx = static_cast<int32_t>(i);
    }
    // Image 0 is the CBR image: 2c logical blocks in a window of the stored block count.
    Record& cbr = m_images[0];
    // The count lies inside the image itself, in the first page of image 0, not in the header
    // tables. The read also refuses a start block beyond the device, which is why m_dev_blocks -
    // cbr.start below cannot wrap.
    GetImageWords(uint64_t{cbr.start} * BlockBytes() + kCbrCountAt, &m_normalCBRBlockCount, 1, false, "CBR block count");
    m_cbr_stored_blocks = cbr.blocks;
    // The stored count becomes the window and the block count becomes twice the count just read. A
    // stored 8 with a CBR count of 2 gives 4 logical blocks in a window of 8, leaving 4 positions
    // for replacements. ListPage still needs the stored number, hence the copy.
    cbr.reserve = cbr.blocks;
    if (cbr.reserve == 0 || m_normalCBRBlockCount == 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid mImage[0] blocks");
    if (uint64_t{m_normalCBRBlockCount} * 2 > m_dev_blocks - cbr.start)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "CBR block count %u exceeds the device", m_normalCBRBlockCount);
    cbr.blocks = 2 * m_normalCBRBlockCount;
    // The generated pages hold these many records.
    if (m_boot_num > 1 && 28 + 20 * (m_boot_num - 1) > m_mainarea_sz_bytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "IM header: %u boot regions exceed the boot-ROM layout page", m_boot_num);
    // ListPage writes its last word for image n - 1 at byte 16 * (n - 1) + 40, so the page must
    // reach 4 bytes further. A 2048-byte main area takes up to 126 code images.
    if (16 * (n - 1) + 44 > m_mainarea_sz_bytes) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "IM header: %u code images exceed the list page", n);
}

// first is the block where the region's lead begins and room the number of blocks left in the
// image, so a region is measured against its own image, not just the device. The returned entry
// list is not filled here; ReadFsRegions does that.
mtk::Fmd5Region BBMgr_MTK_KBF_V310::ReadRegion(uint32_t image, uint32_t first, uint32_t room) {
    uint32_t h[mtk::FMD5_HEADER_WORDS];
    GetImageWords(BlockBytes() * first, h, mtk::FMD5_HEADER_WORDS, false, "FS region header");
    const uint32_t table_bytes = m_pages_per_blk * m_mainarea_sz_bytes;
    const mtk::Fmd5Region r = mtk::DecodeFmd5Header(h, first, table_bytes, true);
    bool past = false;
    const char* field = mtk::CheckFmd5Header(r, room, BlockBytes(), table_bytes, true, &past);
    if (past) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "IM File Error.");
    if (field != nullptr) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS image %u, region at block %u: %s", image, first, field);
    return r;
}

void BBMgr_MTK_KBF_V310::ReadFsRegions() {
    // The first pass counts the regions so that the array can be allocated in one piece, and the
    // second fills it. Both walk the image the same way and read each header again, so the counts
    // agree.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t count = 0;
        for (uint32_t i = m_codeImageCnt; i < m_image_num; ++i) {
            const Record& im = m_images[i];
            for (uint32_t o = 0; o < im.blocks;) {
                mtk::Fmd5Region r = ReadRegion(i, im.start + o, im.blocks - o);
                if (pass == 0) {
                    // The mapping-table and data blocks are programmed; the lead blocks are not.
                    for (uint32_t b = r.lead; b < r.lead + r.table_blocks + r.data; ++b)
                        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, im.start + o + b, 1);
                } else {
                    // The array is hung into m_regions before it is read. If the read or an entry
                    // check fails, ReleaseImageTables can then find it and free it.
                    r.entry = static_cast<uint32_t*>(HostArray(4 * r.entries));
                    m_regions[count] = r;
                    mtk::Fmd5Region& kept = m_regions[count];
                    if (r.entries > 0)
                        GetImageWords(BlockBytes() * r.first + mtk::FMD5_HEADER_BYTES, kept.entry, r.entries, false,
                                      "FS region block table");
                    // Every entry is checked, spares included, since MakeFSRemapTable takes block
                    // and group numbers from them as array indexes.
                    for (uint32_t t = 0; t < r.entries; ++t)
                        if (const char* what = mtk::CheckFmd5Entry(kept, t, m_dev_blocks))
                            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS image %u, region at block %u: block table entry %u %s", i, r.first, t, what);
                }
                // Regions lie back to back inside an image; the next header is looked for right
                // after this region's data blocks.
                o += r.lead + r.table_blocks + r.data;
                ++count;
            }
        }
        if (pass == 0) {
            // The number is set before the second pass and the array cleared at once, so a failure
            // halfway leaves null entries that the release code skips.
            m_region_num = count;
            m_regions = static_cast<mtk::Fmd5Region*>(HostArray(count * sizeof(mtk::Fmd5Region)));
            for (uint32_t r = 0; r < count; ++r) m_regions[r] = mtk::Fmd5Region{};
        }
    }
}

void BBMgr_MTK_KBF_V310::Initialize() {
    BadBlockMgr::Initialize();
    // Each 512 main bytes need 16 spare bytes: a 2048-byte main area needs at least 64, or
    // ConvertFormat could not build its sectors.
    if (m_mainarea_sz_bytes % kSectorData != 0 || m_spare_sz_bytes < kSectorSpare * (m_mainarea_sz_bytes / kSectorData))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "MTK V310: the page does not hold 528-byte sectors");
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unsupported data width");
    for (auto& table : m_bi_result) {
        if (table == nullptr) table = static_cast<uint8_t*>(HostArray(m_dev_blocks));
        std::memset(table, 0, m_dev_blocks);
    }
    // All logical blocks start disabled. ReadFsRegions and SetProgramList enable what the image
    // uses, and nothing takes effect until the commit at the end of SetProgramList.
    for (uint32_t b = 0; b < NumBlocksProgGet(); ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);

    // Comes after the page geometry is accepted and before any table is read, so tables of a
    // previous image do not leak. m_u_image_idx is reset with them because CheckCodeImages sets it
    // only when it finds such an image.
    ReleaseImageTables();
    m_u_image_idx = -1;
    ReadImHeader();
    m_boot_num = m_im[11] & 0xFFFF;
    m_image_num = m_im[11] >> 16;
    ReadRecords(m_im[8], m_boot_num, "boot-region table", &m_boot);
    ReadRecords(m_im[9], m_image_num, "image table", &m_images);
    ReadControlInformation();
    // The code images are the leading run without the file-system attribute. Everything from the
    // first file-system image on counts as one, whatever its own flags say.
    m_codeImageCnt = 0;
    while (m_codeImageCnt < m_image_num && (m_images[m_codeImageCnt].flags & mtk::ATTR_FS) == 0) ++m_codeImageCnt;
    m_fsImageCnt = m_image_num - m_codeImageCnt;
    if (m_codeImageCnt > 0) CheckCodeImages();

    // Has to precede ReadFsRegions, which turns the start and block numbers into image offsets and
    // block enables without testing the device range.
    CheckRecords();
    if (m_fsImageCnt > 0) ReadFsRegions();

    m_dwBlockMap.Allocate(m_flashapi_p, m_dev_blocks, UNUSED);
    m_dwReMapIndex.Allocate(m_flashapi_p, m_dev_blocks, UNUSED);
    m_blk_used.Allocate(m_flashapi_p, m_dev_blocks, 0);
    m_boot_placed.Allocate(m_flashapi_p, std::max(m_boot_num, 1u), Placed{0, 0, 0});
    m_code_placed.Allocate(m_flashapi_p, std::max(m_codeImageCnt, 1u), Placed{0, 0, 0});
    // One slot per device block is enough: each replacement claims a physical block that was free
    // until then, so a socket cannot have more replacements than blocks.
    m_replacements.Allocate(m_flashapi_p, m_dev_blocks, Replacement{0, 0, 0, 0});
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    if (m_common == nullptr) m_common = static_cast<uint8_t*>(HostArray(m_page_sz_bytes));
    SetProgramList();

    m_rmark_length = 0;
    const int32_t n = TextSettingCopy("MTK: Rmark pattern", m_rmark_pattern, sizeof m_rmark_pattern);
    // A negative result selects the default text. A length of zero or more is taken as set, so an
    // empty setting gives a page with just the mark.
    if (n < 0) {
        std::memcpy(m_rmark_pattern, "REMARKED BLOCK", 14);
        m_rmark_length = 14;
    } else {
        m_rmark_length = static_cast<uint32_t>(n);
    }
    uint32_t bi = m_rmark_bi;
    if (m_flashapi_p->SFValueGet("MTK: Rmark pattern BI", &bi) != 0) m_rmark_bi = static_cast<uint16_t>(bi);
    // Runs last because the page is built once from the pattern and the mark, both of which the
    // settings above may have changed.
    MakeRemarkPage();
}

// Boot regions and images on the device, in any order, no two of them sharing a logical block.
void BBMgr_MTK_KBF_V310::CheckRecords() const {
    const struct {
        const Record* records;
        uint32_t count;
        const char* what;
    } tables[] = {{m_boot, m_boot_num, "boot region"}, {m_images, m_image_num, "image"}};
    for (const auto& t : tables) {
        for (uint32_t k = 0; k < t.count; ++k) {
            const Record& r = t.records[k];
            // The start is tested first so that the subtraction cannot wrap. Comparing against
            // start + blocks would fail to catch a start of 4000 with 0xFFFFFFFF blocks, whose sum
            // wraps to 3999. End() can be used freely after this check.
            if (r.start >= m_dev_blocks || r.blocks > m_dev_blocks - r.start)
                Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s %u: blocks beyond the device", t.what, k);
            if (r.reserve > m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s %u: reserve beyond the device", t.what, k);
        }
    }
    for (uint32_t ta = 0; ta < 2; ++ta) {
        for (uint32_t a = 0; a < tables[ta].count; ++a) {
            const Record& ra = tables[ta].records[a];
            // Each pair is compared once: all records of the earlier table, and those before a in
            // its own table. Ranges are half open, so 10 to 13 followed by a record starting at 14
            // is accepted. Empty records overlap nothing, and reserved windows are not compared.
            for (uint32_t tb = 0; tb <= ta; ++tb) {
                for (uint32_t b = 0; b < (tb == ta ? a : tables[tb].count); ++b) {
                    const Record& rb = tables[tb].records[b];
                    if (ra.blocks > 0 && rb.blocks > 0 && ra.start < rb.End() && rb.start < ra.End())
                        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s %u: overlaps %s %u", tables[ta].what, a, tables[tb].what, b);
                }
            }
        }
    }
}

void BBMgr_MTK_KBF_V310::SetProgramList() {
    for (uint32_t k = 0; k < m_boot_num; ++k)
        for (uint32_t b = m_boot[k].start; b < m_boot[k].End(); ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
    for (uint32_t k = 0; k < m_codeImageCnt; ++k)
        for (uint32_t b = m_images[k].start; b < m_images[k].End(); ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 1);
    // Logical block 0 belongs to the remark block. This test must come after the file-system, boot
    // and code blocks were enabled and before block 0 is enabled here, otherwise it could not tell
    // that one of them had claimed it.
    if (m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, 0) != 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "DummyBlk shouldn't be programmed!");
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_MTK_KBF_V310::MakeRemarkPage() {
    if (m_remark_page == nullptr) m_remark_page = static_cast<uint8_t*>(HostArray(m_page_sz_bytes));
    if (m_blank_page == nullptr) m_blank_page = static_cast<uint8_t*>(HostArray(m_page_sz_bytes));
    std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
    std::memset(m_remark_page, 0xFF, m_page_sz_bytes);
    std::memcpy(m_remark_page, m_rmark_pattern, m_rmark_length);
    // Byte 512 is the first spare byte of the first 528-byte sector. PageDataGet hands this page
    // out without ConvertFormat, so it is written in the device's sector order from the start.
    StoreLE16(m_remark_page + kBiOffset, m_rmark_bi);
    // A 16-bit device takes the mark as one word: the view's pairs exchanged.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(m_remark_page, kBiOffset + 2, nullptr, 16);
}

// ---- bad-block marks: page 0, byte 512 ----

int BBMgr_MTK_KBF_V310::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* mask) {
    page = 0;
    // Even indexes look for an untouched mark, odd ones for the remark mark.
    const uint16_t good = index % 2 == 0 ? 0xFFFF : m_rmark_bi;
    // Set mask bits are ignored in the comparison, so the whole page starts as "don't care" and
    // only the mark is opened up. On an 8-bit device the low byte counts: the mark 0x1234 is
    // expected as 0x34 at byte 512 and 0x12 at byte 513.
    for (uint32_t k = 0; k < m_page_sz_words; ++k) expected[k] = mask[k] = 0xFFFF;
    if (m_dev_word_size == 1) {
        expected[kBiOffset] = good & 0xFF;
        expected[kBiOffset + 1] = good >> 8;
        mask[kBiOffset] = mask[kBiOffset + 1] = 0xFF00;
    } else if (m_dev_word_size == 2) {
        expected[kBiOffset / 2] = good;
        mask[kBiOffset / 2] = 0;
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unsupported data width");
    }
    return 1;
}

int BBMgr_MTK_KBF_V310::BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) {
    if (block < 0 || static_cast<uint32_t>(block) >= m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Parament Error");
    uint32_t duts = 0;
    if (m_dev_word_size == 1) {
        duts = result[kBiOffset] & result[kBiOffset + 1];
    } else if (m_dev_word_size == 2) {
        duts = result[kBiOffset / 2];
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unsupported data width");
    }
    // The index selects the table, so the two passes over the same page do not overwrite each
    // other; BB_GetBadBlockInfo needs both.
    m_bi_result[index % 2][block] = static_cast<uint8_t>(duts);
    // Bits 8-15 stay clear: the scan goes on whatever the page shows.
    return static_cast<int>(duts & kDutBits);
}

// Recovers the bad-block list of a device that was programmed before. It relies on the rule of
// MakeLastGoodBlockTable that the remark block is the highest good block: whatever lies above it
// is bad. Returning false means that this list cannot be used for the sockets in question.
bool BBMgr_MTK_KBF_V310::BB_GetBadBlockInfo(uint8_t* info) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const int socket = static_cast<int>(SocketNumChange(s + 1));
        if (m_flashapi_p->SocketStateGet(socket) != 1) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << s);
        bool found = false;
        // Searching down from the top, a block matching neither value is passed over as bad. If
        // block 1023 shows 0x0000 and 1022 shows 0x1234, block 1023 stays bad and 1022 is cleared,
        // since its mark differs from 0xFFFF and would otherwise be reported as bad.
        for (uint32_t b = m_dev_blocks; b-- > 0;) {
            if ((m_bi_result[0][b] & bit) == 0) return false;  // an erased top block: a fresh device
            if ((m_bi_result[1][b] & bit) == 0) {
                m_bi_result[0][b] &= static_cast<uint8_t>(~bit);  // the remark block is good
                found = true;
                break;
            }
        }
        if (!found) {
            EvtLogf("BBMgr_MTK_KBF_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n", socket);
            return false;
        }
    }
    // The list is delivered after the loop has found a remark block on every active socket; one
    // socket without it makes the whole result false.
    std::memcpy(info, m_bi_result[0], m_dev_blocks);
    return true;
}

// ---- placement ----

void BBMgr_MTK_KBF_V310::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    // Without a map there is nothing to clear: the arrays are allocated in Initialize.
    if (m_dwBlockMap[0] == nullptr) return;
    m_dwBlockMap.Fill(UNUSED);
    m_dwReMapIndex.Fill(UNUSED);
    m_blk_used.Fill(0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        m_page_buf.Fill(dut, 0xFF);
        m_replacement_count[dut] = 0;
    }
}

bool BBMgr_MTK_KBF_V310::FailSkt(int dut) {
    return FailSocketF(dut, "Not enough blocks on SKT %d \n", static_cast<int>(SocketNumChange(dut + 1)));
}

// Records a choice in all three tables at once. It does not test whether the block is free, so
// callers look for a free one first; taking a used block would put two logical blocks on the same
// physical one.
void BBMgr_MTK_KBF_V310::Take(int dut, uint32_t logical, uint32_t block, uint32_t index) {
    m_blk_used[dut][block] = 1;
    m_dwBlockMap[dut][logical] = block;
    m_dwReMapIndex[dut][logical] = index;
}

uint32_t BBMgr_MTK_KBF_V310::NextFree(int dut, uint32_t k) const {
    while (k < m_phy_count && Used(dut, m_phyBlkIdx[k])) ++k;
    return k < m_phy_count ? k : UNUSED;
}

// Counts the blocks in the range that are not free when the region's turn comes. That includes bad
// blocks, the remark block and blocks given to earlier regions, so the answer depends on the order
// of placement. With no reserve there is no limit.
bool BBMgr_MTK_KBF_V310::BadBlockOverNum(int dut, const Record& r) {
    if (r.reserve == 0) return false;
    uint32_t used = 0;
    for (uint32_t b = r.start; b < r.End(); ++b) used += Used(dut, b) ? 1 : 0;
    return used > r.reserve;
}

// Has to be the first placement after the bad blocks are marked. Any region placed earlier could
// take the top good block, and BB_GetBadBlockInfo would then not find the remark block where it
// looks.
bool BBMgr_MTK_KBF_V310::MakeLastGoodBlockTable(int dut) {
    for (uint32_t b = m_dev_blocks; b-- > 0;) {
        if (Used(dut, b)) continue;
        Take(dut, 0, b, UNUSED);
        return true;
    }
    return false;
}

// Places the boot regions in order with one cursor k. Its unit changes: a physical block number in
// region 0, then a position in m_phyBlkIdx. The final position goes to m_code_cursor, where
// MakeCodeRemapTable continues.
bool BBMgr_MTK_KBF_V310::MakeBootRemapTable(int dut) {
    uint32_t k = 0;
    for (uint32_t r = 0; r < m_boot_num; ++r) {
        const Record& region = m_boot[r];
        if (BadBlockOverNum(dut, region)) return false;
        Placed& placed = m_boot_placed[dut][r];
        const uint32_t first_k = k;
        for (uint32_t j = 0; j < region.blocks; ++j) {
            if (r == 0) {
                // Region 0 counts physical blocks.
                while (k < m_dev_blocks && Used(dut, k)) ++k;
                if (k >= m_dev_blocks) return false;
                // Physical blocks are tried from 0 up. With two blocks and physical block 1 bad,
                // the logical blocks land on 0 and 2.
                Take(dut, region.start + j, k, k);
                ++k;
            } else {
                k = NextFree(dut, k);
                if (k == UNUSED) return false;
                Take(dut, region.start + j, m_phyBlkIdx[k], k);
                ++k;
            }
        }
        if (r == 0 && region.blocks > 0) {
            // From here on the cursor counts the block index list.
            const uint32_t last = m_dwBlockMap[dut][region.End() - 1];
            // Finds the last physical block used in the list and continues behind it. If the list
            // does not name that block, the target could not address what follows, and the
            // placement fails.
            uint32_t at = 0;
            while (at < m_phy_count && m_phyBlkIdx[at] != last) ++at;
            if (at >= m_phy_count) return false;
            k = at + 1;
        }
        // The window starts at the first block really placed, not at the cursor. With 64 pages per
        // block, cursor 4 and that position bad, 3 blocks and a reserve of 6 give F = 320, La =
        // 511 and N = 704; the next region starts at 704 / 64 = 11, although the data ended at 7.
        placed.F = r == 0 ? region.start * m_pages_per_blk
                          : (region.blocks > 0 ? m_dwReMapIndex[dut][region.start] : first_k) * m_pages_per_blk;
        placed.La = k * m_pages_per_blk - 1;
        placed.N = region.reserve == 0 ? k * m_pages_per_blk : placed.F + region.reserve * m_pages_per_blk;
        // A region never runs past its reserved window into the next one.
        if (region.reserve != 0 && k > placed.N / m_pages_per_blk) return false;
        k = placed.N / m_pages_per_blk;
    }
    m_code_cursor[dut] = k;
    return true;
}

// Continues where the boot regions ended, so it may run only after MakeBootRemapTable succeeded
// for this socket. Its results are read by the list, space and block-table pages.
bool BBMgr_MTK_KBF_V310::MakeCodeRemapTable(int dut) {
    uint32_t k = m_code_cursor[dut];
    for (uint32_t i = 0; i < m_codeImageCnt; ++i) {
        const Record& im = m_images[i];
        if (BadBlockOverNum(dut, im)) return false;
        Placed& placed = m_code_placed[dut][i];
        const uint32_t first_k = k;
        if (i == 0) {
            // The CBR blocks on consecutive indexes; a used one replaced after all 2c of them.
            uint32_t a = k + im.blocks;
            for (uint32_t j = 0; j < im.blocks; ++j) {
                const uint32_t idx = k + j;
                if (idx < m_phy_count && !Used(dut, m_phyBlkIdx[idx])) {
                    Take(dut, im.start + j, m_phyBlkIdx[idx], idx);
                    continue;
                }
                a = NextFree(dut, a);
                if (a == UNUSED) return false;
                Take(dut, im.start + j, m_phyBlkIdx[a], a);
                ++a;
            }
            k = a;
        } else {
            for (uint32_t j = 0; j < im.blocks; ++j) {
                k = NextFree(dut, k);
                if (k == UNUSED) return false;
                Take(dut, im.start + j, m_phyBlkIdx[k], k);
                ++k;
                // The swap after each block builds the rotation step by step. For positions A, B,
                // C the map goes from A to B, A and then to C, A, B: the first logical block ends
                // on C, the second on A, the third on B.
                if (im.flags & mtk::ATTR_ROTATE) {
                    // The first logical block ends on the last position, the others move down by one.
                    std::swap(m_dwBlockMap[dut][im.start], m_dwBlockMap[dut][im.start + j]);
                    // The index has to move with the block, because BlockTable writes indexes
                    // while programming follows the block map.
                    std::swap(m_dwReMapIndex[dut][im.start], m_dwReMapIndex[dut][im.start + j]);
                }
            }
        }
        placed.F = first_k * m_pages_per_blk;  // image 0: the first cursor; then the previous image's end
        placed.La = k * m_pages_per_blk - 1;
        // Here the window starts at the cursor, even if that position is bad, unlike in the boot
        // regions. From cursor 11 with a reserve of 8 and 64 pages, F is 704 and the end 1216, so
        // N is 1215 and the next image starts at 19.
        const uint32_t end = im.reserve != 0 ? placed.F + im.reserve * m_pages_per_blk : k * m_pages_per_blk;
        if (im.reserve != 0 && k > end / m_pages_per_blk) return false;  // past its reserved window
        placed.N = end - 1;
        k = end / m_pages_per_blk;
    }
    return true;
}

bool BBMgr_MTK_KBF_V310::MakeFSRemapTable(int dut) {
    m_replacement_count[dut] = 0;
    for (uint32_t c = 0; c < m_region_num; ++c) {
        const mtk::Fmd5Region& r = m_regions[c];
        uint32_t cursor[mtk::FMD5_MAX_GROUPS];
        // Every group has its own cursor into the spare entries, starting at the region's first
        // reserved entry.
        for (uint32_t g = 0; g < r.groups; ++g) cursor[g] = r.rvd_start;
        for (uint32_t j = 0; j < r.data; ++j) {
            // An entry holds the group in the low byte and the physical block above it: 0x00012C01
            // is block 300 in group 1.
            const uint32_t g = r.entry[j] & 0xFF;
            uint32_t block = r.entry[j] >> 8;
            if (Used(dut, block)) {
                // A replacement has to come from the same group as the block it stands for. Moving
                // the cursor past the chosen entry keeps the entries of a group rising, which
                // MappingTablePage relies on for its last value per group.
                uint32_t t = cursor[g];
                while (t < r.entries && ((r.entry[t] & 0xFF) != g || Used(dut, r.entry[t] >> 8))) ++t;
                if (t >= r.entries) return false;
                block = r.entry[t] >> 8;
                m_replacements[dut][m_replacement_count[dut]++] = Replacement{c, j, g, t};
                cursor[g] = t + 1;
            }
            Take(dut, r.DataBlock(j), block, UNUSED);
        }
        // The mapping tables take free group 0 entries from the end of the list downwards, while
        // data replacements grow upwards. They come after the data loop because cursor[0] must be
        // final; staying strictly above it keeps the two from meeting.
        uint32_t t = r.entries;
        for (uint32_t b = 0; b < r.table_blocks; ++b) {
            while (t > 0 && t - 1 > cursor[0] &&
                   ((r.entry[t - 1] & 0xFF) != 0 || Used(dut, r.entry[t - 1] >> 8)))
                --t;
            if (t == 0 || t - 1 <= cursor[0]) return false;
            Take(dut, r.MapBlock() + b, r.entry[t - 1] >> 8, UNUSED);
            --t;
        }
    }
    return true;
}

bool BBMgr_MTK_KBF_V310::BadBlocksReadNotify() {
    // A true result ends the placement for all sockets; a socket that merely fails is left behind
    // and the loop goes on with the next one.
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_dwBlockMap.Fill(UNUSED);
    m_dwReMapIndex.Fill(UNUSED);
    m_blk_used.Fill(0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        m_replacement_count[dut] = 0;
        // Bad blocks must be marked before the first placement, as every search below looks at
        // m_blk_used alone.
        for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
            const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
            if (b < m_dev_blocks) m_blk_used[dut][b] = 1;
        }
        if (!MakeLastGoodBlockTable(dut)) {
            if (FailSocketF(dut, "No good block left for the remark block on SKT %d \n",
                            static_cast<int>(SocketNumChange(dut + 1))))
                return true;
            continue;
        }
        // The order is fixed: the code images need the cursor left by the boot regions, and
        // file-system blocks taken by either are then seen as used and replaced. The first failure
        // skips the remaining steps.
        if (MakeBootRemapTable(dut) && MakeCodeRemapTable(dut) && MakeFSRemapTable(dut)) continue;
        if (FailSkt(dut)) return true;
    }
    return false;
}

void BBMgr_MTK_KBF_V310::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        phys[dut] = logical < m_dev_blocks ? m_dwBlockMap[dut][logical] : UNUSED;
        // A logical block without a placement, or beyond the device, is sent to the last physical
        // block so that the caller gets a number inside the device.
        if (phys[dut] == UNUSED) phys[dut] = m_dev_blocks - 1;
    }
}

// ---- pages ----

void BBMgr_MTK_KBF_V310::ConvertFormat(const uint8_t* page, uint8_t* out) const {
    const uint32_t sectors = Sectors();
    // Copying the full page first gives bytes behind the last whole sector a defined value; the
    // loop does not touch them.
    std::memcpy(out, page, m_page_sz_bytes);
    for (uint32_t k = 0; k < sectors; ++k) {
        std::memcpy(out + ecc::kMtkSectorBytes * k, page + kSectorData * k, kSectorData);
        std::memcpy(out + ecc::kMtkSectorBytes * k + kSectorData, page + m_mainarea_sz_bytes + kSectorSpare * k,
                    kSectorSpare);
    }
}

// Works on the sector layout, so ConvertFormat must come first, and it must see the little-endian
// view, so the exchange for 16-bit devices comes after it.
void BBMgr_MTK_KBF_V310::SectorParity(uint8_t* out) const {
    for (uint32_t k = 0; k < Sectors(); ++k) ecc::make_ecc_512_4bit_v31(out + ecc::kMtkSectorBytes * k);
}

void BBMgr_MTK_KBF_V310::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == 0) {
        uint8_t* remark = page == 0 ? m_remark_page : m_blank_page;
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = remark;
        mode = DATA_MODE_COMMON;
        return;
    }
    // Kept before the pointers in data are replaced; the image page is still needed for sockets
    // handled later.
    const uint8_t* image = data[0];
    bool generated[MAX_SOCKET_NUM] = {};
    bool per_dut = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        // Copied anew for each socket, because Generate changes the view and one socket's block
        // numbers must not appear in the next socket's page.
        std::memcpy(m_common, image, m_page_sz_bytes);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(m_common, m_page_sz_bytes, nullptr, 16);
        generated[dut] = Generate(block, page, dut, m_common);
        if (!generated[dut]) continue;
        per_dut = true;
        uint8_t* out = m_page_buf[dut];
        ConvertFormat(m_common, out);
        SectorParity(out);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(out, m_page_sz_bytes, nullptr, 16);
    }
    if (!per_dut) {
        // Image pages go out in the new order with their own spare bytes and no new parity. No
        // exchange is needed on a 16-bit device, because the sectors are moved in even-sized
        // pieces and the byte pairs stay together.
        ConvertFormat(image, m_page_buf[0]);
        m_page_buf.HandOutCommon(0, mode, data);
        return;
    }
    // Sockets whose copy of the page is the image's (a mapping table without replacements).
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        if (!generated[dut]) ConvertFormat(image, m_page_buf[dut]);
    m_page_buf.HandOutPerDut(mode, data);
}

// Decides by logical block and page, before translation. True means that view was filled for this
// socket and needs parity; false leaves the image's page in use. The first match wins, so the boot
// and CBR pages are tested before the tables.
bool BBMgr_MTK_KBF_V310::Generate(uint32_t block, uint32_t page, int dut, uint8_t* view) {
    if (m_boot_num > 0 && m_boot[0].blocks > 0 && block == m_boot[0].start && page == 1) {
        BootRomLayoutPage(dut, view);
        return true;
    }
    if (m_codeImageCnt > 0 && m_images[0].blocks > 0 && block == m_images[0].start && (page == 0 || page == 2 || page == 3)) {
        if (page == 0) StoreLE32(view + 64, m_code_cursor[dut]);
        if (page == 2) ListPage(dut, view);
        if (page == 3) SpacePage(dut, view);
        return true;
    }
    // Image 0 is left out, having its own pages above. For the others the table lies in the
    // image's first logical block, and BlockTable decides which of its pages belong to it.
    for (uint32_t i = 1; i < m_codeImageCnt; ++i)
        if ((m_images[i].flags & (mtk::ATTR_TABLE | mtk::ATTR_ROTATE)) && m_images[i].blocks > 0 && block == m_images[i].start)
            return BlockTable(i, page, dut, view);
    return MappingTablePage(block, page, dut, view);
}

// Called when there is at least one boot region, so the last index is valid. Regions from 1 on
// have a record of 20 bytes, of which two words are filled: region 2 has its first page at byte 48
// and its end at byte 52.
void BBMgr_MTK_KBF_V310::BootRomLayoutPage(int dut, uint8_t* view) const {
    const Placed* placed = m_boot_placed[dut];
    if (m_boot_num > 1) StoreLE32(view + 12, placed[1].F);
    StoreLE32(view + 16, placed[m_boot_num - 1].N);
    for (uint32_t r = 1; r < m_boot_num; ++r) {
        StoreLE32(view + 28 + 20 * (r - 1), placed[r].F);
        StoreLE32(view + 32 + 20 * (r - 1), placed[r].N);
    }
}

void BBMgr_MTK_KBF_V310::ListPage(int dut, uint8_t* view) const {
    const uint32_t k = m_code_cursor[dut];
    // The index before the CBR window, its first and its last. With k = 11 and 8 stored blocks
    // this gives 10, 11 and 18. The stored count is used, not the 2c logical blocks.
    StoreLE32(view + 20, k - 1);
    StoreLE32(view + 24, k);
    StoreLE32(view + 28, k + m_cbr_stored_blocks - 1);
    for (uint32_t i = 1; i < m_codeImageCnt; ++i) {
        if (IsBImage(i) || IsUImage(i)) continue;
        StoreLE32(view + 16 * i + 36, m_code_placed[dut][i].F);
        StoreLE32(view + 16 * i + 40, m_code_placed[dut][i].N);
    }
}

void BBMgr_MTK_KBF_V310::SpacePage(int dut, uint8_t* view) const {
    const uint32_t P = m_pages_per_blk;
    mtk::SpaceContent content;
    for (uint32_t k = 0; k < mtk::MAX_SPACE_SLOTS; ++k) {
        // Slot k describes image k + 1, as the CBR image has no slot. Slots of B- and U-images
        // stay unset, so the numbering of the others does not shift.
        const uint32_t i = k + 1;
        if (i >= m_codeImageCnt || IsBImage(i) || IsUImage(i)) continue;
        const Placed& p = m_code_placed[dut][i];
        // The page counts become block indexes: first, last in use, last of the window. An image
        // from index 19 with 5 good blocks and a reserve of 8 gives 19, 23 and 26. Without a
        // reserve the window ends at the last block in use.
        content.slots[k] = {true, p.F / P, p.La / P, m_images[i].reserve != 0 ? p.F / P + m_images[i].reserve - 1 : p.La / P};
    }
    auto image = [&](uint32_t i) { return mtk::SpaceImage{true, m_code_placed[dut][i].F / P, m_code_placed[dut][i].La / P}; };
    if (m_u_image_idx >= 0) content.u_image = image(static_cast<uint32_t>(m_u_image_idx));
    if (IsBImage(m_codeImageCnt - 1)) content.b_image = image(m_codeImageCnt - 1);
    mtk::WriteSpacePage(view, mtk::V310_SPACE, content);
}

bool BBMgr_MTK_KBF_V310::BlockTable(uint32_t image, uint32_t page, int dut, uint8_t* view) const {
    const Record& im = m_images[image];
    uint32_t q = page;
    // With this attribute the table starts on page 1, and page 0 keeps the image's content.
    if (im.flags & mtk::ATTR_TABLE_PAGE1) {
        if (page == 0) return false;
        q = page - 1;
    }
    const uint32_t per_page = m_mainarea_sz_bytes / 4;
    const uint64_t first = uint64_t{q} * per_page;
    // Pages behind the end of the table are not generated and keep their image bytes.
    if (first >= im.blocks) return false;
    for (uint32_t t = 0; t < per_page && first + t < im.blocks; ++t) {
        // Entry 0 stands for the second logical block, since the first one holds the table. The
        // last entry looks one block past the image, so the device limit is tested before the map
        // is read. Words behind the last entry keep their image content.
        const uint64_t logical = uint64_t{im.start} + 1 + first + t;
        StoreLE32(view + 4 * t, logical < m_dev_blocks ? m_dwReMapIndex[dut][logical] : UNUSED);
    }
    return true;
}

bool BBMgr_MTK_KBF_V310::MappingTablePage(uint32_t block, uint32_t page, int dut, uint8_t* view) const {
    for (uint32_t c = 0; c < m_region_num; ++c) {
        const mtk::Fmd5Region& r = m_regions[c];
        if (block < r.MapBlock() || block >= r.MapBlock() + r.table_blocks) continue;
        // Pages are counted through all table blocks: with 64 pages per block, page 3 of the
        // second table block is table page 67.
        const uint64_t p = uint64_t{block - r.MapBlock()} * m_pages_per_blk + page;  // table page
        if (p * m_mainarea_sz_bytes >= r.table_size) return false;
        bool any = false;
        auto store16 = [&](uint64_t at, uint32_t value) {
            // Offsets count main bytes of the whole table, and a byte is stored only if it falls
            // on the page being built. Data block 1030 has its value at byte 2060, which with
            // 2048-byte pages is byte 12 of page 1.
            for (uint32_t b = 0; b < 2; ++b)
                if ((at + b) / m_mainarea_sz_bytes == p) view[(at + b) % m_mainarea_sz_bytes] = static_cast<uint8_t>(value >> (8 * b));
        };
        for (uint32_t k = 0; k < m_replacement_count[dut]; ++k) {
            const Replacement& m = m_replacements[dut][k];
            if (m.region != c) continue;
            // Set for any replacement in the region, even if its value lies on another page. All
            // table pages of that region are then generated for this socket and get new parity.
            any = true;
            // The ordinal of the spare is its entry number divided by the number of groups: entry
            // 21 with 4 groups gives 5.
            const uint32_t ord = m.entry / r.groups;
            store16(2ull * m.data_idx, ord);
            // The last 16 bytes of the table hold one 16-bit value per group, the ordinal after
            // the last spare taken. Replacements were recorded with rising entries per group, so
            // the last one written leaves the highest value.
            store16(uint64_t{r.table_size} - 16 + 2 * m.group, ord + 1);
        }
        return any;
    }
    return false;
}

BB_REGISTER_SCHEME("MTK KBF/RU7/GV3 Style V310", 232, ConstructIn<BBMgr_MTK_KBF_V310>);
