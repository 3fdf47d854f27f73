#include "bbm/ReserveTablePage.h"

#include <cstdio>
#include <cstring>

#include "bbm/ReserveReplacement.h"
#include "platform/progapi.h"

void ReserveTablePage::Configure(const ReserveTableFormat& format, uint32_t main_bytes, uint32_t page_bytes,
                                 uint32_t entry_below) {
    m_format = format;
    m_main_bytes = main_bytes;
    m_page_bytes = page_bytes;
    m_entry_below = entry_below;
}

uint32_t ReserveTablePage::TableBytes() const {
    return m_format.placement == TablePlacement::kChunkData ? Chunks() * kChunkDataBytes : m_main_bytes;
}

uint32_t ReserveTablePage::PageByte(uint32_t at) const {
    if (m_format.placement == TablePlacement::kMainArea) return at;
    return (at / kChunkDataBytes) * kChunkBytes + at % kChunkDataBytes;
}

void ReserveTablePage::StoreField(uint8_t* page, uint32_t at, uint32_t value) const {
    const uint32_t n = m_format.field_bytes;
    for (uint32_t b = 0; b < n; ++b) {
        const uint32_t shift = 8 * (m_format.big_endian ? n - 1 - b : b);
        page[PageByte(at + b)] = static_cast<uint8_t>(value >> shift);
    }
}

uint32_t ReserveTablePage::LoadField(const uint8_t* page, uint32_t at) const {
    const uint32_t n = m_format.field_bytes;
    uint32_t value = 0;
    for (uint32_t b = 0; b < n; ++b) {
        const uint32_t shift = 8 * (m_format.big_endian ? n - 1 - b : b);
        value |= uint32_t{page[PageByte(at + b)]} << shift;
    }
    return value;
}

bool ReserveTablePage::IsFill(const uint8_t* page, uint32_t at, uint32_t bytes) const {
    for (uint32_t b = 0; b < bytes; ++b)
        if (page[PageByte(at + b)] != m_format.fill) return false;
    return true;
}

void ReserveTablePage::Blank(uint8_t* page) const {
    if (m_format.placement == TablePlacement::kMainArea) {
        std::memset(page, m_format.fill, m_main_bytes);
        std::memset(page + m_main_bytes, 0xFF, m_page_bytes - m_main_bytes);
        return;
    }
    std::memset(page, m_format.fill, m_page_bytes);
    for (uint32_t c = 0; c < Chunks(); ++c)
        std::memset(page + c * kChunkBytes + kChunkDataBytes, 0xFF, kChunkBytes - kChunkDataBytes);
}

void ReserveTablePage::Write(uint8_t* page, const uint32_t* header, const BadBlockMgr::BadBlkTable* list,
                             uint32_t listed) const {
    Blank(page);
    for (uint32_t b = 0; b < m_format.signature_bytes; ++b) page[PageByte(b)] = m_format.signature[b];
    uint32_t at = m_format.signature_bytes;
    for (uint32_t f = 0; f < m_format.header_fields; ++f, at += m_format.field_bytes) StoreField(page, at, header[f]);
    for (uint32_t k = 0; k < listed; ++k) {
        if (list[k].bad_blk >= m_entry_below) continue;
        if (at + EntryBytes() > TableBytes()) break;
        StoreField(page, at, list[k].bad_blk);
        StoreField(page, at + m_format.field_bytes, list[k].replace_blk);
        at += EntryBytes();
    }
}

bool ReserveTablePage::Read(const uint8_t* page, uint32_t* header, BadBlockMgr::BadBlkTable* entries, uint32_t max,
                            uint32_t* count) const {
    *count = 0;
    for (uint32_t b = 0; b < m_format.signature_bytes; ++b)
        if (page[PageByte(b)] != m_format.signature[b]) return false;
    uint32_t at = m_format.signature_bytes;
    for (uint32_t f = 0; f < m_format.header_fields; ++f, at += m_format.field_bytes) header[f] = LoadField(page, at);
    for (; at + EntryBytes() <= TableBytes() && *count < max; at += EntryBytes()) {
        if (IsFill(page, at, EntryBytes())) break;
        entries[*count].bad_blk = LoadField(page, at);
        entries[*count].replace_blk = LoadField(page, at + m_format.field_bytes);
        ++*count;
    }
    return true;
}

void ReserveTablePage::HandOut(uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                               uint8_t* filler) const {
    if (page == 0) {
        m_pages.HandOutPerDut(mode, data);
        return;
    }
    if (filler == nullptr) return;
    mode = BadBlockMgr::DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = filler;
}

void MapOverReplacements(uint32_t* map, uint32_t count, uint32_t first, const BadBlockMgr::BadBlkTable* list,
                         uint32_t listed, uint32_t below) {
    for (uint32_t m = 0; m < count; ++m) map[m] = first + m;
    for (uint32_t k = 0; k < listed; ++k)
        if (list[k].bad_blk >= first && list[k].bad_blk < below) map[list[k].bad_blk - first] = list[k].replace_blk;
}

void LogReserveArea(FlashProgAPI* host, uint32_t dev_blocks, uint32_t reserve_blocks, uint32_t user_start) {
    char text[96];
    std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(dev_blocks),
                  static_cast<int>(reserve_blocks));
    host->EvtLogPost(text);
    std::snprintf(text, sizeof text, "User Block Start=%d", static_cast<int>(user_start));
    host->EvtLogPost(text);
}

bool FailSocketOnBadBlockZero(BadBlockMgr& scheme, int dut) {
    if (!IsListedBad(scheme, dut, 0)) return false;
    char text[64];
    std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n",
                  static_cast<int>(BadBlockMgr::SocketNumChange(dut + 1)));
    return scheme.FailSocket(dut, text);
}
