#include "bbm/SkipPlacement.h"

#include <cstdarg>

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

bool UnfitSockets::Record(int dut) {
    const uint16_t bit = static_cast<uint16_t>(1u << dut);
    const bool reported = (m_mask & bit) != 0;
    m_mask |= bit;
    // A socket that has left the job (failed by the base rules, or absent) is not reported again.
    return !reported && (LM_Phapi::ActiveDUTMaskGet() & bit) != 0;
}

void UnfitSockets::Fail(BadBlockMgr& scheme, int dut, const char* text) {
    if (Record(dut) && scheme.FailSocket(dut, text)) m_no_socket_left = true;
}

void UnfitSockets::Failf(BadBlockMgr& scheme, int dut, const char* format, ...) {
    if (!Record(dut)) return;
    va_list args;
    va_start(args, format);
    if (scheme.FailSocketV(dut, 0, 1, format, args)) m_no_socket_left = true;
    va_end(args);
}

void UnfitSockets::FailWhereBeyondDevice(BadBlockMgr& scheme, uint32_t position) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (scheme.SkipListedBadBlocks(i, position, 0) < scheme.m_dev_blocks) continue;
        Failf(scheme, i, "Image runs past the device end on Skt%u", BadBlockMgr::SocketNumChange(i + 1));
    }
}

void SkipTranslateFitting(const BadBlockMgr& scheme, uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start,
                          const UnfitSockets& unfit) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = scheme.SkipListedBadBlocks(i, logical, start);
        if (phys[i] >= scheme.m_dev_blocks && !unfit.Has(i))
            scheme.FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}
