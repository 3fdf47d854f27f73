// The MediaTek feature-phone download image ("MTK KBF/RU7/GV3 Style" and its
// revisions). Header blocks (not programmed), then code partitions laid onto
// good blocks one after the other (boot loader, code images, the FOTA super
// block, an optional U-image and, in the later revision, a B-image), then the
// flash file-system area:
//   FMD 4  256-block regions with pattern blocks, placed by the image's map
//          table (bbm/formats/MtkFileSystemRegions.h)
//   FMD 5  regions described by headers and block tables inside the image;
//          a bad data block takes a reserved entry of its group, recorded in
//          the region's mapping table
//
//   logical  0 .. start[0] - 1      header blocks, not programmed
//            start[0] ..            code partitions (gaps not programmed)
//            FS start ..            file-system regions
//            the rest               placed on no socket: not programmed
//
// Per socket the pages that name physical blocks are rewritten (boot records,
// FOTA header, space and list pages, block tables, ex-header, pattern and
// mapping-table pages) with the MediaTek spare codes. "Feature set" & 3 picks
// the format (1, 2, 3), which moves the FOTA pages and the lists. Every value
// read from the image is checked against the device and the image before it
// is used; a bad one is error 553 naming the field.
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/formats/MtkFileSystemRegions.h"
#include "bbm/formats/MtkFotaPages.h"
#include "bbm/formats/MtkSpareWriter.h"
#include "bbm/SchemePages.h"

class BBMgr_MtkKbf : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t MAX_PARTITIONS = 16;
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;
    static constexpr uint32_t FMD5 = 0x500;
    static constexpr uint32_t EX_HEADER_BYTES = 128;

    // What a revision of the layout changes.
    struct Revision {
        // Format 1: a B-image (0x80) may close the code partitions, and a
        // U-image (0x10) sit before it; the space page's record at 128..143
        // names both, in two halves.
        bool b_image;
        // Each ex-header block keeps its own image bytes outside the filled
        // fields (else both carry the bytes of the first ex-header block).
        bool own_ex_header_bytes;
        // FMD 5: a code partition with 0x40 has its blocks rotated by one.
        bool rotation;
    };

    // A replacement of an FMD 5 data block.
    struct Remap {
        uint32_t region, data_idx, group, next_ord, repl_ord;
    };

    BBMgr_MtkKbf(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                 uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                 uint32_t whole_max_size, uint32_t bb_mark_offset, const Revision& revision);

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    ~BBMgr_MtkKbf() override;

    uint32_t m_dwPartitionStartBlock[MAX_PARTITIONS] = {};
    uint32_t m_dwPartitionSize[MAX_PARTITIONS] = {};
    uint32_t m_dwPartitionAttr[MAX_PARTITIONS] = {};
    uint32_t m_dwPartitionMaxblocks[MAX_PARTITIONS] = {};
    uint32_t m_ecc_version = 0;
    uint32_t m_fmd_version = 0;
    uint32_t m_Feature = 0;
    uint32_t m_num_code_partitions = 0;
    uint32_t m_num_fs_partitions = 0;
    uint32_t m_map_table_offset = 0;
    DutArrays<uint32_t> m_dwBlockMap;
    DutArrays<uint32_t> m_dwReMapIndex;
    SchemePages m_page_buf;
    uint8_t* m_pattern_data = nullptr;
    DutArrays<uint8_t> m_ex_header;
    uint32_t m_FS_Start_L = 0;
    uint32_t m_FS_Start_P = 0;
    uint32_t m_fs_phys_blocks = 0;
    uint16_t m_region_num = 0;
    uint32_t m_logical_blk_num = 0;
    uint32_t m_header_blocks = 0;
    DutArrays<uint32_t> m_BadBlksInRegion;
    uint8_t m_fs_exist = 0;
    uint16_t m_ex_header0 = 0, m_ex_header1 = 0;
    uint32_t m_ex_addr = 0;
    uint32_t m_u_image_idx = 0;  // format 1, with a B-image: the U-image partition before it (0: none)
    DutArrays<Remap> m_fs_remap;
    uint32_t m_fs_remap_count[MAX_SOCKET_NUM] = {};

