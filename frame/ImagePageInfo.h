// The window of the image that is in memory for one Program, Verify or Read
// call, built by the host. A page of the image at image offset o lies at
// beg_data_p + o - beg_offset and must end at or before end_data_p.
#pragma once

#include <cstdint>

struct ImagePageInfo {
    uint8_t* beg_data_p;     // first byte of the window in memory
    uint8_t* end_data_p;     // last valid byte of the window (inclusive)
    uint32_t beg_offset;     // image byte offset of beg_data_p, low 32 bits
    uint32_t first_blk;      // first logical block the operation covers
    uint32_t num_blks;       // number of logical blocks the operation covers
    uint8_t host_field1;     // five host fields, not read by the module
    uint8_t host_field2;
    uint16_t host_field3;
    uint16_t host_field4;
    uint8_t host_field5;
    uint32_t beg_offset_hi;  // high 32 bits of the image offset
    uint32_t image_source;   // IMAGE_SOURCE_QZ_STREAM or IMAGE_SOURCE_MEMORY
    uint32_t reserved;
    uint64_t beg_offset64;   // full image offset of beg_data_p; all ones: use beg_offset_hi:beg_offset

    static constexpr uint32_t IMAGE_SOURCE_MEMORY = 1;
    static constexpr uint32_t IMAGE_SOURCE_QZ_STREAM = 4;
    static constexpr uint64_t OFFSET64_NOT_GIVEN = ~0ull;
};
