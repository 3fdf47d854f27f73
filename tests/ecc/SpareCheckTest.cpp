// The spare-area check of the Nalvo map pages.
#include <gtest/gtest.h>

#include <vector>

#include "ecc/EccSpareGen.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(EccSpareGen, CountsZeroBitsAndKeepsUniformBytesAtFF) {
    struct Case {
        Bytes in, out;
    };
    // The last output byte counts clear bits over all six input bytes: four 0x00 bytes give 32,
    // while 0xFE and 0x7F, first and last, give one each.
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}},
        {{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 32}},
        {{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0xFE, 0xFE, 2}},
    };
    for (const Case& c : cases) {
        Bytes out(3);
        ECC_SpareGen(c.in.data(), out.data());
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
