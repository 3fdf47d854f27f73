// What the FPGA can do, decoded from its version register (revision in the top
// byte, version in the low 16 bits), the same way the hardware layer decodes it.
// Every part of the model asks this instead of comparing versions itself.
#pragma once

#include <cstdint>

#include "sim/fpga/FpgaRegisters.h"

namespace sim::fpga {

struct FpgaKind {
    uint16_t version = 0;
    uint8_t revision = 0;

    static FpgaKind FromRegister(uint32_t reg) {
        return FpgaKind{static_cast<uint16_t>(reg & 0xFFFF), static_cast<uint8_t>(reg >> 24)};
    }
    bool IsQZ() const { return version == 0xF112; }
    bool IsAccelerated() const { return version == 0xF110 || version == 0xF111 || version == 0xF116; }
    bool HasSequencer() const { return IsAccelerated() || IsQZ(); }
    bool HasErrorRecords() const { return version == 0xF116; }
    // The busy-poll delay register takes effect on these only.
    bool HasBusyPollDelay() const {
        return version == 0xF116 || ((version == 0xF110 || version == 0xF111) && revision >= 6);
    }
    // The second page buffer is its own RAM (BRAM3) above revision 3; below, it
    // lies 4096 bytes into the first. The QZ kind has one ring of two halves.
    bool HasSeparateSecondBuffer() const { return IsAccelerated() && revision > 3; }
};

// The kind the version register shows now (tests may change it at any time).
inline FpgaKind KindOf(const FpgaRegisters& regs) { return FpgaKind::FromRegister(regs.Version()); }

}  // namespace sim::fpga
