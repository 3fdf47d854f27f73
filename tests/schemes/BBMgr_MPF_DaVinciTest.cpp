// "MPF - Davinci" (284): boot partitions 0 and 1 keep their bad blocks in
// place and leave them unwritten, later partitions skip them; the boot
// signature of image block 1; the layout checks, program list, mark template
// and event-log tables; and whole jobs on the simulated programmer.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using test::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kDaVinci = 284;
using Part = test::QmpPart;
constexpr uint32_t UNUSED = 0xFFFFFFFF;

class DaVinciTest : public bbtest::SchemeFixture {
protected:
    void Partitions(const std::vector<Part>& parts) {
        for (const auto& [name, value] : test::QmpPartitions(parts)) Setting(name, value);
    }
    // Boot partitions 0-3 and 4-9, a skip partition 10-99 holding 80 blocks.
    void StandardLayout() { Partitions({{0, 3, 4}, {4, 9, 6}, {10, 99, 80}}); }
    // An image whose block 1 page 0 carries the signature at bytes 1 to 3.
    void SignedImage() {
        std::vector<uint8_t> image(size_t{100} * Geo().BlockBytes(), 0x5A);
        uint8_t* page = image.data() + Geo().BlockBytes();
        page[1] = 0xED;
        page[2] = 0xAC;
        page[3] = 0xA1;
        SetImage(std::move(image));
    }
    std::vector<uint16_t> Template() {
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        return std::vector<uint16_t>(codes, codes + 64);
    }
};

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* what;
    std::vector<Part> parts;
    const char* message;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class DaVinciLayoutTest : public DaVinciTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DaVinciLayoutTest, RefusesTheLayout) {
    Partitions(GetParam().parts);
    auto error = ErrorOf([&] { Build(kDaVinci); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaVinciLayoutTest,
    ::testing::Values(LayoutCase{"EndAtDeviceSize", {{0, 1024, 4}}, "Partition End Address exceeds device size."},
                      LayoutCase{"StartWithoutEnd", {{0, UNUSED, 4}}, "Partition End Address exceeds device size."},
                      LayoutCase{"EndBelowStart", {{0, 3, 4}, {9, 8, 1}}, "Partition Start address exceeds end address."},
                      LayoutCase{"EndWithoutStart", {{0, 3, 4}, {UNUSED, 8, 1}},
                                 "Partition Start address exceeds end address."},
                      LayoutCase{"LengthAboveSize", {{0, 3, 5}}, "Partition length exceeds partition size."},
                      LayoutCase{"StartAtPreviousEnd", {{0, 3, 4}, {3, 9, 6}}, "Partition overlap."},
                      LayoutCase{"DefinedAfterUndefined", {{0, 3, 4}, {UNUSED, UNUSED, UNUSED}, {10, 20, 5}},
                                 "Partition overlap."}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.what; });

TEST_F(DaVinciTest, MissingPartitionSettingIsNamed) {
    auto error = ErrorOf([&] { Build(kDaVinci); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 1 Start");
}

TEST_F(DaVinciTest, ProgramListHoldsEachPartitionsDataOnly) {
    Partitions({{0, 3, 2}, {4, 9, 6}, {10, 99, 80}});
    Build(kDaVinci);
    EXPECT_EQ(ProgramList(), Range(0, 1) + Range(4, 89));
    EXPECT_TRUE(EventLines("BBMgr_MPF_DaVinci was built on ").size() == 1);
    EXPECT_TRUE(test::AnyContains(EventLog(), "    Bbt-P?:50 dbg:1"));
}

// ---------------------------------------------------------------- template

struct TemplateCase {
    const char* what;
    Geometry geometry;
    uint32_t valid, offset, masks;
    std::vector<std::pair<int, uint16_t>> judged;  // every entry not named is SBM_SKIP
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.what; }

class DaVinciTemplateTest : public DaVinciTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(DaVinciTemplateTest, JudgesTheMarkPositions) {
    const TemplateCase& c = GetParam();
    StandardLayout();
    Setting("Special BB Mark Valid", c.valid);
    Setting("Bad Block Marker Offset", c.offset);
    Setting("Bad Block Mark Masks", c.masks);
    Build(kDaVinci, c.geometry);
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    std::vector<uint16_t> expected(64, SBM_SKIP);
    expected[63] = SBM_END;
    for (const auto& [position, code] : c.judged) expected[position] = code;
    EXPECT_EQ(Template(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaVinciTemplateTest,
    ::testing::Values(TemplateCase{"X8SmallPage", Geometry::X8SmallPage(), 0, 0, 0, {{5, SBM_AND_FF00}}},
                      TemplateCase{"X8LargePage", Geometry::X8LargePage(), 0, 0, 0, {{0, SBM_AND_FF00}}},
                      TemplateCase{"X8ChosenOffset", Geometry::X8LargePage(), 1, 2, 0,
                                   {{0, SBM_AND_FF00}, {2, SBM_AND_FF00}}},
                      TemplateCase{"X16", Geometry::BuildDevice(), 0, 0, 0, {{0, SBM_AND_0000}}},
                      TemplateCase{"X16SmallPage", Geometry().Page(256, 8), 0, 0, 0,
                                   {{0, SBM_AND_0000}, {5, SBM_AND_0000}}},
                      TemplateCase{"X16Masks2", Geometry::BuildDevice(), 1, 3, 2,
                                   {{0, SBM_AND_00FF}, {3, SBM_AND_00FF}}}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return info.param.what; });

TEST_F(DaVinciTest, MarkOffsetBeyondTheTemplateIsRefused) {
    StandardLayout();
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 63);
    auto error = ErrorOf([&] { Build(kDaVinci, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
}

// ---------------------------------------------------------------- mapping

TEST_F(DaVinciTest, BootAreaKeepsBadBlocksInPlaceAndLeavesThemUnwritten) {
    StandardLayout();
    SignedImage();
    Build(kDaVinci);
    EXPECT_FALSE(ReportBadBlocks({{1, {2, 7}}}));
    EXPECT_EQ(Translation(1, 1, 8), (Blocks{1, 2, 3, 4, 5, 6, 7, 8}));
    for (uint32_t block : {2u, 7u}) {
        const bbtest::PageData page = Page(block, 0);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_DUT);
        EXPECT_EQ(page.For(1), nullptr);
        EXPECT_NE(page.For(0), nullptr);
    }
    EXPECT_EQ(Page(3, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    // Debug level 1 names each left-out block on page 0 only; the kept-in-place blocks are not listed.
    EXPECT_EQ(EventLines("Device bad block"),
              (Lines{"Device bad block igored DUT 3 block#: 2", "Device bad block igored DUT 3 block#: 7"}));
    EXPECT_TRUE(EventLines("SKT:").empty());
    EXPECT_TRUE(EventLines("BB found").empty());
}

TEST_F(DaVinciTest, DebugLevelTwoLogsTheBootAreasBadBlocks) {
    StandardLayout();
    Setting("Debug Messages in Eventlog", 2);
    Build(kDaVinci);
    ReportBadBlocks({{1, {2, 7}}});
    EXPECT_EQ(EventLines("BB found"), (Lines{"BB found & ignored for Skt: 3 P: 0 i:0 LogB:    2 Map2:    2 EndP:    3",
                                             "BB found & ignored for Skt: 3 P: 1 i:1 LogB:    7 Map2:    7 EndP:    9"}));
    EXPECT_EQ(EventLines("SKT:"), (Lines{"SKT:3, Blocks mapped 2 --> Not used", "SKT:3, Blocks mapped 7 --> Not used"}));
}

TEST_F(DaVinciTest, LaterPartitionsSkipBadBlocksAndWriteThemElsewhere) {
    StandardLayout();
    SignedImage();
    Build(kDaVinci);
    EXPECT_FALSE(ReportBadBlocks({{2, {12, 13}}}));
    EXPECT_EQ(Translation(2, 10, 5), (Blocks{10, 11, 14, 15, 16}));
    EXPECT_EQ(Translation(3, 10, 5), (Blocks{10, 11, 12, 13, 14}));
    // Below "Kernel Block #" as well: logical 12 goes to block 14, which is good.
    EXPECT_EQ(Page(12, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(EventLines("SKT:"), (Lines{"SKT:2, Blocks mapped 12 --> 14", "SKT:2, Blocks mapped 13 --> 15"}));
    // Blocks outside every partition stay in place.
    EXPECT_EQ(Translate(500), (Blocks{500, 500, 500, 500}));
}

TEST_F(DaVinciTest, PartitionTablePerActiveSocket) {
    StandardLayout();
    ActiveDuts(0b0101);
    Build(kDaVinci);
    ReportBadBlocks({{2, {12}}, {0, {5}}});
    const Lines header = EventLines("Skt P");
    EXPECT_EQ(header.size(), 2u);
    Lines table;
    for (const std::string& line : EventLog())
        if (line.size() == 25 && line[0] == ' ') table.push_back(line);
    EXPECT_EQ(table, (Lines{"  2 0    0    3    4    0", "  2 1    4    9    6    0", "  2 2   10   99   80    1",
                            "  4 0    0    3    4    0", "  4 1    4    9    6    1", "  4 2   10   99   80    0"}));
}

TEST_F(DaVinciTest, ReserveFailuresFailOneSocketEach) {
    StandardLayout();
    Build(kDaVinci);
    // DUT 0: every block of partition 1 bad; DUT 3: 11 bad blocks in partition 2 (10 spare).
    EXPECT_FALSE(ReportBadBlocks({{0, Range(4, 9)}, {3, Range(20, 30)}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough good blocks in partition 1 on DUT4 \n",
                                               "Not enough blocks in partition 2 on DUT1 \n"}));
    ASSERT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 0);
    EXPECT_EQ(SocketFailures()[1].mask, 1u << 3);
}

TEST_F(DaVinciTest, BlockBeyondTheDeviceIsRefused) {
    StandardLayout();
    Build(kDaVinci);
    ReportBadBlocks({});
    auto error = ErrorOf([&] { Translate(1024); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "Wrong Block # Passed In");
}

// ---------------------------------------------------------------- boot signature

TEST_F(DaVinciTest, SignedImagePasses) {
    StandardLayout();
    SignedImage();
    Build(kDaVinci);
    ReportBadBlocks({});
    EXPECT_EQ(PageBytes(0, 1, 0), ImagePage(1, 0));
}

struct SignatureCase {
    const char* what;
    std::vector<uint8_t> bytes;  // bytes 1 to 4 of block 1 page 0
    const char* line;
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.what; }

class DaVinciSignatureTest : public DaVinciTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(DaVinciSignatureTest, MissingSignatureIsRefused) {
    const SignatureCase& c = GetParam();
    StandardLayout();
    SignedImage();
    std::copy(c.bytes.begin(), c.bytes.end(), Image().begin() + Geo().BlockBytes() + 1);
    Build(kDaVinci);
    ReportBadBlocks({});
    auto error = ErrorOf([&] { Page(1, 0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "Signature missing in image.");
    EXPECT_EQ(EventLines("Image does not"), (Lines{c.line}));
    // Other pages of the block are not checked.
    EXPECT_FALSE(ErrorOf([&] { Page(1, 1); }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaVinciSignatureTest,
    ::testing::Values(SignatureCase{"Zeros", {0x00, 0x00, 0x00, 0x00}, "Image does not have proper Signature-  0  0  0  0!"},
                      SignatureCase{"PartlyRight", {0xED, 0xAC, 0xA0, 0x12},
                                    "Image does not have proper Signature- ED AC A0 12!"},
                      SignatureCase{"ErasedBytes", {0xFF, 0xFF, 0xFF, 0xFF},
                                    "Image does not have proper Signature- FF FF FF FF!"}),
    [](const ::testing::TestParamInfo<SignatureCase>& info) { return info.param.what; });

TEST_F(DaVinciTest, ErasedPageOfTheBlankCheckPasses) {
    StandardLayout();
    SetImage(std::vector<uint8_t>(size_t{4} * Geo().BlockBytes(), 0xFF));
    Build(kDaVinci);
    ReportBadBlocks({});
    EXPECT_FALSE(ErrorOf([&] { Page(1, 0); }));
}

TEST_F(DaVinciTest, KernelBlockAtOrBelowOneTurnsTheCheckOff) {
    StandardLayout();
    Setting("Kernel Block #", 1);
    Build(kDaVinci);
    ReportBadBlocks({});
    EXPECT_FALSE(ErrorOf([&] { Page(1, 0); }));
}

TEST_F(DaVinciTest, DestructorReturnsEverything) {
    StandardLayout();
    Build(kDaVinci);
    ReportBadBlocks({{1, {5}}});
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(),
              (Lines{"BBMgr_MPF_DaVinci: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

// ---------------------------------------------------------------- jobs

class DaVinciJobTest : public test::SchemeJobTest {
protected:
    // Boot partitions 0-1 and 2-5, a skip partition 6-19 holding 10 blocks:
    // the data are logical blocks 0 to 15.
    static test::Settings Layout() { return test::QmpPartitions({{0, 1, 2}, {2, 5, 4}, {6, 19, 10}}); }
    static constexpr uint32_t DATA_BLOCKS = 16;

    static Bytes SignedImage() {
        Bytes image = RandomImage(DATA_BLOCKS);
        image[Offset(1, 0) + 1] = 0xED;
        image[Offset(1, 0) + 2] = 0xAC;
        image[Offset(1, 0) + 3] = 0xA1;
        return image;
    }
    void Start(const test::Settings& settings, Bytes image) {
        Begin(kDaVinci, Layout() + settings);
        SetImage(std::move(image));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK);
    }
    // DUT `dut`'s block `phys` holds image block `logical`.
    void ExpectBlock(int dut, uint32_t phys, uint32_t logical) {
        for (uint32_t page = 0; page < PAGES; ++page)
            ASSERT_EQ(Flash(dut, phys, page), ImagePage(logical, page))
                << "DUT " << dut << " block " << phys << " page " << page << " should hold image block " << logical;
    }
    // Pages first_page and up of the block are erased.
    void ExpectErased(int dut, uint32_t phys, uint32_t first_page = 0) {
        for (uint32_t page = first_page; page < PAGES; ++page)
            ASSERT_TRUE(Erased(dut, phys, page)) << "DUT " << dut << " block " << phys << " page " << page;
    }
};

TEST_F(DaVinciJobTest, ProgramsBootAreaInPlaceAndSkipsLater) {
    BadBlocks(0, {3});  // boot partition 1: left unwritten
    BadBlocks(1, {7});  // skip partition: the data move up
    BadBlocks(2, {1});  // the boot loader's own block
    Start({}, SignedImage());
    ASSERT_EQ(EraseProgramVerify({{0, DATA_BLOCKS}}), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < 4; ++dut) {
        for (uint32_t b = 0; b < DATA_BLOCKS; ++b) {
            const bool bad = (dut == 0 && b == 3) || (dut == 1 && b == 7) || (dut == 2 && b == 1);
            if (!bad) ExpectBlock(dut, dut == 1 && b > 7 ? b + 1 : b, b);
        }
    }
    // The left-out blocks keep their factory state: marks on pages 0 and 1, nothing else.
    ExpectErased(0, 3, 2);
    ExpectErased(2, 1, 2);
    ExpectErased(1, 17);
    ExpectErased(3, 16);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "SKT:3, Blocks mapped 7 --> 8"));
    EXPECT_TRUE(test::Contains(Host().EventLog(), "  3 2    6   19   10    1"));
}

TEST_F(DaVinciJobTest, BlankCheckLeavesOutTheBlocksASocketDoesNotWrite) {
    BadBlocks(0, {3});
    BadBlocks(2, {1});
    Start({}, SignedImage());
    int result = -1;
    auto error = test::HostErrorOf([&] {
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        result = Alg().BlankCheck();
    });
    ASSERT_FALSE(error) << error->what();
    EXPECT_EQ(result, ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_F(DaVinciJobTest, UnsignedImageStopsTheProgramBeforeBlockOne) {
    Bytes image = SignedImage();
    image[Offset(1, 0) + 2] = 0x00;
    Start({}, image);
    EXPECT_NE(EraseProgramVerify({{0, DATA_BLOCKS}}), ALG_OK);
    ASSERT_TRUE(LastError());
    EXPECT_EQ(LastError()->code, ERR_ALG_USAGE);
    EXPECT_EQ(LastError()->message, "Signature missing in image.");
    char line[64];
    std::snprintf(line, sizeof line, "Image does not have proper Signature- ED  0 A1 %2X!", image[Offset(1, 0) + 4]);
    EXPECT_TRUE(test::Contains(Host().EventLog(), line));
    for (int dut = 0; dut < 4; ++dut) ExpectErased(dut, 1);
}

TEST_F(DaVinciJobTest, TableDetectionFallsBackToTheFactoryMarks) {
    BadBlocks(1, {7});
    Start({{"bad block detection", 2}}, SignedImage());
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(ListedBad(1), (Blocks{7}));
    uint32_t phys[4];
    Scheme().BlockNumTranslate(7, phys);
    EXPECT_EQ(phys[1], 8u);
}

}  // namespace
