// Where the MediaTek layout schemes put their spare codes (codes in
// ecc/MtkSpareEcc.h). A page of 2048 main bytes is four 512-byte sectors;
// any other page size is one sector (main bytes 0..511, the rest unprotected).
//
//   version 1, normal page     GetECCVal of sector k at spare 44 + 4k (2048)
//                              or 8 (other), then the spare sum in the last
//                              two spare bytes
//   version 1, file-system     GetECCVal of sector k at spare 16 k + 8 (2048)
//                              or 0 (other); `value` little-endian at 4 (2048)
//                              or 12 (other); no sum
//   version 2                  16-byte chunk k per sector: 256-byte halves'
//                              make_ecc_256_ECC2 at 8 and 11; a file-system
//                              page also make_ecc_8_ECC2 of chunk bytes 0-7 at 14
// Every other spare byte keeps what the caller put there (the image's).
#pragma once

#include <cstdint>

namespace mtk {

// How a scheme of the family treats its file-system (pattern and mapping
// table) pages.
struct SpareRules {
    uint32_t fs_large_sectors = 4;  // sectors with parity on a file-system page of 2048 main bytes
    bool fs_value = true;           // file-system pages carry `value` (version 1)
};

class SpareWriter {
public:
    SpareWriter(uint32_t main_bytes, uint32_t spare_bytes, SpareRules rules)
        : m_main_bytes(main_bytes), m_spare_bytes(spare_bytes), m_rules(rules) {}

    // The spare area holds every position the writers use: 64 bytes on a
    // 2048-byte page, 16 on any other.
    static bool Fits(uint32_t main_bytes, uint32_t spare_bytes) {
        return spare_bytes >= (main_bytes == kLargeMain ? 64u : 16u) && main_bytes >= kSector;
    }

    void SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool fs_page, uint32_t value) const;
    void SetSpareAreaValues_Ver2(const uint8_t* main, uint8_t* spare, bool fs_page) const;
    // Version 2 when `ecc_version` is 2, else version 1.
    void Write(uint32_t ecc_version, const uint8_t* main, uint8_t* spare, bool fs_page, uint32_t value) const;

private:
    static constexpr uint32_t kLargeMain = 2048;
    static constexpr uint32_t kSector = 512;

    uint32_t Sectors(bool fs_page) const;
    bool Large() const { return m_main_bytes == kLargeMain; }

    uint32_t m_main_bytes;
    uint32_t m_spare_bytes;
    SpareRules m_rules;
};

}  // namespace mtk
