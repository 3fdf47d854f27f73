// The FlashFX block map page (BMP page) and the two ways of filling its map.
//
// Main area, as built for x8 devices (x16 devices get every 16-bit word of the
// main area byte-exchanged afterwards), little-endian fields:
//   0  signature DB C0 95 77 7A 5C F7 2C
//   8  data-area block count, odd parity in bit 31     16 copy of 8-11
//   12 block-size field, odd parity in bit 15          20 copy of 12-13
//   14 copy flag: 0x0000 first BMP block, 0xFFFF second
//   22 page-size field (512, or 2048 for larger pages)  24 FF FF
//   26 reserve count, odd parity in bit 15   28 copy   30 FF FF
//   32 + 4k  entry k, for reserve block D - 1 - k (k < E = (M - 32) / 4)
// Entries: 0xFFFFFFFF free, 0x7FFFFFFE bad (or retired), 0x7FFFFFFF a BMP
// block, 0x80000000 + b replaces data-area block b. The spare area is 0xFF.
//
//   D - R .. D - 1   the reserve: the BMP pair and the replacements
//
// Form A puts the BMP pair on the first two free entries from the top and
// hands out the free reserve blocks from the top down; form B writes its
// entries in sequence (the top scan, the pair, then the replacements).
// Both keep every write inside the E entries of the page.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace flashfx {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kBad = 0x7FFFFFFE;
constexpr uint32_t kBmp = 0x7FFFFFFF;
constexpr uint32_t kReplaces = 0x80000000;

// Map entries of a BMP page: 120, 504 or 1016 for 512, 2048 or 4096-byte pages.
constexpr uint32_t MapEntries(uint32_t main_bytes) { return (main_bytes - 32) / 4; }

struct BmpHeader {
    uint32_t data_blocks;      // with its parity bit
    uint16_t block_size;       // with its parity bit
    uint16_t reserve_count;    // with its parity bit
};

// The header values of the Pro 3.0 and 4.1 schemes: D - R, the block size
// code, R, each with odd parity.
BmpHeader ProHeader(uint32_t dev_blocks, uint32_t reserve, uint32_t block_bytes);

// Writes the BMP page of copy 0 or 1 into `page` (main and spare area):
// header, the first `entries` map entries, spare 0xFF, x16 word exchange.
void BuildBmpPage(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, const BmpHeader& header,
                  const uint32_t* map, int copy, uint32_t word_size);

// Form A for DUT `dut` of `scheme` (D blocks, a reserve of R): fills `map`
// (MapEntries entries), writes each replaced entry's replace_blk and returns
// the upper BMP block. A socket whose replacements run out of the reserve is
// error 553 "BlockMapGenerate found too many blocks!\n" unless `socket_failed`
// (already failed by the checks), whose map then stops there.
uint32_t BlockMapFormA(BadBlockMgr& scheme, int dut, uint32_t* map, uint32_t reserve, bool from_top,
                       bool socket_failed);

// Where form B's replacements start and how it writes them.
struct FormBArea {
    uint32_t fs_start = 0;           // F: blocks below it are not replaced
    bool relative_entries = false;   // b - F with odd parity in bit 31, instead of 0x80000000 + b
};

// Form B for DUT `dut`: the entries in sequence, the top scan first, then the
// BMP pair, then the replacements of the listed blocks from F up to D - R;
// writes each replace_blk and returns the lower BMP block. Entries past the
// page's E are not written.
uint32_t BlockMapFormB(BadBlockMgr& scheme, int dut, uint32_t* map, uint32_t reserve, const FormBArea& area = FormBArea());

// The per-socket checks of the BMP schemes: more than R - 2 listed blocks,
// more than E - 2; each posts its line and fails the socket. Returns whether
// the socket failed and sets `no_socket_left` when the host answered 0.
bool CheckBmpSocket(BadBlockMgr& scheme, int dut, uint32_t reserve, bool& no_socket_left);

}  // namespace flashfx

// Odd parity (odd = 1) or even parity in `bit` over the other bits of value;
// a bit outside the value is error 553 "parity bit location invalid".
void InsertParityBit(uint16_t& value, int odd, int bit);
void InsertParityBit(uint32_t& value, int odd, int bit);
