// Pages of the MediaTek FOTA super block that the partition layouts write
// into their second partition's first block, all values little-endian:
//
//   FOTA header  main bytes 0..30 "MTK_FOTA_SUPER_BLOCK_HEADER_V01" (no terminator)
//   space page   0..3 image; 4..7 listed partitions; 8..127 ten 12-byte slots;
//                128..143 the record; 144..191 four more slots;
//                192..267 zero; 268..271 sum of the 67 words at 0..267
//   slot         first block, last block, last block of the reserved window
//                (twelve zero bytes for a partition that is not listed)
//   record       first and last block of the U-image, then of the B-image
//                (eight 0xFF bytes for an image that is not there)
//
// V310's image carries its own space page (page 3 of the CBR image's first
// block), which the scheme fills in place: twenty slots (the six more at
// 192..263), no listed count, and nothing zeroed: bytes 4..7, the slots of
// images not listed and 264..267 keep the image's bytes, and the sum covers
// them.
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
constexpr uint32_t MAX_SPACE_SLOTS = 20;

// Where a layout's space page differs; the slots lie at the same places in both.
struct SpaceLayout {
    uint32_t slots;     // at most MAX_SPACE_SLOTS
    bool listed_count;  // the count at 4..7 written
    bool zeroes;        // unlisted slots and the bytes from the last slot to the sum zeroed
};
constexpr SpaceLayout FOTA_SPACE = {SPACE_SLOTS, true, true};
constexpr SpaceLayout V310_SPACE = {MAX_SPACE_SLOTS, false, false};

struct SpaceSlot {
    bool listed;
    uint32_t first, last, reserved_last;
};

// Half of the record: an image's first and last block.
struct SpaceImage {
    bool present;
    uint32_t first, last;
};

// What one socket's space page names; the layout's first `slots` slots are written.
struct SpaceContent {
    uint32_t listed = 0;
    SpaceSlot slots[MAX_SPACE_SLOTS] = {};
    SpaceImage u_image = {}, b_image = {};
};

void WriteFotaHeader(uint8_t* main);
void WriteSpacePage(uint8_t* main, const SpaceLayout& layout, const SpaceContent& content);

}  // namespace mtk
