/*
 * Gives listed bad blocks replacements from the top of a reserve downwards, skipping reserve
 * blocks that are bad themselves.
 */
#include "bbm/ReserveReplacement.h"

ReserveWalk AssignReplacementsFromTop(BadBlockMgr& scheme, int dut, uint32_t top, uint32_t floor,
                                      uint32_t replace_below, uint32_t replace_from) {
    ReserveWalk walk;
    BadBlockMgr::BadBlkTable* list = scheme.m_bad_blk_table[dut];
    const uint32_t listed = scheme.m_bad_blk_listed[dut];
    // Mapping each block to itself first marks it as not replaced, which also clears results of an
    // earlier run.
    for (uint32_t k = 0; k < listed; ++k) list[k].replace_blk = list[k].bad_blk;

    // Signed and wider than a block number, so with floor 0 it can step to -1 and end the search.
    int64_t candidate = top;
    for (uint32_t k = 0; k < listed; ++k) {
        if (list[k].bad_blk >= replace_below || list[k].bad_blk < replace_from) continue;
        while (candidate >= floor && scheme.ListedBad(dut).Has(static_cast<uint32_t>(candidate))) {
            ++walk.stepped_over;
            --candidate;
        }
        if (candidate < floor) {
            ++walk.unserved;
            continue;
        }
        list[k].replace_blk = static_cast<uint32_t>(candidate--);
        ++walk.replaced;
    }
    walk.next = candidate;
    return walk;
}
