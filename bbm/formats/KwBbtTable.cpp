#include "bbm/formats/KwBbtTable.h"

#include <cstring>
#include <initializer_list>

#include "ecc/Parity16Ecc.h"
#include "base/ByteOrder.h"

namespace {

constexpr uint8_t kSignature[4] = {0x42, 0x42, 0x54, 0x00};
constexpr uint32_t kCopyAt = 8;
constexpr uint32_t kVersionAt = 12;
constexpr uint32_t kVersion = 0x200;
constexpr uint32_t kCountAt = 16;
constexpr uint32_t kZeroedHeaderBytes = 31;
constexpr uint32_t kCodeGroups = KwBbtTable::MAIN_BYTES / 256;
constexpr uint32_t kCodeBytes = 2 * kCodeGroups;
constexpr uint32_t kHeaderPage = 0;
constexpr uint32_t kMapPage = 1;

}  // namespace

bool KwBbtTable::Fits(uint32_t main_bytes, uint32_t spare_bytes, uint32_t dev_blocks) {
    return main_bytes == MAIN_BYTES && spare_bytes >= kCodeBytes && dev_blocks <= MAX_BLOCKS;
}

void KwBbtTable::Attach(uint8_t* work_space, uint32_t page_bytes) {
    m_space = work_space;
    m_page_bytes = page_bytes;
}

uint8_t* KwBbtTable::Page(int dut, uint32_t copy, uint32_t page) const {
    return m_space + m_page_bytes * (PAGES_PER_SOCKET * dut + PAGES_PER_COPY * copy + page);
}

bool KwBbtTable::TablePageData(uint32_t dev_blocks, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                               uint8_t* data[MAX_SOCKET_NUM]) const {
    if (page >= PAGES_PER_COPY || block >= dev_blocks || dev_blocks - block > COPIES) return false;
    const uint32_t copy = dev_blocks - 1 - block;
    mode = BadBlockMgr::DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = Page(i, copy, page);
    return true;
}

void KwBbtTable::Prefill() const {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::memset(Page(i, 0, 0), 0xFF, size_t{m_page_bytes} * PAGES_PER_SOCKET);
        for (uint32_t copy = 0; copy < COPIES; ++copy) std::memset(Page(i, copy, kHeaderPage), 0x00, kZeroedHeaderBytes);
    }
}

void KwBbtTable::Write(int dut, const BadBlockMgr::BadBlkTable* list, uint32_t count) const {
    for (uint32_t copy = 0; copy < COPIES; ++copy) {
        uint8_t* header = Page(dut, copy, kHeaderPage);
        std::memset(header, 0xFF, m_page_bytes);
        std::memset(header, 0x00, kZeroedHeaderBytes);
        std::memcpy(header, kSignature, sizeof kSignature);
        StoreLE32(header + kCopyAt, copy);
        StoreLE32(header + kVersionAt, kVersion);
        StoreLE32(header + kCountAt, count);

        uint8_t* map = Page(dut, copy, kMapPage);
        std::memset(map, 0xFF, m_page_bytes);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t b = list[k].bad_blk;
            if (b < MAX_BLOCKS) map[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
        }
        for (uint8_t* page : {header, map}) {
            uint16_t codes[kCodeGroups];
            NAND_m_Ecc1Calculate(page, codes, MAIN_BYTES);
            for (uint32_t m = 0; m < kCodeGroups; ++m) StoreLE16(page + MAIN_BYTES + 2 * m, codes[m]);
        }
    }
}
