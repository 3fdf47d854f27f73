// Device records of a build, shared with the host: field order and widths as
// the host sees them; pointer fields are native pointers on this host.
#pragma once

#include <cstdint>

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

// The window of the image in memory for one Program, Verify or Read call. A
// page at image offset o lies at beg_data_p + o - beg_offset and must end at or
// before end_data_p.
struct ImagePageInfo {
    static constexpr uint32_t SOURCE_MEMORY = 1;
    static constexpr uint32_t SOURCE_QZ_STREAM = 4;
    static constexpr uint64_t OFFSET64_NOT_GIVEN = ~uint64_t{0};

    uint8_t* beg_data_p;    // first byte of the window
    uint8_t* end_data_p;    // last valid byte (inclusive)
    uint32_t beg_offset;    // image offset of beg_data_p, low 32 bits
    uint32_t first_blk;     // first logical block of the operation
    uint32_t num_blks;      // logical blocks of the operation
    uint8_t host_byte20;    // five host fields, not read
    uint8_t host_byte21;
    uint16_t host_half22;
    uint16_t host_half24;
    uint8_t host_byte26;
    uint32_t beg_offset_hi; // image offset, high 32 bits
    uint32_t image_source;  // SOURCE_MEMORY or SOURCE_QZ_STREAM
    uint32_t reserved36;
    uint64_t beg_offset64;  // full image offset; OFFSET64_NOT_GIVEN: use beg_offset_hi:beg_offset
};
