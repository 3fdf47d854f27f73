// "Skip_KW_BBT_MPF" (244): bad blocks skipped inside the QMP partitions, the
// two table copies on each socket's two highest good blocks (header, map and
// spare codes compared field by field), the program list, the work-space
// need, the geometries it refuses, and a socket whose data would reach its
// tables.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ecc/Parity16Ecc.h"
#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using Part = test::QmpPart;

constexpr uint32_t kKwBbtMpf = 244;
constexpr uint32_t kMain = 2048;

Bytes Slice(const Bytes& page, size_t from, size_t n) { return Bytes(page.begin() + from, page.begin() + from + n); }

class KwBbtMpfTest : public bbtest::SchemeFixture {
protected:
    void Partitions(const std::vector<Part>& parts, bool attributes = true) {
        for (const auto& [name, value] : test::QmpPartitions(parts, attributes)) Setting(name, value);
    }
    // Two partitions of the x8 large-page device: 0-99 holding 90 blocks, 100-999 holding 800.
    void Build(const std::vector<Part>& parts = {{0, 99, 90}, {100, 999, 800}}) {
        Partitions(parts);
        SchemeFixture::Build(kKwBbtMpf, Geometry::X8LargePage());
    }

    // Spare bytes 0 to 15: the parity code of each 256-byte group, low byte first; the rest 0xFF.
    static void ExpectSpareCodes(const Bytes& page) {
        uint16_t codes[8];
        NAND_m_Ecc1Calculate(page.data(), codes, kMain);
        for (int m = 0; m < 8; ++m) {
            EXPECT_EQ(page[kMain + 2 * m], codes[m] & 0xFF) << m;
            EXPECT_EQ(page[kMain + 2 * m + 1], codes[m] >> 8) << m;
        }
        EXPECT_EQ(Slice(page, kMain + 16, 48), Bytes(48, 0xFF));
    }
    static void ExpectHeader(const Bytes& page, uint8_t copy, uint8_t count) {
        EXPECT_EQ(Slice(page, 0, 4), (Bytes{0x42, 0x42, 0x54, 0x00}));     // 'B', 'B', 'T', 0
        EXPECT_EQ(Slice(page, 4, 4), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(Slice(page, 8, 4), (Bytes{copy, 0, 0, 0}));                // copy number, LE
        EXPECT_EQ(Slice(page, 12, 4), (Bytes{0x00, 0x02, 0x00, 0x00}));      // 0x200, LE
        EXPECT_EQ(Slice(page, 16, 4), (Bytes{count, 0, 0, 0}));              // listed bad blocks, LE
        EXPECT_EQ(Slice(page, 20, 11), Bytes(11, 0x00));
        EXPECT_EQ(Slice(page, 31, kMain - 31), Bytes(kMain - 31, 0xFF));
        ExpectSpareCodes(page);
    }
};

TEST_F(KwBbtMpfTest, SkipsInsidePartitionsAndPutsTheTablesOnTheTopGoodBlocks) {
    Build();
    EXPECT_EQ(Scheme()->GetBadBlockMarkOffset(), 48u);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    EXPECT_FALSE(ReportBadBlocks({{1, {5, 1023}}, {2, {99, 100, 1022}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u);
    EXPECT_EQ(Translation(1, 4, 3), (Blocks{4, 6, 7}));
    EXPECT_EQ(Translation(2, 98, 4), (Blocks{98, 99, 101, 102}));  // logical 99 holds no data
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1022, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (Blocks{1022, 1021, 1021, 1022}));
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(KwBbtMpfTest, HeaderAndMapPagesOfEachSocket) {
    Build();
    ReportBadBlocks({{1, {5, 1023}}});
    for (uint8_t copy = 0; copy < 2; ++copy) {
        const uint32_t block = 1023 - copy;
        ExpectHeader(PageBytes(0, block, 0), copy, 0);
        ExpectHeader(PageBytes(1, block, 0), copy, 2);
        // No bad block: the map is all ones (good).
        const Bytes clean = PageBytes(0, block, 1);
        EXPECT_EQ(Slice(clean, 0, kMain), Bytes(kMain, 0xFF));
        ExpectSpareCodes(clean);
        // Block 5: bits 2 and 3 of byte 1; block 1023: bits 6 and 7 of byte 255.
        Bytes map = PageBytes(1, block, 1);
        ExpectSpareCodes(map);
        EXPECT_EQ(map[1], 0xF3);
        EXPECT_EQ(map[255], 0x3F);
        map[1] = map[255] = 0xFF;
        EXPECT_EQ(Slice(map, 0, kMain), Bytes(kMain, 0xFF));
        // Pages 2 and up of the table blocks come from the image.
        EXPECT_EQ(Page(block, 2).mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(PageBytes(1, block, 2), ImagePage(block, 2));
    }
    EXPECT_EQ(PageBytes(1, 1021, 0), ImagePage(1021, 0));
}

TEST_F(KwBbtMpfTest, TablesAreRebuiltAtEachPowerUp) {
    Build();
    ReportBadBlocks({{1, {5, 1023}}});
    ReportBadBlocks({{0, {7}}});
    ExpectHeader(PageBytes(1, 1023, 0), 0, 0);
    ExpectHeader(PageBytes(0, 1023, 0), 0, 1);
    EXPECT_EQ(PageBytes(0, 1022, 1)[1], 0x3F);
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1023, 1023, 1023}));
}

TEST_F(KwBbtMpfTest, ProgramListHoldsTheDataAndTheTableBlocks) {
    Build();
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 899) + Blocks({1022, 1023}));
}

