#include "ecc/EccSpareGen.h"

#include "ecc/LineParity.h"

void ECC_SpareGen(const uint8_t* spare, uint8_t* out) {
    uint8_t column = 0;
    uint8_t parities = 0;
    for (int k = 0; k < 4; ++k) {
        column = static_cast<uint8_t>(column ^ spare[k]);
        parities = static_cast<uint8_t>(parities | ecc::ByteParity(spare[k]) << k);
    }
    unsigned zeros = 0;
    for (int k = 0; k < 6; ++k)
        for (int b = 0; b < 8; ++b) zeros += (spare[k] >> b & 1) == 0;
    out[0] = static_cast<uint8_t>(~column);
    out[1] = static_cast<uint8_t>(~parities);
    out[2] = static_cast<uint8_t>(zeros);
}
