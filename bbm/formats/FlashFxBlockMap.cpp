#include "bbm/formats/FlashFxBlockMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"

namespace {

constexpr uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
constexpr uint32_t kEntriesAt = 32;

template <class T>
void InsertParity(T& value, int odd, int bit) {
    if (bit < 0 || bit >= static_cast<int>(8 * sizeof(T)))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "parity bit location invalid");
    const T mask = static_cast<T>(T{1} << bit);
    uint32_t ones = 0;
    for (int b = 0; b < static_cast<int>(8 * sizeof(T)); ++b)
        if (b != bit && ((value >> b) & 1u)) ++ones;
    value = static_cast<T>(value & ~mask);
    const bool even = ones % 2 == 0;
    if ((odd == 1 && even) || (odd != 1 && !even)) value = static_cast<T>(value | mask);
}

}  // namespace

void InsertParityBit(uint16_t& value, int odd, int bit) { InsertParity(value, odd, bit); }
void InsertParityBit(uint32_t& value, int odd, int bit) { InsertParity(value, odd, bit); }

namespace flashfx {

BmpHeader ProHeader(uint32_t dev_blocks, uint32_t reserve, uint32_t block_bytes) {
    uint32_t data_blocks = dev_blocks - reserve;
    InsertParityBit(data_blocks, 1, 31);
    // 32 KB .. 2 MB as 15 .. 21; any other size as it is.
    uint32_t size = block_bytes;
    for (uint32_t code = 15; code <= 21; ++code)
        if (block_bytes == 1u << code) size = code;
    InsertParityBit(size, 1, 15);
    uint16_t count = static_cast<uint16_t>(reserve);
    InsertParityBit(count, 1, 15);
    return {data_blocks, static_cast<uint16_t>(size), count};
}

void BuildBmpPage(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, const BmpHeader& header,
                  const uint32_t* map, int copy, uint32_t word_size) {
    std::memset(page, 0xFF, page_bytes);
    std::memcpy(page, kSignature, sizeof kSignature);
    StoreLE32(page + 8, header.data_blocks);
    StoreLE16(page + 12, header.block_size);
    StoreLE16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
    StoreLE32(page + 16, header.data_blocks);
    StoreLE16(page + 20, header.block_size);
    StoreLE16(page + 22, main_bytes <= 512 ? 512 : 2048);
    StoreLE16(page + 26, header.reserve_count);
    StoreLE16(page + 28, header.reserve_count);
    for (uint32_t k = 0; k < MapEntries(main_bytes); ++k) StoreLE32(page + kEntriesAt + 4 * k, map[k]);
    if (word_size == 2)
        for (uint32_t b = 0; b + 1 < main_bytes; b += 2) std::swap(page[b], page[b + 1]);
}

uint32_t BlockMapFormA(BadBlockMgr& scheme, int dut, uint32_t* map, uint32_t reserve, bool from_top,
                       bool socket_failed) {
    const uint32_t dev = scheme.m_dev_blocks;
    const uint32_t entries = MapEntries(scheme.m_mainarea_sz_bytes);
    const uint32_t rba_start = dev - reserve;
    BadBlockMgr::BadBlkTable* list = scheme.m_bad_blk_table[dut];
    const uint32_t listed = scheme.m_bad_blk_listed[dut];
    for (uint32_t k = 0; k < entries; ++k) map[k] = kFree;

    // Bad blocks of the reserve, from the top down.
    for (uint32_t j = listed; j-- > 0;) {
        const uint32_t b = list[j].bad_blk;
        if (b < rba_start) break;
        const uint32_t index = dev - 1 - b;
        if (index < entries) map[index] = kBad;
        scheme.EvtLogf("RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(dut), static_cast<unsigned>(index));
    }

    // The BMP pair on the first two free entries from the top.
    uint32_t upper = dev - 1;
    for (uint32_t i = 0; i + 2 < reserve && i + 1 < entries; ++i) {
        if (map[i] == kFree && map[i + 1] == kFree) {
            map[i] = map[i + 1] = kBmp;
            upper = dev - 1 - i;
            break;
        }
    }

    // The free reserve blocks that the page describes, top down, to the data-area bad blocks.
    int64_t candidate = from_top ? int64_t{dev} - 1 : int64_t{upper} - 2;
    // A candidate must lie in the reserve and be described by one of the page's entries.
    const int64_t lowest = std::max<int64_t>(rba_start, int64_t{dev} - entries);
    for (uint32_t j = 0; j < listed; ++j) {
        const uint32_t b = list[j].bad_blk;
        if (b >= rba_start) continue;
        while (candidate >= lowest && map[dev - 1 - candidate] != kFree) --candidate;
        if (candidate < lowest) {
            if (socket_failed) return upper;
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BlockMapGenerate found too many blocks!\n");
        }
        list[j].replace_blk = static_cast<uint32_t>(candidate);
        map[dev - 1 - candidate] = kReplaces + b;
        --candidate;
    }
    return upper;
}

namespace {

// Form B's sequential writer: entries past the page are dropped.
class SequentialMap {
public:
    SequentialMap(uint32_t* map, uint32_t entries) : m_map(map), m_entries(entries) {}
    void Put(uint32_t at, uint32_t value) {
        if (at < m_entries) m_map[at] = value;
    }
    void Append(uint32_t value) { Put(l++, value); }
    uint32_t l = 0;

private:
    uint32_t* m_map;
    uint32_t m_entries;
};

}  // namespace

uint32_t BlockMapFormB(BadBlockMgr& scheme, int dut, uint32_t* map, uint32_t reserve, const FormBArea& area) {
    const uint32_t dev = scheme.m_dev_blocks;
    const uint32_t entries = MapEntries(scheme.m_mainarea_sz_bytes);
    BadBlockMgr::BadBlkTable* list = scheme.m_bad_blk_table[dut];
    const uint32_t listed = scheme.m_bad_blk_listed[dut];
    for (uint32_t k = 0; k < entries; ++k) map[k] = kFree;
    SequentialMap out(map, entries);

    // Top scan: bad blocks at the top move the BMP pair down.
    uint32_t top = dev - 1, taken = 2, lower_bmp = dev - 2;
    bool exhausted = true;
    for (uint32_t j = listed; j-- > 0;) {
        const uint32_t b = list[j].bad_blk;
        if (b == top) {
            out.Append(kBad);
            top -= 1, taken += 1;
        } else if (b + 1 == top) {
            out.Append(kBad);  // block `top` is retired with the bad block below it
            out.Append(kBad);
            top -= 2, taken += 2;
        } else {
            exhausted = false;
            break;
        }
        lower_bmp = top - 1;
        out.Put(out.l, kBmp);
        out.Put(out.l + 1, kBmp);
    }
    if (listed == 0 || !exhausted) {
        out.Put(out.l, kBmp);
        out.Put(out.l + 1, kBmp);
    }
    out.l += 2;

    // Replacements below the top, each candidate moved down past listed blocks.
    if (listed == 0 || list[0].bad_blk > dev - reserve) return lower_bmp;
    uint32_t replaced = 0;
    uint16_t skipped = 0;
    for (uint32_t j = 0; j < listed && list[j].bad_blk <= dev - reserve; ++j) {
        const uint32_t b = list[j].bad_blk;
        if (b < area.fs_start) continue;  // below the file-system area: not replaced here
        for (uint32_t k = listed; k-- > 0;) {
            if (list[k].bad_blk != dev - 1 - taken - replaced - skipped) continue;
            out.Append(kBad);
            ++skipped;
        }
        const uint32_t candidate = dev - 1 - taken - replaced - skipped;
        list[j].replace_blk = candidate;
        if (b < dev - reserve) {
            uint32_t entry = kReplaces + b;
            if (area.relative_entries) {
                entry = b - area.fs_start;
                InsertParityBit(entry, 1, 31);
            }
            out.Append(entry);
        }
        ++replaced;
    }
    return lower_bmp;
}

bool CheckBmpSocket(BadBlockMgr& scheme, int dut, uint32_t reserve, bool& no_socket_left) {
    const uint32_t listed = scheme.m_bad_blk_listed[dut];
    bool failed = false;
    if (listed + 2 > reserve) {
        if (scheme.FailSocketF(dut, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(listed),
                               dut + 1))
            no_socket_left = true;
        failed = true;
    }
    if (listed + 2 > MapEntries(scheme.m_mainarea_sz_bytes)) {
        if (scheme.FailSocketF(dut, "Map table is too small for %d blocks on DUT%d \n", static_cast<int>(listed), dut + 1))
            no_socket_left = true;
        failed = true;
    }
    return failed;
}

}  // namespace flashfx
