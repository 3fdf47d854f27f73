// The VEZ boot-area schemes "VEZ No Map style" (ID 127) and "VEZ No Map Config
// style" (ID 169): only the boot area at the start of the device is
// programmed, its size A and its reserve R taken from the page geometry; each
// bad block below A - R is replaced by a good reserve block counted down from
// the area's top. Nothing of the replacement is written (no map): the
// target's software finds the blocks by the same rule.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"

class BBMgrVEZ_No_Map : public BadBlockMgr {
public:
    BBMgrVEZ_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                    uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                    uint32_t whole_max_size, uint32_t bb_mark_offset);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    ~BBMgrVEZ_No_Map() override;

    uint32_t m_dwBootBlocks = 0;     // A
    uint32_t m_dwReserveBlocks = 0;  // R
    DutArrays<uint32_t> m_BootMap_p;

protected:
    const char* m_dtor_text = "BBMgrVEZ_No_Map: dtor\n";
    // The bad blocks of DUT `dut` that count against the allowance.
    virtual uint32_t CountedBadBlocks(int dut) const { return m_bad_blk_listed[dut]; }
    virtual uint32_t Allowance() const { return m_dwReserveBlocks; }
    virtual void PostTooMany(char* text, size_t size, uint32_t socket, uint32_t count) const;

private:
    bool BuildMap(int dut);
};
