// The VEZ boot-area layout: only a fixed boot area at the start of the device
// is programmed. Its size A and its reserve R follow the page geometry; the
// top R blocks of the area are the reserve, and each bad block of the blocks
// below it is replaced by the next good reserve block counted down from the
// area's top. Nothing of the replacement is written to the device: the
// target's software finds the blocks by the same rule. Blocks from A - R up
// are switched off in the host's program list.
//
// The schemes of this layout differ only in their bad-block allowance, given
// by a constant VezAllowance record: "VEZ No Map style" (ID 127) allows R bad
// blocks on the whole device, "VEZ No Map Config style" (ID 169, its own
// file) the setting "# of Allowable Bad Blocks in Boot Area" (default R),
// counting the bad blocks inside the boot area only.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"

// How a VEZ scheme judges a socket's bad blocks.
struct VezAllowance {
    const char* dtor_line;       // debug line of the destructor
    const char* setting;         // setting that gives the allowance; NULL: the reserve R
    bool boot_area_only;         // count the listed blocks below A only (else every listed block)
    const char* too_many_format; // event-log line: operator socket, the count
};

class BBMgrVEZ_No_Map : public BadBlockMgr {
public:
    BBMgrVEZ_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                    uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                    uint32_t whole_max_size, uint32_t bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructIn<BBMgrVEZ_No_Map>(params); }

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    ~BBMgrVEZ_No_Map() override;

    uint32_t m_dwBootBlocks = 0;     // A, the boot area from block 0
    uint32_t m_dwReserveBlocks = 0;  // R, the reserve at the top of the area
    uint32_t m_dwAllowedBB = 0;      // bad blocks allowed per socket
    DutArrays<uint32_t> m_BootMap_p; // per DUT: physical block of each of the A logical blocks

protected:
    BBMgrVEZ_No_Map(const VezAllowance& allowance, uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                    uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api,
                    uint8_t data_width, uint32_t die_start, uint32_t die_img_start, uint32_t die_end,
                    uint32_t die_img_end, uint32_t whole_max_size, uint32_t bb_mark_offset);

private:
    // The bad blocks of DUT `dut` that count against the allowance.
    uint32_t CountedBadBlocks(int dut) const;
    // Builds DUT `dut`'s map; false when the reserve has no good block left for a bad block.
    bool BuildMap(int dut);

    const VezAllowance& m_allowance;
};
