// "Skip_KW_BBT_MPF" (244): bad blocks skipped inside the QMP partitions, the
// two table copies on each socket's two highest good blocks (header, map and
// spare codes compared field by field), the program list, the work-space
// need, the geometries it refuses, and a socket whose data would reach its
// tables.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ecc/Parity16Ecc.h"
#include "sim/host/DeviceModels.h"
#include "stdnand/devices/DeviceFiles.h"
#include "stdnand/StdNand.h"
#include "support/BlockRanges.h"
#include "support/HostErrors.h"
#include "support/ProgrammerFixture.h"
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

// Spare bytes 0 to 15: the parity code of each 256-byte group, low byte first; the rest 0xFF.
void ExpectSpareCodes(const Bytes& page) {
    uint16_t codes[8];
    NAND_m_Ecc1Calculate(page.data(), codes, kMain);
    for (int m = 0; m < 8; ++m) {
        EXPECT_EQ(page[kMain + 2 * m], codes[m] & 0xFF) << m;
        EXPECT_EQ(page[kMain + 2 * m + 1], codes[m] >> 8) << m;
    }
    EXPECT_EQ(Slice(page, kMain + 16, 48), Bytes(48, 0xFF));
}

// Header of copy `copy` with `count` listed bad blocks, codes included.
void ExpectHeader(const Bytes& page, uint8_t copy, uint8_t count) {
    EXPECT_EQ(Slice(page, 0, 4), (Bytes{0x42, 0x42, 0x54, 0x00}));     // 'B', 'B', 'T', 0
    EXPECT_EQ(Slice(page, 4, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Slice(page, 8, 4), (Bytes{copy, 0, 0, 0}));                // copy number, LE
    EXPECT_EQ(Slice(page, 12, 4), (Bytes{0x00, 0x02, 0x00, 0x00}));      // 0x200, LE
    EXPECT_EQ(Slice(page, 16, 4), (Bytes{count, 0, 0, 0}));              // listed bad blocks, LE
    EXPECT_EQ(Slice(page, 20, 11), Bytes(11, 0x00));
    EXPECT_EQ(Slice(page, 31, kMain - 31), Bytes(kMain - 31, 0xFF));
    ExpectSpareCodes(page);
}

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
                      RefusalCase{"Overlap", {{0, 99, 90}, {99, 200, 10}},
                                  "Partition overlap: QMP Partition 1 (blocks 0-99) and QMP Partition 2 (blocks 99-200) share blocks."}),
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

// ---------------------------------------------------------------- jobs on an 8-bit large-page device

// The device file X8_2048_64.
namespace x8job {

constexpr uint32_t kBlocks = 1024;
constexpr uint32_t kPages = 64;
constexpr uint32_t kPageBytes = 2048 + 64;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;
constexpr uint32_t kMarkByte = 48;  // the scheme's marker offset in the spare area

}  // namespace x8job

class KwBbtMpfJobTest : public test::LinkedTest {
protected:
    KwBbtMpfJobTest() {
        config.fpga_version = sim::fpga::FPGA_STANDARD;
        for (auto& dut : config.nand.duts) dut.faults.bad_mark_word = x8job::kMarkByte;
        sim::UseDeviceFile(config.nand, *FindDeviceFile("X8_2048_64"));
    }
    AlgoCreator Creator() override { return &X8_2048_64::AlgoCreate; }
    StdNand& Alg() { return *dynamic_cast<StdNand*>(test::LinkedTest::Alg()); }
    void BadBlocks(int dut, Blocks blocks) { config.nand.duts[dut].faults.bad_blocks = std::move(blocks); }

    // A fresh programmer: partitions 0-9 holding 8 blocks and 10-29 holding
    // 16, an image over the whole device whose mark bytes read 0xFF (only
    // the data and table blocks are handed over), Initialize and PowerUp.
    void Start() {
        TearDown();
        SetUp();
        Host().SetSetting("Bad block handling type", kKwBbtMpf);
        for (const auto& [name, value] : test::QmpPartitions({{0, 9, 8}, {10, 29, 16}}, true))
            Host().SetSetting(name, value);
        m_image.assign(size_t{x8job::kBlocks} * x8job::kBlockBytes, 0xFF);
        std::mt19937_64 rng(5);
        for (uint32_t b : Programmed())
            for (size_t k = 0; k < x8job::kBlockBytes; ++k) m_image[b * size_t{x8job::kBlockBytes} + k] = static_cast<uint8_t>(rng());
        for (uint32_t b = 0; b < x8job::kBlocks; ++b)
            for (uint32_t page : {0u, 1u}) m_image[Offset(b, page) + kMain + x8job::kMarkByte] = 0xFF;
        Host().SetImage(m_image);
        auto error = test::HostErrorOf([&] {
            Alg().Initialize();
            ASSERT_EQ(Alg().PowerUp(), ALG_OK);
        });
        ASSERT_FALSE(error) << error->what();
    }
    static Blocks Programmed() { return Range(0, 7) + Range(10, 25) + Blocks({1022, 1023}); }
    static size_t Offset(uint32_t block, uint32_t page) {
        return size_t{block} * x8job::kBlockBytes + size_t{page} * x8job::kPageBytes;
    }

