// Pages of the MediaTek FOTA super block that the partition layouts write
// into their second partition's first block, all values little-endian:
//
//   FOTA header  main bytes 0..30 "MTK_FOTA_SUPER_BLOCK_HEADER_V01" (no terminator)
//   space page   0..3 image; 4..7 listed partitions; 8..127 ten 12-byte slots;
//                128..143 the U-image record; 144..191 four more slots;
//                192..267 zero; 268..271 sum of the 67 words at 0..267
//   slot         first block, last block, last block of the reserved window
//                (twelve zero bytes for a partition that is not listed)
#pragma once

#include <cstdint>

namespace mtk {

// Attribute bits of a code partition (the flags of an image-table record).
constexpr uint32_t ATTR_TABLE = 0x01;        // a block table in its first block
constexpr uint32_t ATTR_RESB = 0x02;         // list-page tag "RESB"
constexpr uint32_t ATTR_FS = 0x04;           // the first file-system partition or image
constexpr uint32_t ATTR_LIST_BLOCK = 0x08;   // its first block also in the list page's first entry
constexpr uint32_t ATTR_U_IMAGE = 0x10;      // the U-image
constexpr uint32_t ATTR_TABLE_PAGE1 = 0x20;  // the block table starts on page 1
constexpr uint32_t ATTR_ROTATE = 0x40;       // blocks rotated by one
constexpr uint32_t ATTR_B_IMAGE = 0x80;      // the B-image

constexpr uint32_t SPACE_SLOTS = 14;

struct SpaceSlot {
    bool listed;
    uint32_t first, last, reserved_last;
};

void WriteFotaHeader(uint8_t* main);
// `record`: the 16 bytes at 128..143.
void WriteSpacePage(uint8_t* main, uint32_t listed, const SpaceSlot (&slots)[SPACE_SLOTS], const uint8_t (&record)[16]);

}  // namespace mtk
