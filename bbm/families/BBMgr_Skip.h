// "Skip Bad Blocks" (ID 1): each socket's image is written onto its good
// blocks in order, skipping the bad ones; a device needs m_blk_bad_max spare
// blocks at its top. The base of many skip-style schemes.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip() override;
    // Skips the listed bad blocks from block `start` on; a block landing at or
    // beyond the device is error 40 on every DUT, active or not. (A subclass
    // that overrides one form brings in the other with a using-declaration.)
    virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start);
};
