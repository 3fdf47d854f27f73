// The MediaTek partition layouts ("MTK File Trans format" and its FDM 4.5
// extension): up to sixteen partitions from settings; the leading code
// partitions are skip-mapped from block 0 and described by block tables that
// the scheme writes into their first blocks, and the first partition whose
// CodeFlag is 0 is the file-system area of 256-block regions with a pattern
// block each (bbm/formats/MtkFileSystemRegions.h). Laid out for 8-bit devices only.
//
//   logical  0 .. FS_Start - 1            code partitions (gap not programmed)
//            FS_Start .. + L - 1          file-system blocks, placed into regions
//            FS_Start + L + r             pattern block of region r
//            FS_Start + L + R             the map table (read, not programmed)
//   blocks that no socket's map places (past the partitions of a layout
//   without file system) are not programmed
//   block 0, page 0: boot records, six 16-bit physical blocks per 64-byte record
//
// Each scheme of the family gives its record and writes its own list pages.
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/formats/MtkFileSystemRegions.h"
#include "bbm/formats/MtkSpareWriter.h"
#include "bbm/SchemePages.h"

class BBMgr_MtkPartitions : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t MAX_PARTITIONS = 16;
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;

    struct Format {
        const char* scheme_name;   // in our own messages
        const char* flag_setting;  // "MFlag" or "MRFlag"
        bool max_blocks;           // "MTK Partition %d Max blocks" is read
        mtk::SpareRules spare;
        bool empty_table_page;     // the table page just past the last entry is generated too
        bool fs_bound_counted;     // the block just past the FS regions counts towards their bad-block limit
    };

    BBMgr_MtkPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                        uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                        uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                        uint32_t whole_max_size, uint32_t bb_mark_offset, const Format& format);

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    ~BBMgr_MtkPartitions() override;

    uint32_t m_part_start[MAX_PARTITIONS] = {};
    uint32_t m_part_size[MAX_PARTITIONS] = {};
    uint32_t m_part_codeflag[MAX_PARTITIONS] = {};
    uint32_t m_part_mflag[MAX_PARTITIONS] = {};  // MFlag, or MRFlag
    uint32_t m_part_maxblocks[MAX_PARTITIONS] = {};
    uint32_t m_Codepart_num = 0;
    uint32_t m_FS_Start = 0;
    uint32_t m_region_num = 0;
    uint32_t m_logical_blk_num = 0;
    uint8_t m_fs_exist = 0;
    DutArrays<uint32_t> m_map_p;
    DutArrays<uint32_t> m_BadBlksInRegion;
    SchemePages m_page_buf_p;

protected:
    // Settings after the partitions (the FDM 4.5 layout's "Version" and "Feature set").
    virtual void ReadLayoutSettings() {}
    // The layout's own checks of the partition settings, after the common ones.
    virtual void CheckLayoutPartitions() const {}
    // Program-list changes of the layout before the list is committed.
    virtual void LayoutProgramList() {}
    // Maps the code area of DUT `dut` (logical blocks below m_FS_Start); by
    // default every block skip-mapped from block 0. False when the socket was
    // failed (*no_socket_left set when the host has no socket left).
    virtual bool MapCodeArea(int dut, bool* no_socket_left);
    // Generates a page of DUT `dut` into `page` (a copy of the image page);
    // false leaves the image page for every socket. Tried after the boot
    // records and before the block tables and pattern pages.
    virtual bool GenerateListPages(uint32_t block, uint32_t page, int dut, uint8_t* buf) = 0;
    // 2: the version-2 spare writer.
    virtual uint32_t EccVersion() const { return 1; }
    // Spare of a generated normal page, of a pattern page whose count is `count`.
    void NormalSpare(uint8_t* buf) const;
    void PatternSpare(uint8_t* buf, uint32_t count) const;

    // The map entry of DUT `dut` for logical block L; UNUSED beyond the map.
    uint32_t Phys(int dut, uint32_t logical) const { return logical < m_dev_blocks ? m_map_p[dut][logical] : UNUSED; }
    bool IsCodePartition(uint32_t i) const { return i < m_Codepart_num && m_part_start[i] != UNUSED; }
    // Skip-maps logical blocks 0 .. count - 1 of DUT `dut` from block 0.
    void SkipMapFromBlockZero(int dut, uint32_t count);
    // The highest logical block of the code partitions; UNUSED when none.
    uint32_t LastCodeBlock() const;
    [[noreturn]] void Refuse(const char* what) const;

    const Format& m_format;
    mtk::SpareWriter m_spare;

private:
    void ReadPartitions();
    void FindFileSystem();
    void CheckCodePartitions() const;
    void SetProgramList();
    bool CheckFileSystemBadBlocks();
    bool MapBlocks();
    mtk::RegionArea Area() const { return {m_FS_Start, m_FS_Start, m_region_num, m_logical_blk_num}; }
    bool GenerateFamilyPages(uint32_t block, uint32_t page, int dut, uint8_t* buf);
    void BootRecords(int dut, uint8_t* buf) const;
    bool BlockTable(uint32_t block, uint32_t page, int dut, uint8_t* buf) const;

    mtk::FsMapTable m_fs_table;
    bool m_fs_over[MAX_SOCKET_NUM] = {};  // more file-system bad blocks than the regions spare
};
