// The partitioned controller table schemes on 8-bit pages (the geometry
// whose table sector the controller's fixed parities describe), their table
// placement rules, the layout checks and the geometries their tables cannot
// take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ecc/ControllerHamming.h"
#include "ecc/NfcReedSolomon.h"
#include "ecc/RowParityHamming24.h"
#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kImx35 = 220, kMecc = 234, kImx25 = 252, kImx27 = 270, kImxEcc = 173;

class NfcBbtTest : public bbtest::SchemeFixture {
protected:
    struct Part {
        uint32_t start, end, length;
    };
    void Partitions(const std::vector<Part>& parts) {
        for (uint32_t n = 0; n < 16; ++n) {
            const Part p = n < parts.size() ? parts[n] : Part{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
            const std::string prefix = "QMP Partition " + std::to_string(n + 1);
            Setting(prefix + " Start", p.start);
            Setting(prefix + " End", p.end);
            Setting(prefix + " Length", p.length);
        }
    }
};

// Sector 0 of a table with no bad block is 512 bytes 0xFF and the record: the
// fixed parity behind the record is its code, and the generated page carries it.
TEST_F(NfcBbtTest, Imx35TableSectorOfAnEmptyTableCarriesTheFixedParity) {
    Partitions({{0, 99, 90}, {1016, 1023, 2}});
    Build(kImx35, Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{0, {1022}}}));
    const uint8_t main_parity[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
    const uint8_t mirror_parity[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
    // DUT 1: no bad block; its tables are on 1023 and 1022.
    const Bytes main = PageBytes(1, 1023, 0), mirror = PageBytes(1, 1022, 0);
    EXPECT_EQ(Slice(main, 512, 7), (Bytes{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(main, 519, 9), Bytes(main_parity, main_parity + 9));
    EXPECT_EQ(Slice(mirror, 512, 7), (Bytes{'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(mirror, 519, 9), Bytes(mirror_parity, mirror_parity + 9));
    EXPECT_EQ(Slice(main, 0, 512), Bytes(512, 0xFF));

    // DUT 0 (1022 bad): main table on 1023, mirror on 1021; byte 255 = 0xCF and fresh parity.
    EXPECT_EQ(Translate(1023)[0], 1023u);
    EXPECT_EQ(Translate(1022)[0], 1021u);
    const Bytes moved = PageBytes(0, 1023, 0);
    EXPECT_EQ(moved[255], 0xCF);
    Bytes sector(moved.begin(), moved.begin() + 528);
    sector[519] = 0xFF;
    uint8_t parity[9];
    ComputeNFC_ECC_IMX35(sector.data(), parity, 0);
    EXPECT_EQ(Slice(moved, 519, 9), Bytes(parity, parity + 9));
    // Every other sector: erased data with its parity.
    for (int s = 1; s < 4; ++s) {
        Bytes erased(528, 0xFF);
        ComputeNFC_ECC_IMX35(erased.data(), parity, 0);
        EXPECT_EQ(Slice(moved, 528 * s + 519, 9), Bytes(parity, parity + 9)) << s;
    }
}

TEST_F(NfcBbtTest, MeccSelfCheckPassesAndStoresTheHammingCodeOfTwoSectors) {
    Partitions({{0, 99, 90}, {1016, 1023, 2}});
    Build(kMecc, Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{2, {6}}}));
    const Bytes page = PageBytes(2, 1023, 0);
    EXPECT_EQ(page[1], 0xCF);
    uint8_t code[4];
    for (int s = 0; s < 2; ++s) {
        ComputeECC_V1(page.data(), code, 528 * s);
        EXPECT_EQ(Slice(page, 528 * s + 519, 4), Bytes(code, code + 4)) << s;
    }
    // Behind sector 0's code: the last five fixed bytes; sector 1's: erased.
    EXPECT_EQ(Slice(page, 523, 5), (Bytes{0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Slice(page, 528 + 523, 5), Bytes(5, 0xFF));
    // An erased sector's code (the self-check's known answer) is all ones.
    const Bytes erased(512, 0xFF);
    ComputeECC_V1(erased.data(), code, 0);
    EXPECT_EQ(Bytes(code, code + 4), Bytes(4, 0xFF));
}

TEST_F(NfcBbtTest, Imx25MapOfLargeDevicesRunsIntoSectorOne) {
    Partitions({{0, 99, 90}, {4000, 4095, 4}});
    Build(kImx25, Geometry::X8LargePage().Blocks(4096));
    ASSERT_FALSE(ReportBadBlocks({{0, {2048}}}));
    const Bytes page = PageBytes(0, 4095, 0);
    EXPECT_EQ(page[528], 0xFC);
    uint8_t parity[9];
    ComputeNFC_ECC_IMX25(page.data(), parity, 528);
    EXPECT_EQ(Slice(page, 1047, 9), Bytes(parity, parity + 9));
    // Pages 1 and up of the table blocks are erased pages.
    EXPECT_EQ(PageBytes(0, 4095, 1), Bytes(2112, 0xFF));
}

TEST_F(NfcBbtTest, ImxEccTableKeepsTheImageBehindItsCodes) {
    Partitions({{0, 99, 90}, {1023, 1023, 1}});
    Build(kImxEcc, Geometry::X8LargePage());
    Bytes image(size_t{1024} * Geo().BlockBytes(), 0x5A);
    const uint8_t head[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::memcpy(&image[size_t{1023} * Geo().BlockBytes()], head, 6);
    SetImage(image);
    ASSERT_FALSE(ReportBadBlocks({{1, {9}}}));
    const Bytes page = PageBytes(1, 1023, 0);
    Bytes map(512, 0xFF);
    map[2] = 0xF3;
    EXPECT_EQ(Slice(page, 0, 512), map);
    EXPECT_EQ(Slice(page, 512, 6), (Bytes{'B', 'b', 't', '0', 0x01, 0xFF}));
    const uint32_t sector = make_ecc_512byte(page.data()), record = make_ecc_3byte(&page[512]);
    EXPECT_EQ(Slice(page, 518, 5), (Bytes{static_cast<uint8_t>(sector), static_cast<uint8_t>(sector >> 8),
                                          static_cast<uint8_t>(sector >> 16), static_cast<uint8_t>(record),
                                          static_cast<uint8_t>(record >> 8)}));
    EXPECT_EQ(Slice(page, 523, 2112 - 523), Bytes(2112 - 523, 0x5A));

    // Without the template the image cannot carry the table.
    image[size_t{1023} * Geo().BlockBytes()] = 'X';
    SetImage(image);
    auto error = ErrorOf([&] { PageBytes(1, 1023, 0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "Bbt0 Signature not found in image.bin");
}

TEST_F(NfcBbtTest, TableBlockPlacement) {
    // The last partition's top good block carries the table, a one-block
    // partition included; a partition without a good block fails the socket.
    Partitions({{0, 99, 90}, {1000, 1023, 1}});
    Build(kImxEcc, Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{0, {1022, 1023}}}));
    EXPECT_EQ(Translate(1023), (Blocks{1021, 1023, 1023, 1023}));
    EXPECT_EQ(EventLines("Mapped socket"), (std::vector<std::string>{"Mapped socket: 4  BB/PP-table blocks to: 1021 "}));

    Partitions({{0, 99, 90}, {1023, 1023, 1}});
    Build(kImxEcc, Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{2, {5}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1023, 1023, 1023}));
    ASSERT_FALSE(ReportBadBlocks({{3, {1023}}}));
    // The partition's reserve and the table block both fail the socket.
    ASSERT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(SocketFailures()[1].mask, 1u << 3);
    EXPECT_EQ(SocketFailures()[1].address, 1u);
    EXPECT_EQ(SocketFailures()[1].data, 0x4444);
    EXPECT_EQ(EventLines("Too many"), (std::vector<std::string>{"Too many bad (1) blocks in partition 1 on DUT1"}));

    // IMX27: the first two good blocks of the last four; three bad fail the socket.
    Partitions({{0, 99, 90}});
    Build(kImx27, Geometry::X8LargePage());
    const size_t before = SocketFailures().size();
    ASSERT_FALSE(ReportBadBlocks({{0, {1023, 1021}}, {1, {1023, 1022, 1021}}}));
    EXPECT_EQ(Translate(1023)[0], 1022u);
    EXPECT_EQ(Translate(1022)[0], 1020u);
    ASSERT_EQ(SocketFailures().size(), before + 1);
    EXPECT_EQ(SocketFailures().back().mask, 1u << 1);
    EXPECT_EQ(SocketFailures().back().address, 3u);
    EXPECT_EQ(SocketFailures().back().data, 0x5555);
}

TEST_F(NfcBbtTest, LayoutChecksOfEachMember) {
    struct Case {
        const char* name;
        uint32_t id;
        std::vector<Part> parts;
        const char* message;
    };
    const Case cases[] = {
        {"end beyond device", kImx35, {{0, 1025, 10}}, "Partition End Address exceeds device size."},
        {"end below start", kImxEcc, {{50, 40, 1}}, "Partition Start address exceeds end address."},
        {"length above size", kImx35, {{0, 9, 11}}, "Partition length exceeds partition size."},
        {"length above size, short text", kImx25, {{0, 9, 11}}, "Partition length exceeds part size."},
        {"overlap", kMecc, {{0, 9, 8}, {9, 20, 8}}, "Partition overlap."},
        {"no room for the tables", kImx27, {{0, 1020, 8}}, "There are no enough blocks for BBTs."},
    };
    for (const Case& c : cases) {
        Partitions(c.parts);
        auto error = ErrorOf([&] { Build(c.id, Geometry::X8LargePage()); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
    }
    // The IMX27 room rule lets a layout ending at the fifth-last block pass.
    Partitions({{0, 1019, 8}});
    EXPECT_FALSE(ErrorOf([&] { Build(kImx27, Geometry::X8LargePage()); }));
}

TEST_F(NfcBbtTest, TablesThatDoNotFitTheirPageAreRefused) {
    struct Case {
        uint32_t id;
        Geometry geometry;
    };
    const Case cases[] = {
        {kImxEcc, Geometry::X16LargePage().Blocks(2048)},  // map-first: 256 map bytes hold 1024 blocks
        {kImx25, Geometry::X8LargePage().Blocks(8192)},    // two sectors hold 4096 blocks
        {kMecc, Geometry::X8LargePage().Blocks(8192)},
        {kImx35, Geometry::X8SmallPage()},                 // four table sectors on a 528-byte page
    };
    for (const Case& c : cases) {
        Partitions({{0, 9, 8}});
        auto error = ErrorOf([&] { Build(c.id, c.geometry); });
        ASSERT_TRUE(error) << c.id;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE) << c.id;
        EXPECT_NE(error->message.find("does not fit"), std::string::npos) << error->message;
    }
}

TEST_F(NfcBbtTest, MarkerOffsetOutsideTheTemplateIsRefused) {
    Partitions({{0, 9, 8}, {1016, 1023, 4}});
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 64);
    auto error = ErrorOf([&] { Build(kImx35, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("Bad Block Marker Offset"), std::string::npos);
    Setting("Bad Block Marker Offset", 300);
    error = ErrorOf([&] { Build(kImx25, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("Bad Block Marker Offset"), std::string::npos);
}

}  // namespace
