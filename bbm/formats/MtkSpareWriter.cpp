#include "bbm/formats/MtkSpareWriter.h"

#include "ecc/MtkSpareEcc.h"
#include "base/ByteOrder.h"

namespace mtk {

uint32_t SpareWriter::Sectors(bool fs_page) const {
    if (!Large()) return 1;
    return fs_page ? m_rules.fs_large_sectors : m_main_bytes / kSector;
}

void SpareWriter::SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool fs_page, uint32_t value) const {
    const uint32_t sectors = Sectors(fs_page);
    for (uint32_t k = 0; k < sectors; ++k) {
        const uint32_t at = fs_page ? (Large() ? 16 * k + 8 : 0) : (Large() ? 44 + 4 * k : 8);
        GetECCVal(main + kSector * k, spare + at);
    }
    if (fs_page) {
        if (m_rules.fs_value) StoreLE32(spare + (Large() ? 4 : 12), value);
        return;
    }
    ecc::StoreMtkSpareSum(spare, m_spare_bytes);
}

void SpareWriter::SetSpareAreaValues_Ver2(const uint8_t* main, uint8_t* spare, bool fs_page) const {
    const uint32_t sectors = Sectors(fs_page);
    for (uint32_t k = 0; k < sectors; ++k) {
        uint8_t* chunk = spare + 16 * k;
        make_ecc_256_ECC2(chunk + 8, main + kSector * k);
        make_ecc_256_ECC2(chunk + 11, main + kSector * k + kSector / 2);
        if (fs_page) make_ecc_8_ECC2(chunk + 14, chunk);
    }
}

void SpareWriter::Write(uint32_t ecc_version, const uint8_t* main, uint8_t* spare, bool fs_page,
                        uint32_t value) const {
    if (ecc_version == 2) {
        SetSpareAreaValues_Ver2(main, spare, fs_page);
    } else {
        SetSpareAreaValues(main, spare, fs_page, value);
    }
}

}  // namespace mtk