    // Program or verify the programmed blocks, one window per block.
    int Pass(bool program) {
        Host().SetCurrentOp(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
        for (uint32_t b : Programmed()) {
            Bytes window(m_image.begin() + Offset(b, 0), m_image.begin() + Offset(b + 1, 0));
            ImagePageInfo impi{};
            impi.beg_data_p = window.data();
            impi.end_data_p = window.data() + window.size() - 1;
            impi.beg_offset = static_cast<uint32_t>(Offset(b, 0));
            impi.beg_offset64 = impi.beg_offset;
            impi.first_blk = b;
            impi.num_blks = 1;
            impi.image_source = ImagePageInfo::IMAGE_SOURCE_MEMORY;
            const int result = program ? Alg().Program(impi) : Alg().Verify(impi);
            if (result != ALG_OK) return result;
        }
        return ALG_OK;
    }
    Bytes ImagePage(uint32_t block, uint32_t page) const {
        return Bytes(m_image.begin() + Offset(block, page), m_image.begin() + Offset(block, page + 1));
    }
    Bytes Flash(int dut, uint32_t block, uint32_t page) {
        Bytes bytes;
        for (uint16_t w : Prog().Device(dut).PageWords(block, page)) bytes.push_back(static_cast<uint8_t>(w));
        return bytes;
    }

    Bytes m_image;
};

TEST_F(KwBbtMpfJobTest, WritesTheTablesAndTheSkippedDataOnEachSocket) {
    BadBlocks(1, {3, 1023});
    BadBlocks(2, {12, 1022});
    Start();
    auto error = test::HostErrorOf([&] {
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        ASSERT_EQ(Pass(true), ALG_OK);
        ASSERT_EQ(Pass(false), ALG_OK);
    });
    ASSERT_FALSE(error) << error->what();
    EXPECT_TRUE(Host().SocketFailures().empty());
    // Data: skipped past each socket's bad blocks inside its partition.
    EXPECT_EQ(Flash(1, 4, 0), ImagePage(3, 0));
    EXPECT_EQ(Flash(1, 8, 5), ImagePage(7, 5));
    EXPECT_EQ(Flash(2, 13, 0), ImagePage(12, 0));
    EXPECT_EQ(Flash(2, 26, 63), ImagePage(25, 63));
    EXPECT_EQ(Flash(0, 12, 0), ImagePage(12, 0));
    // Tables: copy 0 on the highest good block, copy 1 below it; pages 2 and up from the image.
    const uint32_t copy0[4] = {1023, 1022, 1023, 1023};
    const uint32_t copy1[4] = {1022, 1021, 1021, 1022};
    const uint8_t counts[4] = {0, 2, 2, 0};
    for (int dut = 0; dut < 4; ++dut) {
        ExpectHeader(Flash(dut, copy0[dut], 0), 0, counts[dut]);
        ExpectHeader(Flash(dut, copy1[dut], 0), 1, counts[dut]);
        for (uint32_t block : {copy0[dut], copy1[dut]}) {
            const Bytes map = Flash(dut, block, 1);
            ExpectSpareCodes(map);
            EXPECT_EQ(map[0], dut == 1 ? 0x3F : 0xFF);
            EXPECT_EQ(map[3], dut == 2 ? 0xFC : 0xFF);
            EXPECT_EQ(map[255], dut == 1 ? 0x3F : dut == 2 ? 0xCF : 0xFF);
        }
        EXPECT_EQ(Flash(dut, copy0[dut], 2), ImagePage(1023, 2));
        EXPECT_EQ(Flash(dut, copy1[dut], 63), ImagePage(1022, 63));
    }
}

TEST_F(KwBbtMpfJobTest, TheNextPowerUpFindsTheSameBadBlocks) {
    BadBlocks(1, {3, 1023});
    Start();
    auto error = test::HostErrorOf([&] {
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        ASSERT_EQ(Pass(true), ALG_OK);
        ASSERT_EQ(Alg().PowerDown(), ALG_OK);
        ASSERT_EQ(Alg().PowerUp(), ALG_OK);
    });
    ASSERT_FALSE(error) << error->what();
    // The table pages leave the mark byte erased: no table block reads back as bad.
    const BadBlockMgr& scheme = *Alg().m_bb_mgr_p;
    EXPECT_EQ(scheme.m_bad_blk_listed[0], 0u);
    ASSERT_EQ(scheme.m_bad_blk_listed[1], 2u);
    EXPECT_EQ(scheme.m_bad_blk_table[1][0].bad_blk, 3u);
    EXPECT_EQ(scheme.m_bad_blk_table[1][1].bad_blk, 1023u);
    ExpectHeader(Flash(1, 1022, 0), 0, 2);
}
