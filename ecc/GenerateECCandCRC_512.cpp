// The Yorvent sector code (see GenerateECCandCRC_512.h).
#include "ecc/GenerateECCandCRC_512.h"

#include "ecc/Crc16Mcrf4xx.h"
#include "ecc/LineParity.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr unsigned kIndexBits = 9;
constexpr unsigned kClearHalf = 16;  // the primed parities start at bit 16

// P1, P2, P4 from the column parities CP0..CP5: the odd-numbered ones in bits 0..2.
uint32_t SetParities(uint8_t cp) { return (cp >> ecc::kCp1 & 1u) | (cp >> ecc::kCp3 & 1u) << 1 | (cp >> ecc::kCp5 & 1u) << 2; }
// P1', P2', P4': the even-numbered ones.
uint32_t ClearParities(uint8_t cp) { return (cp >> ecc::kCp0 & 1u) | (cp >> ecc::kCp2 & 1u) << 1 | (cp >> ecc::kCp4 & 1u) << 2; }

}  // namespace

void GenerateECCandCRC_512(const uint8_t* data, uint32_t* code, uint8_t* crc) {
    *crc = static_cast<uint8_t>(Crc16Mcrf4xx(data, kSectorBytes));
    const ecc::LineParity lp = ecc::ComputeLineParity(data, kSectorBytes);
    const uint8_t cp = ecc::ColumnParities(lp.column);
    const uint32_t set = (lp.line & 0x1FFu) << 3 | SetParities(cp);
    const uint32_t clear = (lp.LineClear(kIndexBits) & 0x1FFu) << 3 | ClearParities(cp);
    *code = clear << kClearHalf | set;
}