TEST_F(KwBbtMpfTest, ShortPartitionFailsItsSocketAlone) {
    Build();
    EXPECT_FALSE(ReportBadBlocks({{1, Range(10, 20)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 0 on DUT3 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 1);
}

TEST_F(KwBbtMpfTest, DataThatWouldReachTheTablesFailTheSocket) {
    // Data in blocks 0 to 1017; five bad blocks push the last ones onto 1022.
    Build({{0, 1023, 1018}});
    EXPECT_FALSE(ReportBadBlocks({{3, Range(1000, 1004)}, {2, Range(1000, 1003)}}));
    EXPECT_EQ(EventLines("Image reaches"), (Lines{"Image reaches the bad block table blocks on Skt1"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    // Four bad blocks leave the data just below the tables.
    EXPECT_EQ(Translate(1017)[2], 1021u);
    EXPECT_EQ(Translate(1022)[2], 1022u);
}

struct RefusalCase {
    const char* what;
    std::vector<Part> parts;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class KwBbtMpfRefusalTest : public KwBbtMpfTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KwBbtMpfRefusalTest, RefusesTheLayout) {
    Partitions(GetParam().parts);
    auto error = ErrorOf([&] { SchemeFixture::Build(kKwBbtMpf, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, GetParam().message);
    EXPECT_TRUE(ProgramList().size() == 1024u);  // refused before the list is touched
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KwBbtMpfRefusalTest,
    ::testing::Values(RefusalCase{"EndAtDeviceSize", {{0, 1024, 4}}, "Partition End Address exceeds device size."},
                      RefusalCase{"LengthBeyondDevice", {{1000, 1023, 30}}, "Partition Length is invalid value."},
                      RefusalCase{"Overlap", {{0, 99, 90}, {99, 200, 10}}, "Partition overlap."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.what; });

TEST_F(KwBbtMpfTest, AttributesAreRequired) {
    Partitions({{0, 99, 90}}, false);
    auto error = ErrorOf([&] { SchemeFixture::Build(kKwBbtMpf, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 1 Attribute");
}

TEST_F(KwBbtMpfTest, WorkSpaceMustHoldSixteenPagesOfTheDevice) {
    Host().SetWorkSpaceSize(16 * 2112);
    Build();
    Destroy();
    for (const auto& [size, geometry] : {std::pair{16u * 2112 - 1, Geometry::X8LargePage()},
                                         // a work space sized for 2112-byte pages on a 2176-byte page
                                         std::pair{16u * 2112, Geometry::X8LargePage().Page(2048, 128)}}) {
        Host().SetWorkSpaceSize(size);
        Partitions({{0, 99, 90}});
        auto error = ErrorOf([&] { SchemeFixture::Build(kKwBbtMpf, geometry); });
        ASSERT_TRUE(error) << size;
        EXPECT_EQ(error->code, ERR_WORKSPACE);
        EXPECT_EQ(error->message, "Work Space not large enough, check Database !!!");
        Destroy();
    }
}

TEST_F(KwBbtMpfTest, RefusesGeometriesOtherThan8BitLargePages) {
    for (const Geometry& g : {Geometry::BuildDevice(), Geometry().Page(2048, 64), Geometry::X8SmallPage(),
                              Geometry::X8LargePage().Blocks(8193), Geometry::X8LargePage().Page(2048, 8),
                              Geometry::X8LargePage().Blocks(22)}) {
        auto error = ErrorOf([&] { Construct(kKwBbtMpf, g); });
        ASSERT_TRUE(error) << g.bus_width << " " << g.main_words << "+" << g.spare_words << " " << g.blocks;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Not supported NAND GEOMETRY ");
    }
}

TEST_F(KwBbtMpfTest, DestructorReturnsTheMaps) {
    Build();
    ReportBadBlocks({{1, {5}}});
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(),
              (Lines{"BBMgr_KW_BBT_MPF: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
