#include "bbm/SkipPlacement.h"

#include <cstdio>

#include "frame/LM_Phapi.h"

uint32_t TopDownGoodBlock(const BadBlockMgr& scheme, int dut, uint32_t logical) {
    uint32_t p = logical;
    uint32_t hi = scheme.m_dev_blocks - 1;
    uint32_t skipped;
    do {
        skipped = scheme.ListedBad(dut).CountIn(p, uint64_t{hi} + 1);
        if (skipped > p) return UINT32_MAX;
        hi = p - 1;
        p -= skipped;
    } while (skipped != 0);
    return p;
}

void UnfitSockets::Clear() {
    m_mask = 0;
    m_no_socket_left = false;
}

void UnfitSockets::Fail(BadBlockMgr& scheme, int dut, const char* text) {
    const uint16_t bit = static_cast<uint16_t>(1u << dut);
    const bool reported = (m_mask & bit) != 0;
    m_mask |= bit;
    // A socket that has left the job (failed by the base rules, or absent) is not reported again.
    if (reported || (LM_Phapi::ActiveDUTMaskGet() & bit) == 0) return;
    if (scheme.FailSocket(dut, text)) m_no_socket_left = true;
}

void UnfitSockets::FailWhereBeyondDevice(BadBlockMgr& scheme, uint32_t position) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (scheme.SkipListedBadBlocks(i, position, 0) < scheme.m_dev_blocks) continue;
        char text[64];
        std::snprintf(text, sizeof text, "Image runs past the device end on Skt%u", BadBlockMgr::SocketNumChange(i + 1));
        Fail(scheme, i, text);
    }
}

void SkipTranslateFitting(const BadBlockMgr& scheme, uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start,
                          const UnfitSockets& unfit) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = scheme.SkipListedBadBlocks(i, logical, start);
        if (phys[i] >= scheme.m_dev_blocks && !unfit.Has(i))
            ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, nullptr);
    }
}
