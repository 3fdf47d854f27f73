// Replacements taken from a reserved block area downward: the walk shared by
// the schemes that keep a reserve at the top of the device and give every bad
// block below it the next good reserve block.
//
// The entries of a DUT's bad-block list are served in list order. Each entry
// whose bad block lies from `replace_from` to below `replace_below` takes the highest candidate not
// yet used that is not listed bad itself (listed candidates are stepped over
// and counted); the walk runs from `top` down to `floor` and never hands out a
// block below `floor`. Every entry first gets itself as its replacement, so an
// entry the walk does not serve (no reserve block left, or a block outside
// the replaced range) stays on its own block and never falls onto block 0.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

struct ReserveWalk {
    uint32_t replaced = 0;      // entries that got a reserve block
    uint32_t stepped_over = 0;  // listed reserve blocks passed over
    uint32_t unserved = 0;      // entries of the replaced range left without a reserve block
    int64_t next = 0;           // the next candidate below the last block handed out (top when none)
};

ReserveWalk AssignReplacementsFromTop(BadBlockMgr& scheme, int dut, uint32_t top, uint32_t floor,
                                      uint32_t replace_below, uint32_t replace_from = 0);

