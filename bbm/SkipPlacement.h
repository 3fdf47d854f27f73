// Placement rules that skip-style schemes add to BBMgr_Skip's walk: blocks
// laid from the device's top downwards, and sockets whose devices cannot hold
// the scheme's whole layout.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

// The block that a top area's logical block lands on for DUT `dut`: logical
// block m_dev_blocks - 1 on the highest good block, the one below it on the
// next good block down, and so on. No good block left: UINT32_MAX.
uint32_t TopDownGoodBlock(const BadBlockMgr& scheme, int dut, uint32_t logical);

// DUTs whose devices cannot hold a scheme's layout (one more block than the
// skip walk has room for, a table that would land on image data). Such a
// socket is failed on its own; its translations past the device are not
// errors, since the socket no longer takes part.
class UnfitSockets {
public:
    void Clear();
    // Records DUT `dut`; when it still takes part, posts `text` to the event
    // log and reports it failed (READ, address 0, data 1).
    void Fail(BadBlockMgr& scheme, int dut, const char* text);
    // Fail with a printf-formatted event-log line.
    void Failf(BadBlockMgr& scheme, int dut, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Fails every DUT on which skip position `position` (BBMgr_Skip's walk
    // from block 0) lies at or beyond the device's end.
    void FailWhereBeyondDevice(BadBlockMgr& scheme, uint32_t position);
    bool Has(int dut) const { return (m_mask & (1u << dut)) != 0; }
    // A failure report was answered with "no socket left".
    bool NoSocketLeft() const { return m_no_socket_left; }

private:
    // Records DUT `dut`; true when it still takes part, so that its failure is reported.
    bool Record(int dut);

    uint16_t m_mask = 0;
    bool m_no_socket_left = false;
};

// BBMgr_Skip's walk from `start` for every DUT; a block at or beyond the
// device's end is error 40 for every DUT except the unfit ones.
void SkipTranslateFitting(const BadBlockMgr& scheme, uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start,
                          const UnfitSockets& unfit);
