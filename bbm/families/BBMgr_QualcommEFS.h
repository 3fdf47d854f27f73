// "Qualcomm MSM6100 EFS style" (ID 9): the image holds a boot/code partition
// from block 0 and a file-system (EFS) area from the image FS start block.
// On every socket the boot/code partition goes onto the good blocks from
// device block 0, the image blocks between the two parts are not programmed,
// and the FS area goes onto the good blocks from the device FS start block;
// the blocks between the boot/code partition and the device FS start are the
// padding that absorbs the bad blocks below the FS area.
#pragma once

#include <cstddef>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/BlockMaps.h"

// What an EFS scheme sets apart from the others.
struct QualcommEfsRecord {
    // Whether a bad device FS start block fails the socket.
    bool dev_fs_start_must_be_good = true;
};

class BBMgr_QualcommEFS : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t DEFAULT_FS_START = 1023;
    static constexpr uint32_t DEFAULT_BOOT_SIZE = 900;

    BBMgr_QualcommEFS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                      uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                      uint32_t whole_max_size, uint32_t bb_mark_offset, const QualcommEfsRecord& record = {})
        : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                         data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size,
                         bb_mark_offset),
          m_record(record) {}

    void Initialize() override;
    // phys[i] := DUT i's map entry; an unmapped block takes the entry of the
    // block just below the image FS start.
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // The base socket rules, then this scheme's; the maps when the job goes on.
    bool BadBlocksReadNotify() override;
    ~BBMgr_QualcommEFS() override;

    void MapBlocks();

    uint32_t m_img_fs_start = DEFAULT_FS_START;  // first image block of the FS area
    uint32_t m_dev_fs_start = DEFAULT_FS_START;  // first device block of the FS area
    uint32_t m_fs_padding = 0;                   // m_dev_fs_start - m_boot_size
    uint32_t m_boot_size = DEFAULT_BOOT_SIZE;    // image blocks of the boot/code partition
    const char* m_spec_func_dev_fs_start = "EFS: Device Start block";
    const char* m_spec_func_img_fs_start = "EFS: Image Start block";
    const char* m_spec_func_boot_size = "EFS: Boot/Code Partition Size";
    BlockMaps m_maps{*this};

protected:
    const QualcommEfsRecord m_record;
    // Logical blocks of the FS area that are programmed: from the image FS
    // start to the end of the host's image (at most NumBlocksProgGet).
    uint32_t FsBlocks();
    // DUT's listed bad blocks at or below the device FS start block.
    uint32_t BadBlocksBeforeFs(int dut) const;
    // Whether the good blocks from the device FS start to the device end hold the FS area.
    bool FsAreaFits(int dut);
    // The first rule that a DUT's bad blocks break, as its event-log line in
    // `text`; false when the DUT passes. Needs m_maps.LoadBadBlocks().
    virtual bool SocketRuleBroken(int dut, char* text, size_t size);
    // The image blocks between the boot/code partition and the image FS
    // start; `next_phys` is where the boot walk stopped. They stay unmapped.
    virtual void MapGap(int dut, uint32_t next_phys);
    // The first rule: more listed bad blocks than allowed (its line in `text`).
    virtual bool CountRuleBroken(int dut, char* text, size_t size);
};
