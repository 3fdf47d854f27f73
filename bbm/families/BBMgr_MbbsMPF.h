// BBMgr_MbbsMPF: the shared part of the "multi bad block scheme" layouts.
//
// Up to 16 partitions at device block addresses ("ALG_MBBS: Partition N
// Start", "... Length", "... Size", N from 0; a partition is defined when all
// three are given), one after the other from partition 0 up. The image is
// taken block for block at the device's block numbers; only the blocks that
// hold a defined partition's data stay in the program list. Groups of
// partitions follow different rules: kept in place (a bad block, or a group
// of blocks around it, is left out and nothing moves) or skipped inside the
// partition. Blocks a socket leaves out have no map entry and are not
// written there.
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/SchemePages.h"

class BBMgr_MbbsMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t PARTITIONS = 16;

    using BBMgr_MultiPartition::BBMgr_MultiPartition;

    // The socket's map entry; a block the socket leaves out reads as itself
    // (PageDataGet writes nothing there).
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The image page; no data for the sockets that leave the block out.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BBMDisturbBlankCheck() override { return true; }
    ~BBMgr_MbbsMPF() override;

    DutArrays<uint8_t> m_bad_flags;  // per socket, 1 for each listed bad block

protected:
    // Reads the 16 partitions and refuses 553 "Partition size too small for
    // data.", "Partition overlap." and partitions that leave the device.
    void ReadMbbsPartitions(bool debug_lines);
    // "ALG_MBBS: BBS j partition" (optional), `fallback` when missing.
    uint32_t ReadBoundary(uint32_t j, uint32_t fallback);
    // Partitions 0 .. last must be defined (their rules have no skip to fall back on).
    void RequireDefined(uint32_t last) const;
    // Sets each socket's flags from its list.
    void FlagListedBadBlocks(int dut);

    // Partition n kept in place on DUT `dut` in groups of `group` blocks from
    // its start: with `whole_group` a group maps only when all its blocks are
    // good, else each good block maps to itself. The socket fails (and false
    // is returned) when the partition runs backwards, when no group maps, or
    // with `each_group` when some group maps no block.
    bool MapInPlace(int dut, uint32_t n, uint32_t group, bool whole_group, bool each_group);
    // Partition n skipped inside itself; the reserve check fails the socket
    // when its bad blocks leave too few blocks for the data.
    void MapSkipped(int dut, uint32_t n);
};
