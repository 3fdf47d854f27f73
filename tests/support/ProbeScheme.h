// A test scheme on top of "Skip Bad Blocks" whose optional behaviours a test
// switches on: per-DUT pages with some DUTs left without data, a bit-error
// budget per block, pre-programmed blocks, zero-filled bad blocks, a blank
// check that some sockets must skip, and blocks that it leaves unmapped.
// Select it with "Bad block handling type" = PROBE_SCHEME_ID.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace test {

constexpr uint32_t PROBE_SCHEME_ID = 9001;

struct ProbePreProgBlock {
    uint32_t logical;
    uint32_t phys[4];  // per DUT
};

struct ProbeSchemeConfig {
    // Blocks whose pages come per DUT: block -> DUTs (bit i = DUT i) that get
    // no data. DUT i's page is the image page with its first byte set to 0x10 + i.
    std::map<uint32_t, uint8_t> per_dut_blocks;
    int32_t block_budget = -1;  // TotallyErrorBitsAllowedInBlock, -1: none
    std::vector<ProbePreProgBlock> preprog;
    bool fill_zeros = false;  // FillBadBlocksWithZeros
    // BBMDisturbBlankCheck with, per block, the DUTs without page-0 data.
    bool disturb_blank_check = false;
    std::map<uint32_t, uint8_t> disturb_off;
    // Logical blocks whose translation is left unmapped (all ones) on every DUT.
    std::set<uint32_t> unmapped;
    // GetBlocksToMarkBad: blocks to mark per DUT, written with a page of
    // `mark_byte` in the first `mark_pages` pages (none: nothing to mark).
    std::map<int, std::vector<uint32_t>> mark_bad;
    uint8_t mark_byte = 0x00;
    int mark_pages = 1;
};

// The configuration the next scheme built by the registry uses; a test sets
// it before Initialize. Reset() brings back the defaults.
ProbeSchemeConfig& ProbeScheme();
void ResetProbeScheme();

// DUT i's bytes of a per-DUT page of the probe scheme, from the image's page.
std::vector<uint8_t> ProbePerDutPage(const std::vector<uint8_t>& image_page, int dut);

}  // namespace test
