// The PowerPC controller of the simulated programmer: its special-purpose
// registers (IMMR), external interrupt masking, counted so that a test can see
// where the module masks and that it restores every time, and cache flushes
// (whole-cache flushes counted, line flushes recorded by address).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/ppc.h"

namespace sim {

class SimCpu : public ppc::Cpu {
public:
    explicit SimCpu(uint32_t immr);

    uint32_t ReadSpr(int spr) override;
    uint32_t MaskExternalInterrupts() override;
    void RestoreExternalInterrupts(uint32_t state) override;
    void FlushDataCache() override;
    void FlushDataCacheLine(uint32_t address) override;

    void SetSpr(int spr, uint32_t value) { m_sprs[spr] = value; }
    bool InterruptsEnabled() const { return m_enabled; }
    uint64_t MaskCalls() const { return m_mask_calls; }
    uint64_t RestoreCalls() const { return m_restore_calls; }
    uint64_t CacheFlushes() const { return m_flushes; }
    // Addresses passed to line flushes, in call order.
    const std::vector<uint32_t>& FlushedLines() const { return m_flushed_lines; }
    // Special-purpose registers read that the CPU does not model.
    const std::vector<int>& UnknownSprReads() const { return m_unknown_sprs; }

private:
    std::map<int, uint32_t> m_sprs;
    std::vector<int> m_unknown_sprs;
    bool m_enabled = true;
    uint64_t m_mask_calls = 0;
    uint64_t m_restore_calls = 0;
    uint64_t m_flushes = 0;
    std::vector<uint32_t> m_flushed_lines;
};

}  // namespace sim
