// The FlashFX header code (see DclEcc.h).
#include "ecc/DclEcc.h"

#include "ecc/LineParity.h"

namespace {

constexpr uint8_t kParityBit = 0x40;

struct CpTable {
    uint8_t t[256];
};
constexpr CpTable BuildCpTable() {
    CpTable table{};
    for (unsigned v = 0; v < 256; ++v)
        table.t[v] = static_cast<uint8_t>(ecc::ColumnParities(static_cast<uint8_t>(v)) | (ecc::ByteParity(v) ? kParityBit : 0));
    return table;
}
constexpr CpTable ECC_CP_TABLE = BuildCpTable();

}  // namespace

void DclEccGenerate(const uint8_t* data, size_t n, uint8_t* ecc) {
    uint8_t cp = 0xFF;
    uint32_t lp1 = 0xFFFFFFFF, lp0 = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t t = ECC_CP_TABLE.t[data[i]];
        cp ^= t;
        if (t & kParityBit) {
            lp1 ^= static_cast<uint32_t>(i);
            lp0 ^= ~static_cast<uint32_t>(i);
        }
    }
    const auto merged = [&](unsigned q) {
        return static_cast<uint8_t>(ecc::Spread4(lp1 >> (4 * q)) << 1 | ecc::Spread4(lp0 >> (4 * q)));
    };
    ecc[0] = merged(1);
    ecc[1] = merged(0);
    ecc[2] = static_cast<uint8_t>((cp & 0x3F) * 4 + 3);
}
