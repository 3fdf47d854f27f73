/*
 * Keeps the chip-select registers as one array of words, base and option register alternating,
 * which SetBoard fills and the bus reads and overwrites. Only aligned 32-bit accesses inside the
 * array succeed; others are recorded as anomalies.
 */
#include "sim/fpga/MemController.h"

#include "sim/fpga/FpgaAddressMap.h"

namespace sim::fpga {

namespace {

constexpr uint32_t BR_VALID = 0x00000001;
constexpr uint32_t BR_PORT_16 = 0x00000800;
constexpr uint32_t OR_32K_MASK = 0xFFFF8000;  // address mask of a small chip select, without bit 15
constexpr uint32_t BOOT_FLASH_BASE = 0xFE000000;
constexpr uint32_t SDRAM_BASE = 0x00000000;

}  // namespace

MemController::MemController(AddressMapBus& bus) : m_bus(bus) { SetBoard(1); }

void MemController::SetBoard(int board_type, uint8_t boot_ws, bool or_bit15) {
    for (uint32_t& r : m_regs) r = 0;
    m_board_type = board_type;
    // The wait states are cut to four bits so they stay within bits 4-7: the defaults give
    // 0xFFFF0030.
    uint32_t fpga_or = (OR_32K_MASK & ~OR_BIT15) | (uint32_t{boot_ws} & 0xF) << 4 | (or_bit15 ? OR_BIT15 : 0);
    uint32_t fpga_br = FPGA_BASE | BR_PORT_16 | BR_VALID;
    switch (board_type) {
        case 1:  // boot flash on CS0, SDRAM on CS1, FPGA on CS3
            SetBR(0, BOOT_FLASH_BASE | BR_VALID);
            SetOR(0, 0xFE000000 | 0x40);
            // The base is 0, so only the valid bit marks this chip select as used.
            SetBR(1, SDRAM_BASE | BR_VALID);
            SetBR(3, fpga_br);
            SetOR(3, fpga_or);
            break;
        case 2:  // FPGA on CS0, boot flash on CS3
            SetBR(0, fpga_br);
            SetOR(0, fpga_or);
            SetBR(1, SDRAM_BASE | BR_VALID);
            SetBR(3, BOOT_FLASH_BASE | BR_VALID);
            SetOR(3, 0xFE000000 | 0x40);
            break;
        default:  // neither chip select carries the FPGA
            // An unknown type is stored as 0, so BoardType reports 0 for it.
            m_board_type = 0;
            SetBR(0, BOOT_FLASH_BASE | BR_VALID);
            SetBR(3, 0xFB000000 | BR_VALID);
            break;
    }
}

// Follows the board type, not the base registers, but reads the current option register, so bus
// writes to it count. Type 0 falls to chip select 0, whose option register SetBoard leaves at 0.
int MemController::FpgaWaitStates() const {
    int cs = m_board_type == 1 ? 3 : 0;
    return static_cast<int>((OR(cs) & OR_WAIT_STATES) >> 4);
}

uint32_t MemController::Read(uint32_t offset, unsigned width) {
    // The last valid offset is 0x3C, word 15.
    if (width != 4 || offset % 4 != 0 || offset / 4 >= 2 * CHIP_SELECTS) {
        m_bus.RecordAnomaly('R', MEMCTRL_ADDR + offset, 0, width, "memory controller registers are 32-bit");
        return 0;
    }
    return m_regs[offset / 4];
}

void MemController::Write(uint32_t offset, uint32_t value, unsigned width) {
    if (width != 4 || offset % 4 != 0 || offset / 4 >= 2 * CHIP_SELECTS) {
        m_bus.RecordAnomaly('W', MEMCTRL_ADDR + offset, value, width, "memory controller registers are 32-bit");
        return;
    }
    m_regs[offset / 4] = value;
}

}  // namespace sim::fpga
