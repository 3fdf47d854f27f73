// The PowerPC memory controller's chip-select registers BR0/OR0 .. BR7/OR7,
// behind the internal memory map. The board type decides which chip select
// carries the FPGA's base: type 1 on chip select 3, type 2 on chip select 0,
// type 0 on neither (board detection must then fail).
#pragma once

#include <cstdint>

#include "sim/SimBus.h"

namespace sim::fpga {

class MemController : public BusDevice {
public:
    static constexpr int CHIP_SELECTS = 8;
    static constexpr uint32_t OR_WAIT_STATES = 0x000000F0;  // bits 4-7
    static constexpr uint32_t OR_BIT15 = 0x00008000;

    explicit MemController(AddressMapBus& bus);

    // Sets up the chip selects of a board; `boot_ws` goes into the FPGA's
    // option register, `or_bit15` into its bit 15.
    void SetBoard(int board_type, uint8_t boot_ws = 3, bool or_bit15 = false);
    int BoardType() const { return m_board_type; }

    uint32_t BR(int cs) const { return m_regs[2 * cs]; }
    uint32_t OR(int cs) const { return m_regs[2 * cs + 1]; }
    void SetBR(int cs, uint32_t v) { m_regs[2 * cs] = v; }
    void SetOR(int cs, uint32_t v) { m_regs[2 * cs + 1] = v; }
    // Wait states of the chip select that carries the FPGA (bits 4-7 of its OR).
    int FpgaWaitStates() const;

    uint32_t Read(uint32_t offset, unsigned width) override;
    void Write(uint32_t offset, uint32_t value, unsigned width) override;

private:
    AddressMapBus& m_bus;
    uint32_t m_regs[2 * CHIP_SELECTS] = {};
    int m_board_type = 0;
};

}  // namespace sim::fpga
