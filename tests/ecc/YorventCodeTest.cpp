// CRC-16/MCRF4XX and the Yorvent sector code: known vectors, and the Hamming
// value against its defining parities counted bit by bit.
#include <gtest/gtest.h>

#include <random>

#include "BitSums.h"
#include "ecc/Crc16Mcrf4xx.h"
#include "ecc/GenerateECCandCRC_512.h"

namespace {

using bitsums::Bytes;
using bitsums::Filled;
using bitsums::kCp;

// CRC-16/MCRF4XX bit by bit.
uint16_t SerialCrc(const Bytes& d) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : d) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>(crc & 1u ? crc >> 1 ^ 0x8408 : crc >> 1);
    }
    return crc;
}

uint32_t ReferenceCode(const Bytes& d) {
    const bitsums::Sums s = bitsums::ByteSums(d.data(), 512);
    uint32_t v = 0;
    for (unsigned k = 0; k < 9; ++k) {
        v |= s.Line(k, 0) << (19 + k);
        v |= s.Line(k, 1) << (3 + k);
    }
    // P1' P2' P4' = CP0 CP2 CP4; P1 P2 P4 = CP1 CP3 CP5.
    for (unsigned j = 0; j < 3; ++j) {
        v |= s.Column(kCp[2 * j]) << (16 + j);
        v |= s.Column(kCp[2 * j + 1]) << j;
    }
    return v;
}

TEST(YorventCodeTest, Crc16Mcrf4xxCheckValue) {
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16Mcrf4xx(check.data(), check.size()), 0x6F91);
    // A run may continue an earlier one.
    EXPECT_EQ(Crc16Mcrf4xx(check.data() + 4, 5, Crc16Mcrf4xx(check.data(), 4)), 0x6F91);
}

TEST(YorventCodeTest, KnownVectors) {
    const struct {
        const char* name;
        Bytes sector;
        uint32_t code;
        uint8_t crc;
    } cases[] = {
        {"zeros", Filled(512, 0x00), 0x00000000, 0x68},
        {"byte 0 bit 0", Filled(512, 0x00, {{0, 0x01}}), 0x0FFF0000, 0x7A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t code = 1;
        uint8_t crc = 1;
        GenerateECCandCRC_512(c.sector.data(), &code, &crc);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(crc, c.crc);
    }
}

TEST(YorventCodeTest, RandomSectorsMatchTheDefinitions) {
    std::mt19937 rng(222);
    for (int round = 0; round < 40; ++round) {
        Bytes sector(512);
        for (auto& b : sector) b = static_cast<uint8_t>(rng());
        uint32_t code = 0;
        uint8_t crc = 0;
        GenerateECCandCRC_512(sector.data(), &code, &crc);
        EXPECT_EQ(code, ReferenceCode(sector));
        EXPECT_EQ(crc, static_cast<uint8_t>(SerialCrc(sector)));
    }
}

}  // namespace
