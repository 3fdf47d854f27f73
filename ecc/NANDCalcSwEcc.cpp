// The FlashFX Pro 3.3 table-page code (see NANDCalcSwEcc.h).
#include "ecc/NANDCalcSwEcc.h"

#include "ecc/LineParity.h"

namespace {

constexpr unsigned kIndexBits = 9;
// Nine index bits tell 512 bytes apart; for a larger n the higher index bits are dropped, so bytes
// 512 apart count alike.
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

}  // namespace

uint32_t NANDCalcSwEcc(const uint8_t* data, size_t n) {
    const ecc::LineParity lp = ecc::ComputeLineParity(data, n);
    const uint8_t cp = ecc::ColumnParities(lp.column);
    const uint32_t odd_columns = (cp >> ecc::kCp1 & 1u) | (cp >> ecc::kCp3 & 1u) << 1 | (cp >> ecc::kCp5 & 1u) << 2;
    const uint32_t even_columns = (cp >> ecc::kCp0 & 1u) | (cp >> ecc::kCp2 & 1u) << 1 | (cp >> ecc::kCp4 & 1u) << 2;
    return odd_columns | (lp.line & kIndexMask) << 3 | even_columns << 12 | (lp.LineClear(kIndexBits) & kIndexMask) << 15;
}
