// "Skip in Partitions with Table" (183): pairs of blocks skipped as a whole,
// the block table pages completed per socket field by field with their
// 13-byte BCH parities, and the layouts and page sizes it refuses.
#include <gtest/gtest.h>

#include <string>

#include "ecc/BchM13T8.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTable = 183;
constexpr uint32_t kMain = 4096;
constexpr uint32_t kE = 64;  // table partition start
constexpr uint32_t kD = 112; // data partition start

Geometry Device() { return Geometry().Bus(8).Page(4096, 128).Blocks(4096); }

uint32_t EntryAt(const Bytes& page, size_t at) {
    EXPECT_EQ(page[at + 2], 0) << at;
    EXPECT_EQ(page[at + 3], 0) << at;
    return page[at] | page[at + 1] << 8;
}

class SkipPartitionTableTest : public bbtest::SchemeFixture {
protected:
    // Sector s's parity (spare bytes 16 s + 3 ..) over the sector and spare bytes 16 s .. 16 s + 2.
    static Bytes Parity(const Bytes& page, int s) {
        Bytes message(page.begin() + 512 * s, page.begin() + 512 * s + 512);
        message.insert(message.end(), page.begin() + kMain + 16 * s, page.begin() + kMain + 16 * s + 3);
        Bytes parity(13);
        Ecc_13B_BCH(message.data(), parity.data());
        return parity;
    }
    static Bytes StoredParity(const Bytes& page, int s) {
        return Bytes(page.begin() + kMain + 16 * s + 3, page.begin() + kMain + 16 * s + 16);
    }
};

TEST_F(SkipPartitionTableTest, PairWithABadBlockIsSkippedAsAWhole) {
    Build(kTable, Device());
    ReportBadBlocks({{1, {71}}});
    EXPECT_EQ(Translation(1, 68, 4), (Blocks{68, 69, 72, 73}));
    EXPECT_EQ(Translation(1, 100, 2), (Blocks{102, 103}));
    EXPECT_EQ(Translation(0, 70, 2), (Blocks{70, 71}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 4096u - 208u);
    // The reserved area below the table partition is not programmed.
    const Blocks list = ProgramList();
    EXPECT_EQ(list.front(), kE);
}

TEST_F(SkipPartitionTableTest, TablePagesCarryEachSocketsBlocksAndCounts) {
    Build(kTable, Device());
    ReportBadBlocks({{1, {71, 80, 81, 120}}, {2, {5}}});
    const Bytes image = ImagePage(kE, 0);
    const Bytes even = PageBytes(1, kE, 0);
    // Logical 64, 66, .., 110: 70 -> 72, 80 -> 84 (pairs 70/71 and 80/81 bad).
    EXPECT_EQ(EntryAt(even, 12), 64u);
    EXPECT_EQ(EntryAt(even, 12 + 4 * 3), 72u);
    EXPECT_EQ(EntryAt(even, 12 + 4 * 8), 84u);
    EXPECT_EQ(EntryAt(even, 104), 114u);
    // Data entries of G = 0: logical 112, 114, .., 126 (120/121 bad as well).
    EXPECT_EQ(EntryAt(even, 1208), 116u);
    EXPECT_EQ(EntryAt(even, 1208 + 4 * 7), 132u);
    EXPECT_EQ(EntryAt(even, 1804), 64u);
    EXPECT_EQ(EntryAt(even, 3284), 4096u - kE - 6);  // 71, 80/81 and 120: three pairs
    EXPECT_EQ(EntryAt(even, 3288), 6u);
    for (int s : {0, 2, 3, 6}) EXPECT_EQ(StoredParity(even, s), Parity(even, s)) << "sector " << s;
    // Sectors without entries keep the image's bytes and codes.
    for (int s : {1, 4, 5, 7}) {
        EXPECT_EQ(Bytes(even.begin() + 512 * s, even.begin() + 512 * s + 512),
                  Bytes(image.begin() + 512 * s, image.begin() + 512 * s + 512));
        EXPECT_EQ(StoredParity(even, s), StoredParity(image, s)) << "sector " << s;
    }
    // The odd page repeats the eight data entries at 16.
    const Bytes odd = PageBytes(1, kE, 1);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(EntryAt(odd, 16 + 4 * k), EntryAt(even, 1208 + 4 * k)) << k;
    EXPECT_EQ(StoredParity(odd, 0), Parity(odd, 0));
    // A socket whose bad block lies below the table partition counts no bad pair.
    const Bytes other = PageBytes(2, kE, 0);
    EXPECT_EQ(EntryAt(other, 3284), 4096u - kE);
    EXPECT_EQ(EntryAt(other, 3288), 0u);
}

TEST_F(SkipPartitionTableTest, TablesOnlyInTheFirstEightBlocksWithoutAFreeList) {
    Build(kTable, Device());
    ReportBadBlocks({});
    EXPECT_EQ(PageBytes(0, kE + 8, 0), ImagePage(kE + 8, 0));
    EXPECT_EQ(PageBytes(0, kE - 1, 0), ImagePage(kE - 1, 0));
    // With 64 pages per block G stays below 235: the free list offsets keep the image's bytes.
    const Bytes last = PageBytes(0, kE + 7, 62);
    const Bytes image = ImagePage(kE + 7, 62);
    EXPECT_EQ(Bytes(last.begin() + 2256, last.begin() + 2300), Bytes(image.begin() + 2256, image.begin() + 2300));
    EXPECT_EQ(EntryAt(last, 1208), kD + 16 * (3 * 32 + 31));
}

struct RefusedCase {
    const char* name;
    Geometry geometry;
    std::vector<std::pair<std::string, uint32_t>> settings;
    const char* message;
};

class SkipPartitionTableRefusedTest : public SkipPartitionTableTest,
                                      public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SkipPartitionTableRefusedTest, RefusedBeforeAnyBufferIsTouched) {
    for (const auto& [name, value] : GetParam().settings) Setting(name, value);
    const size_t live = Host().LiveAllocations();
    auto error = ErrorOf([&] { Build(kTable, GetParam().geometry); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, GetParam().message);
    EXPECT_EQ(Host().LiveAllocations(), live);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipPartitionTableRefusedTest,
    ::testing::Values(
        RefusedCase{"PageOf2112Bytes", Geometry::X8LargePage().Blocks(4096), {},
                    "Block table pages need a main area of at least 4096 bytes and 16 spare bytes per 512 bytes."},
        RefusedCase{"SpareTooSmall", Geometry().Bus(8).Page(4096, 64).Blocks(4096), {},
                    "Block table pages need a main area of at least 4096 bytes and 16 spare bytes per 512 bytes."},
        RefusedCase{"TablePartitionBeyondTheDevice", Device(), {{"SPWT:Table Partition Block Number", 4000}},
                    "SPWT partitions must be whole pairs of blocks and fit on the device."},
        RefusedCase{"OddTableStart", Device(), {{"SPWT:Table Partition Start Block", 65}},
                    "SPWT partitions must be whole pairs of blocks and fit on the device."},
        RefusedCase{"FreeListTooLong", Device(), {{"SPWT:Free Block Numer", 1000}, {"SPWT:Table Partition Block Number", 2000}},
                    "SPWT free blocks do not fit into the free list."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
