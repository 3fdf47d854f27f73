// Every bus address of the simulated programmer, in one place.
//
// The FPGA's registers sit in one block at its chip-select base B = 0xFA400000
// (the base that board detection looks for in the memory controller). The
// registers that the host hands out by resource id sit in the first 0x80 bytes
// of the block; the sequencer registers and block RAM sit at their fixed
// offsets from B, which the hardware layer derives from the NAND control
// register's address. The streaming unit, its page RAM and the processor's
// timer have fixed addresses of their own. The memory controller sits behind
// the internal memory map register (IMMR).
#pragma once

#include <cstdint>

#include "platform/ppc.h"
#include "platform/progapi.h"

namespace sim::fpga {

constexpr uint32_t FPGA_BASE = 0xFA400000;  // B
constexpr uint32_t REG_BLOCK_SIZE = 0x1000;  // register window of the block, from B

// Registers handed out by RegAddrGet, as offsets from B, with their widths.
constexpr uint32_t NAND_CTRL = 0x00;    // 32-bit: CE bits 0-3, one bit per FPGA pin 160-191
constexpr uint32_t DUT_CTRL = 0x04;     // 16-bit: active DUTs 12-15, read DUT 8-9, byte swap 11
constexpr uint32_t SKT_CTRL = 0x06;     // 16-bit: single-socket 9, gang wait state 7, oscillator 12
constexpr uint32_t DUT_ENABLE = 0x08;   // 16-bit: DUTs that see gang cycles
constexpr uint32_t ADDR_MODE = 0x0A;    // 16-bit: legacy wiring 4, address shift 1, 32-bit shift 10
constexpr uint32_t SCOPE = 0x0C;        // 16-bit: scope pin 7; DUT control's upper half | 0xC
constexpr uint32_t PIN_CTRL2 = 0x0E;    // 16-bit
constexpr uint32_t PIN_CTRL = 0x10;     // 32-bit: oscillator off 31
constexpr uint32_t PIN_MODE = 0x14;     // 32-bit: oscillator frequency code 16-23
constexpr uint32_t FPGA_VERSION = 0x18; // 32-bit: revision in the top byte, kind in the low 16 bits
constexpr uint32_t DUT_ADDR0 = 0x20;    // 4 x 16-bit: per-DUT address byte of an address cycle
constexpr uint32_t DUT_DATA0 = 0x28;    // 4 x 16-bit: what each DUT returned on the last compare read
constexpr uint32_t GANG_PORT = 0x30;    // 16-bit: data port to every enabled DUT
constexpr uint32_t COMPARE = 0x32;      // 16-bit: expected value of the next gang read
constexpr uint32_t AUX_PORT = 0x34;     // 16-bit: compare mask, set bits are not compared
constexpr uint32_t SINGLE_PORT = 0x36;  // 16-bit: read port of the one selected socket

// Sequencer registers (fixed offsets from B).
constexpr uint32_t SM_CTRL = 128;
constexpr uint32_t SM_COUNT = 132;
constexpr uint32_t SM_START_ADDR = 136;
constexpr uint32_t SM_COMP_Q = 140;
constexpr uint32_t SM_SWITCH0 = 144;
constexpr uint32_t SM_SWITCH1 = 148;
constexpr uint32_t SM_SWITCH2 = 152;
constexpr uint32_t SM_PIN_ROUTE = 160;
constexpr uint32_t SM_BITERR = 164;
constexpr uint32_t EXT_PIN = 168;
constexpr uint32_t SM_BUSYWAIT = 172;
constexpr uint32_t QZ_BRAM_OFFSET = 176;
constexpr uint32_t QZ_BRAM_ADDR = 592;

// Block RAM windows (offsets from B).
constexpr uint32_t BRAM = 0x10000;
constexpr uint32_t BRAM_QZ = 0x18000;
constexpr uint32_t SM_NAND_ADDR = 0x12000;
constexpr uint32_t BRAM3 = 0x14000;
constexpr uint32_t BRAM3_QZ = 0x1A400;
constexpr uint32_t ERR_REC = 0x16000;

// Streaming unit and timer, at fixed addresses.
constexpr uint32_t MS_CTRL_ADDR = 0xFA800218;
constexpr uint32_t MS_REG_FIRST = 0xFA800200;
constexpr uint32_t MS_REG_END = 0xFA800250;
constexpr uint32_t QZ_PAGE_RAM_ADDR = 0xFA824000;
constexpr uint32_t QZ_PAGE_RAM_SIZE = 0x4800;
constexpr uint32_t TIMER_ADDR = 0xFA20099C;  // 16-bit free-running counter

// The internal memory map: IMMR's upper half is the base; the memory
// controller's base and option registers start at ppc::MC_BR0 from there.
constexpr uint32_t IMMR_VALUE = 0xFF000000;
constexpr uint32_t MEMCTRL_ADDR = IMMR_VALUE + ppc::MC_BR0;
constexpr uint32_t MEMCTRL_SIZE = 0x40;  // BR0/OR0 .. BR7/OR7

constexpr uint32_t Addr(uint32_t offset_from_b) { return FPGA_BASE + offset_from_b; }

// Addresses of the host's address getters.
constexpr uint32_t BASE_ADDR = FPGA_BASE;
constexpr uint32_t GANG_PORT_ADDR = Addr(GANG_PORT);
constexpr uint32_t COMPARE_ADDR = Addr(COMPARE);
constexpr uint32_t AUX_PORT_ADDR = Addr(AUX_PORT);
constexpr uint32_t SINGLE_PORT_ADDR = Addr(SINGLE_PORT);

// The host's resource table (RegAddrGet); 0 for an id it does not know.
constexpr uint32_t ResourceAddress(HW_RES_ID_E id) {
    switch (id) {
        case HWREG_DUT0_ADDR: return Addr(DUT_ADDR0);
        case HWREG_DUT1_ADDR: return Addr(DUT_ADDR0 + 2);
        case HWREG_DUT2_ADDR: return Addr(DUT_ADDR0 + 4);
        case HWREG_DUT3_ADDR: return Addr(DUT_ADDR0 + 6);
        case HWREG_NAND_CTRL: return Addr(NAND_CTRL);
        case HWREG_SKT_CTRL: return Addr(SKT_CTRL);
        case HWREG_DUT_CTRL: return Addr(DUT_CTRL);
        case HWREG_DUT_ENABLE: return Addr(DUT_ENABLE);
        case HWREG_PIN_CTRL: return Addr(PIN_CTRL);
        case HWREG_PIN_CTRL2: return Addr(PIN_CTRL2);
        case HWREG_FPGA_VERSION: return Addr(FPGA_VERSION);
        case HWREG_DUT0_DATA: return Addr(DUT_DATA0);
        case HWREG_DUT1_DATA: return Addr(DUT_DATA0 + 2);
        case HWREG_DUT2_DATA: return Addr(DUT_DATA0 + 4);
        case HWREG_DUT3_DATA: return Addr(DUT_DATA0 + 6);
        case HWREG_PIN_MODE: return Addr(PIN_MODE);
        case HWREG_ADDR_MODE: return Addr(ADDR_MODE);
    }
    return 0;
}

static_assert((Addr(DUT_CTRL) & 0xFFFF0000u) + 0xC == Addr(SCOPE), "scope pin follows from the DUT control address");

}  // namespace sim::fpga
