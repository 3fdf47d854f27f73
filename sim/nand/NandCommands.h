// The NAND command bytes and status bits that the device model and the FPGA's
// sequencer speak.
#pragma once

#include <cstdint>

namespace sim::nandcmd {

constexpr uint8_t READ = 0x00;
constexpr uint8_t READ_CONFIRM = 0x30;
constexpr uint8_t READ_SPARE = 0x50;
constexpr uint8_t STATUS = 0x70;
constexpr uint8_t PROGRAM = 0x80;
constexpr uint8_t PROGRAM_CONFIRM = 0x10;
constexpr uint8_t ERASE = 0x60;
constexpr uint8_t ERASE_CONFIRM = 0xD0;
constexpr uint8_t READ_ID = 0x90;
constexpr uint8_t RESET = 0xFF;

constexpr uint8_t STATUS_FAIL = 0x01;
constexpr uint8_t STATUS_READY = 0x40;
constexpr uint8_t STATUS_NOT_PROTECTED = 0x80;

}  // namespace sim::nandcmd
