#include "bbm/families/BBMgr_ZonedSkip.h"

#include <algorithm>
#include <cstdio>

#include "frame/LM_Phapi.h"

BBMgr_ZonedSkip::BBMgr_ZonedSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                 uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                 uint32_t whole_max_size, uint32_t bb_mark_offset,
                                 const ZonedSkipRecord& record)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api, data_width,
                  die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset),
      m_zones(static_cast<uint16_t>(dev_blocks / ZONE_BLOCKS)),
      m_record(record) {}

void BBMgr_ZonedSkip::Initialize() {
    if (m_zones == 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
    m_unfit.Clear();
}

uint32_t BBMgr_ZonedSkip::NumBlocksProgGet() {
    return std::min(m_img_blocks, m_dev_blocks - ZONE_SPARE * m_zones + m_record.leading_blocks);
}

uint32_t BBMgr_ZonedSkip::ZoneOf(uint32_t logical) const {
    return logical < m_record.leading_blocks ? 0 : (logical - m_record.leading_blocks) / ZONE_LOGICAL;
}

uint32_t BBMgr_ZonedSkip::FirstLogicalOf(uint32_t zone) const {
    return zone == 0 ? 0 : ZONE_LOGICAL * zone + m_record.leading_blocks;
}

uint32_t BBMgr_ZonedSkip::StartOf(uint32_t logical) const {
    const uint32_t zone = ZoneOf(logical);
    return zone == 0 ? logical : logical + ZONE_SPARE * zone - m_record.leading_blocks;
}

void BBMgr_ZonedSkip::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    // Bad blocks below the zone do not count.
    SkipTranslateFitting(*this, StartOf(logical), phys, ZONE_BLOCKS * ZoneOf(logical), m_unfit);
}

uint32_t BBMgr_ZonedSkip::BadBlocksInZone(int dut, uint32_t zone) const {
    const uint32_t first = ZONE_BLOCKS * zone;
    return ListedBad(dut).CountIn(first, uint64_t{first} + ZONE_BLOCKS);
}

bool BBMgr_ZonedSkip::ZoneOverflows(int dut, uint32_t zone) {
    const uint32_t last_zone_logical = FirstLogicalOf(zone + 1) - 1;
    const uint32_t last = std::min(NumBlocksProgGet() - 1, last_zone_logical);
    const uint32_t end = std::min(ZONE_BLOCKS * (zone + 1), m_dev_blocks);
    return SkipListedBadBlocks(dut, StartOf(last), ZONE_BLOCKS * zone) >= end;
}

bool BBMgr_ZonedSkip::BadBlocksReadNotify() {
    m_unfit.Clear();
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const uint32_t blocks = NumBlocksProgGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // Every whole zone's limit, whether it holds image blocks or not, and
        // every zone that holds image blocks must hold them all; one report per DUT.
        for (uint32_t z = 0; z <= m_zones; ++z) {
            const uint32_t count = BadBlocksInZone(i, z);
            const bool over_limit = z < m_zones && count > m_record.zone_bad_block_limit;
            const bool holds_image = blocks > FirstLogicalOf(z);
            if (!over_limit && !(holds_image && ZoneOverflows(i, z))) continue;
            m_unfit.Failf(*this, i, "Too many bad blocks in DUT%d (Zone %u: %u blks)", i + 1, z, count);
            break;
        }
    }
    return m_unfit.NoSocketLeft();
}
