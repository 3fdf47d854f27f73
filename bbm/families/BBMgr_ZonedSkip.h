// The zoned skip layout: the device is cut into zones of ZONE_BLOCKS physical
// blocks, each holding ZONE_LOGICAL logical blocks, and bad blocks are skipped
// within the zone only, so that a bad block never shifts another zone's
// blocks. Zone 0 may hold the record's leading_blocks more logical blocks in front; blocks
// of a last, partial zone are used too.
//
// A socket whose bad blocks push a zone's last logical block out of the zone
// (into the next zone, or past the device) is failed at power-up, and its
// translations are then no longer errors.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SkipPlacement.h"

// What a zoned skip scheme sets apart from the others.
struct ZonedSkipRecord {
    // Logical blocks that zone 0 holds in front of its ZONE_LOGICAL.
    uint32_t leading_blocks = 0;
    // Bad blocks allowed per whole zone; UINT32_MAX: only what the zone can absorb.
    uint32_t zone_bad_block_limit = UINT32_MAX;
};

class BBMgr_ZonedSkip : public BadBlockMgr {
public:
    BBMgr_ZonedSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                    uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                    uint32_t whole_max_size, uint32_t bb_mark_offset, const ZonedSkipRecord& record = {});

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;

    static constexpr uint32_t ZONE_BLOCKS = 1024;
    static constexpr uint32_t ZONE_LOGICAL = 1000;
    static constexpr uint32_t ZONE_SPARE = ZONE_BLOCKS - ZONE_LOGICAL;

    uint16_t m_zones;  // whole zones
    const ZonedSkipRecord m_record;

private:
    uint32_t ZoneOf(uint32_t logical) const;
    uint32_t FirstLogicalOf(uint32_t zone) const;
    // Physical block of a logical block in its zone before skipping.
    uint32_t StartOf(uint32_t logical) const;
    uint32_t BadBlocksInZone(int dut, uint32_t zone) const;
    // True when DUT `dut`'s zone cannot hold its logical blocks.
    bool ZoneOverflows(int dut, uint32_t zone);

    UnfitSockets m_unfit;
};