protected:
    bool Fmd5() const { return m_fmd_version == FMD5; }
    // DUT `dut`'s remap records, none made.
    void ClearRemapRecords(int dut);

private:
    uint32_t Format() const { return m_Feature & 3; }
    uint64_t BlockBytes() const { return uint64_t{m_page_sz_bytes} * m_pages_per_blk; }
    uint32_t Start(uint32_t i) const { return i < MAX_PARTITIONS ? m_dwPartitionStartBlock[i] : 0; }
    uint32_t Size(uint32_t i) const { return i < MAX_PARTITIONS ? m_dwPartitionSize[i] : 0; }
    uint32_t Attr(uint32_t i) const { return i < MAX_PARTITIONS ? m_dwPartitionAttr[i] : 0; }
    uint32_t Map(int dut, uint32_t l) const { return l < m_dev_blocks ? m_dwBlockMap[dut][l] : UNUSED; }
    // The number under which the generated structures name logical block L.
    uint32_t Phys(int dut, uint32_t l) const {
        if (l >= m_dev_blocks) return UNUSED;
        return Fmd5() ? m_dwReMapIndex[dut][l] : m_dwBlockMap[dut][l];
    }
    // The end of the listed partitions.
    uint32_t ListedEnd() const;
    // The U-image partition that the lists leave out (UNUSED: none).
    uint32_t LeftOut() const;
    // Partitions i0 .. ListedEnd() - 1 that the lists name.
    uint32_t ListedCount(uint32_t i0) const;

    void ReadSettings();
    void CheckCodeImages();
    // Whether the layout uses partition i's "Max Blks" (a window that starts
    // the next partition, or the space page); one beyond the device is refused.
    bool MaxBlksUsed(uint32_t i) const;
    void CheckReservedWindows() const;
    void ReadImage(uint64_t offset, uint8_t* dst, uint32_t length, const char* what);
    uint32_t ReadImageLE32(uint64_t offset, const char* what);
    void ReadFmd5MapTable();
    void ScanRegions();
    mtk::Fmd5Region ReadRegion(uint32_t index, uint32_t first, uint32_t room, bool first_partition);
    void ReadRegionTable(uint32_t index, mtk::Fmd5Region& r);
    void SetProgramList();

    bool CheckFileSystemBadBlocks();
    uint32_t LastCodeBlock() const;
    bool FMD4MapBlocks();
    bool FMD4MapCode(int dut, bool* stop);
    bool FMD5MapBlocks();
    bool FMD5MapCode(int dut, bool* stop);
    void RotatePartition(int dut, uint32_t p);
    bool FMD5MapRegions(int dut, bool* stop);
    void Place(int dut, uint32_t logical, uint32_t p0, uint32_t offset);
    // Writes a 16-bit table value at table byte `at` into table page `page` (main bytes of `buf`).
    void StoreTable16(uint8_t* buf, uint32_t page, uint64_t at, uint32_t value) const;
    void MakeExHeaderPage();
    // True for an ex-header byte that the scheme fills.
    bool ExHeaderFilled(uint32_t k) const;

    bool Generate(uint32_t block, uint32_t page, int dut, uint8_t* buf);
    bool IsExHeaderPage(uint32_t block, uint32_t page) const;
    void ExHeaderPage(uint32_t page, int dut, uint8_t* buf) const;
    void BootRecords(int dut, uint8_t* buf) const;
    void SpacePage(int dut, uint8_t* buf) const;
    void ListPage(int dut, uint8_t* buf) const;
    bool BlockTable(uint32_t block, uint32_t page, int dut, uint8_t* buf) const;
    bool MappingTablePage(uint32_t block, uint32_t page, int dut, uint8_t* buf) const;
    void Spare(uint8_t* buf, bool fs_page) const;

    const Revision& m_revision;
    mtk::SpareWriter m_spare{m_mainarea_sz_bytes, m_spare_sz_bytes, {}};
    mtk::FsMapTable m_fmd4_table;
    uint32_t* m_fmd5_map = nullptr;  // FMD 5 map table: physical blocks
    uint32_t m_fmd5_map_count = 0;
    mtk::Fmd5Region* m_regions = nullptr;
    bool m_fs_over[MAX_SOCKET_NUM] = {};
};
