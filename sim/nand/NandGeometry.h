// What a NAND device is: its array geometry, bus width, address cycles, the ID
// words it answers and the commands it takes beyond the common set (the read
// confirm of large-page devices, the OTP entry sequence). The default is the
// device of this build: 1024 blocks of 64 pages of 1024 + 32 words, x16,
// maker 0xEC, device 0xB1, two column and two row address cycles, 0x00-0x30
// reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct NandGeometry {
    uint32_t blocks = 1024;
    uint32_t pages_per_block = 64;
    uint32_t main_words = 1024;  // bus words of the main area (bytes on x8)
    uint32_t spare_words = 32;   // bus words of the spare area
    unsigned bus_width = 16;     // 8 or 16
    unsigned column_cycles = 2;  // address cycles of the column, low byte first
    unsigned row_cycles = 2;     // address cycles of the row (block x pages_per_block + page)

    uint32_t PageWords() const { return main_words + spare_words; }
    uint32_t Rows() const { return blocks * pages_per_block; }
    uint32_t Row(uint32_t block, uint32_t page) const { return block * pages_per_block + page; }
    // The bits a bus word of this device carries; x8 devices leave the upper byte 0.
    uint16_t WordMask() const { return bus_width == 8 ? 0x00FF : 0xFFFF; }
    // Empty when the geometry is usable, else why not.
    std::string Problem() const;
};

// The one-time-programmable area: reached after an entry command sequence,
// left by reset. While in OTP mode, reads and programs go to the OTP pages.
struct NandOtpMode {
    std::vector<uint8_t> entry_cmds;       // empty: the device has no OTP mode
    std::optional<uint8_t> read_confirm;   // sent after a read's address; none: the read starts at once
    std::optional<uint8_t> prog_confirm;   // ends a program's data; none: data is programmed as it comes
};

struct NandDescription {
    NandGeometry geometry;
    std::vector<uint16_t> id = {0x00EC, 0x00B1};  // read cycles after 0x90 0x00, in order
    bool two_cycle_read = true;  // 0x00, address, 0x30; else the read starts after the address (0x50: spare area)
    unsigned ready_bit = 6;      // ready bit of the status byte
    NandOtpMode otp;
};

}  // namespace sim
