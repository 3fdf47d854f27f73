// XSR sector codes (see XsrSectorEcc.h): one pass of line and column parities,
// then a placement table per code naming the parity of every output bit.
#include "ecc/XsrSectorEcc.h"

#include "ecc/LineParity.h"

namespace {

constexpr size_t kSectorBytes = 512;
constexpr unsigned kIndexBits = 9;

// Sources of an output bit: a parity (stored complemented) or a constant.
enum Source : uint8_t {
    // Lk1 = 2k + 1, Lk0 = 2k (k = 0..8)
    L00 = 0, L01, L10, L11, L20, L21, L30, L31, L40, L41, L50, L51, L60, L61, L70, L71, L80, L81,
    // Bk1 = 18 + 2k + 1, Bk0 = 18 + 2k (k = 0..2)
    B00, B01, B10, B11, B20, B21,
    T,
    ONE,
    ZERO,
};

// The parities of a sector, bit s = the parity of source s (not complemented).
uint32_t SectorParities(const uint8_t* sector) {
    const ecc::LineParity lp = ecc::ComputeLineParity(sector, kSectorBytes);
    const uint32_t set = lp.line;
    const uint32_t clear = lp.LineClear(kIndexBits);
    uint32_t p = 0;
    for (unsigned k = 0; k < kIndexBits; ++k) {
        p |= ((clear >> k) & 1u) << (2 * k) | ((set >> k) & 1u) << (2 * k + 1);
    }
    const uint32_t cp = ecc::ColumnParities(lp.column);  // CP0..CP5 = B00 B01 B10 B11 B20 B21
    p |= cp << B00;
    p |= uint32_t{lp.odd} << T;
    return p;
}

// Writes `bytes` output bytes, each from 8 sources listed bit 7 first.
void Place(uint32_t parities, const Source* table, unsigned bytes, uint8_t* out) {
    for (unsigned b = 0; b < bytes; ++b) {
        unsigned v = 0;
        for (unsigned j = 0; j < 8; ++j) {
            const Source s = table[8 * b + j];
            const unsigned bit = s == ONE ? 1u : s == ZERO ? 0u : ((parities >> s) & 1u) ^ 1u;
            v = v << 1 | bit;
        }
        out[b] = static_cast<uint8_t>(v);
    }
}

constexpr Source kQaf[32] = {
    L31, L30, L21, L20, L11, L10, L01, L00,
    L71, L70, L61, L60, L51, L50, L41, L40,
    B21, B20, B11, B10, B01, B00, L81, L80,
    ONE, T,   ONE, T,   ZERO, ZERO, ZERO, ZERO,
};
constexpr Source kAdi8[24] = {
    L51, L50, L41, L40, L31, L30, L21, L20,
    B01, B00, L81, L80, L71, L70, L61, L60,
    L11, L10, L01, L00, B21, B20, B11, B10,
};
constexpr Source kAdi16[24] = {
    L61, L60, L51, L50, L41, L40, L31, L30,
    B11, B10, B01, B00, L81, L80, L71, L70,
    L21, L20, L11, L10, L01, L00, B21, B20,
};
constexpr Source kGenM8[24] = {
    L31, L30, L21, L20, L10, L11, L00, L01,
    L71, L70, L61, L60, L51, L50, L41, L40,
    B21, B20, B11, B10, B01, B00, L81, L80,
};
constexpr Source kGenM16[24] = {
    L41, L40, L31, L30, L21, L20, L10, L11,
    L81, L80, L71, L70, L61, L60, L51, L50,
    L00, L01, B21, B20, B11, B10, B01, B00,
};

}  // namespace

namespace xsr {

void QafSectorEcc(const uint8_t* sector, uint8_t* ecc) { Place(SectorParities(sector), kQaf, 4, ecc); }

void AdiSectorEcc(const uint8_t* sector, uint8_t* ecc, uint32_t word_bytes) {
    Place(SectorParities(sector), word_bytes == 1 ? kAdi8 : kAdi16, 3, ecc);
}

}  // namespace xsr

void ECC_GenM(uint8_t* ecc, const uint8_t* sector, uint8_t width) {
    Place(SectorParities(sector), width == BW_X08 ? kGenM8 : kGenM16, 3, ecc);
}
