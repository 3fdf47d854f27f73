// The skip layout with image block 0 kept on device block 0 on every socket,
// whether that block is bad or not. The later blocks skip from block 0 on, so
// a bad block 0 still moves them up by one.
#pragma once

#include <algorithm>

#include "bbm/families/BBMgr_Skip.h"

class BBMgr_SkipKeepBlock0 : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) override {
        if (logical == 0) {
            std::fill(phys, phys + MAX_SOCKET_NUM, 0u);
            return;
        }
        BBMgr_Skip::BlockNumTranslate(logical, phys, start);
    }
};
