// Device records of a build, shared with the host: field order and widths as
// the host sees them; pointer fields are native pointers on this host.
#pragma once

#include <cstdint>

#include "frame/ImagePageInfo.h"

// Device parameters (84 bytes on the target, big-endian there).
struct DEVPARMS {
    uint32_t host_word0;     // host's; not read
    uint32_t adapter_no;     // socket adapter the device file was made for
    uint16_t host_half8;     // host's; not read
    uint16_t mfr_id;         // expected maker ID
    uint16_t dev_id;         // expected device ID
    uint8_t data_width;      // bus width in bits, 8 or 16
    uint8_t reserved15;
    uint32_t dev_size;       // bus words, main plus spare area
    uint32_t num_sectors;    // sectors (NAND blocks) the host sees
    uint16_t host_half24;    // host's; not read
    uint16_t supply_a;       // level of the first supply call
    uint16_t supply_b;
    uint16_t supply_c;
    uint32_t reserved32;
    uint32_t erase_polls;    // status polls after an erase before the block fails
    uint32_t prog_timeout;   // busy-wait limit after a page program
    uint32_t host_word44;    // host's; not read
    uint32_t bbmark_offset;  // bit 15 set: bits 0-14 give the mark offset in the spare area
    uint32_t cmd_flags;      // command-sequence options
    uint32_t timing_flags;   // reset and wait options
    uint32_t layout_flags;   // device organisation options
    uint32_t reserved64[5];
};
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS keeps the host's layout");

// Programmer pin table entry; pin_no 31 marks an entry without a pin.
struct DEVPINS {
    uint32_t pin_no;
    uint32_t pin_kind;
};

// Sector table entry: first and last device-word address of the sector.
struct DEVSECTORS {
    uint32_t sect_start;
    uint32_t sect_end;
};

// Group of equal sectors from the 64-bit address start_hi:start_lo; an entry
// with size or count 0 ends the table.
struct DEVSECTORGROUPS {
    uint32_t start_hi;
    uint32_t start_lo;
    uint32_t sector_size;
    uint32_t num_sectors;
};

// The 64-bit device parameter record: the host's, handed to it by
// GetDevParms64 and never read by the module.
struct DEVPARMS_64 {
    uint32_t host_words[32];
};
