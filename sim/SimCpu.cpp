/*
 * Keeps special-purpose registers in a map and external interrupts as one flag, which masking
 * clears and restoring sets from the saved state.
 */
#include "sim/SimCpu.h"

namespace sim {

namespace {
constexpr uint32_t MSR_EE = 0x8000;  // external interrupt enable in the machine state
}

SimCpu::SimCpu(uint32_t immr) { m_sprs[ppc::SPR_IMMR] = immr; }

uint32_t SimCpu::ReadSpr(int spr) {
    auto it = m_sprs.find(spr);
    if (it == m_sprs.end()) {
        m_unknown_sprs.push_back(spr);
        return 0;
    }
    return it->second;
}

uint32_t SimCpu::MaskExternalInterrupts() {
    ++m_mask_calls;
    // Nested masking returns 0, so the inner restore leaves interrupts off until the outer state
    // is restored.
    uint32_t state = m_enabled ? MSR_EE : 0;
    m_enabled = false;
    return state;
}

void SimCpu::RestoreExternalInterrupts(uint32_t state) {
    ++m_restore_calls;
    m_enabled = (state & MSR_EE) != 0;
}

void SimCpu::FlushDataCache() { ++m_flushes; }

void SimCpu::FlushDataCacheLine(uint32_t address) { m_flushed_lines.push_back(address); }

}  // namespace sim
