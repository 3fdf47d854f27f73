// PowerPC seam: special-purpose registers, the memory controller behind IMMR,
// external interrupt masking and cache flushing. The simulated programmer
// installs a Cpu; on the target these are single instructions.
#pragma once

#include <cstdint>

#include "platform/hwio.h"

namespace ppc {

constexpr int SPR_IMMR = 638;  // internal memory map register
constexpr int SPR_PVR = 287;   // processor version register; the upper half names the core

// Memory-controller register offsets from the internal memory map's base.
constexpr uint32_t MC_BR0 = 0x100;
constexpr uint32_t MC_OR0 = 0x104;
constexpr uint32_t MC_BR3 = 0x118;
constexpr uint32_t MC_OR3 = 0x11C;

class Cpu {
public:
    virtual ~Cpu() = default;
    virtual uint32_t ReadSpr(int spr) = 0;
    // Masks external interrupts and returns the state to restore.
    virtual uint32_t MaskExternalInterrupts() = 0;
    virtual void RestoreExternalInterrupts(uint32_t state) = 0;
    virtual void FlushDataCache() = 0;
    // Flushes the data-cache line holding `address`; without a finer model, the whole cache.
    virtual void FlushDataCacheLine(uint32_t address) {
        (void)address;
        FlushDataCache();
    }
};

inline Cpu* g_cpu = nullptr;

inline void InstallCpu(Cpu* cpu) { g_cpu = cpu; }

inline uint32_t ReadSpr(int spr) { return g_cpu->ReadSpr(spr); }

// Base of the internal memory map: the upper 16 bits of IMMR.
inline uint32_t ImmrBase() { return ReadSpr(SPR_IMMR) & 0xFFFF0000u; }

// A 32-bit memory-controller register at `offset` from the internal memory map.
inline HwReg32 MemCtrlReg(uint32_t offset) { return HwReg32(ImmrBase() + offset); }

inline uint32_t MaskExternalInterrupts() { return g_cpu->MaskExternalInterrupts(); }
inline void RestoreExternalInterrupts(uint32_t state) { g_cpu->RestoreExternalInterrupts(state); }
inline void FlushDataCache() {
    if (g_cpu != nullptr) g_cpu->FlushDataCache();
}
inline void FlushDataCacheLine(uint32_t address) {
    if (g_cpu != nullptr) g_cpu->FlushDataCacheLine(address);
}

}  // namespace ppc
