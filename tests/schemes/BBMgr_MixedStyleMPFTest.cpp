// "Mixed style Multiple Partition" (156): partitions of four styles in jobs
// on the simulated programmer, the bad-block map pages written on each socket
// with their Reed-Solomon parities, the map read back at the next power-up (a
// map whose parity fails is not trusted), the second chunk of a map on a
// large device, and the page layouts the map refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ecc/ReedSolomon512.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::QmpPartitions;
using test::operator+;

constexpr uint32_t kMixed = 156;
constexpr uint32_t kUnlimited = 0xFFFF0000;  // attribute upper half: the limit follows the style

// Skip (0..9, 8 blocks), none (10..19, 10 blocks), map without skip (20..29, 2 blocks).
test::Settings Layout() {
    return QmpPartitions({{0, 9, 8, kUnlimited | 1}, {10, 19, 10, kUnlimited | 0}, {20, 29, 2, kUnlimited | 3}}, true);
}

void MarkBad(Bytes& chunk, uint32_t block) { chunk[block / 4] &= static_cast<uint8_t>(~(3u << (2 * (block % 4)))); }

void SwapPairs(Bytes& b) {
    for (size_t j = 0; j + 1 < b.size(); j += 2) std::swap(b[j], b[j + 1]);
}

class MixedStyleJobTest : public test::SchemeJobTest {
protected:
    void Start() {
        Begin(kMixed, Layout() + test::Settings{{"bad block detection", 2}});
        SetImage(RandomImage(22));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    }
    void ProgramAll() { ASSERT_EQ(EraseProgramVerify({{0, 22}}), ALG_OK) << LastErrorText(); }

    // Page 0 of map block `block` on DUT `dut`, in the map's byte order (this device swaps word bytes).
    Bytes MapPage(int dut, uint32_t block) {
        Bytes page = Flash(dut, block, 0);
        SwapPairs(page);
        return page;
    }
    void WriteMapPage(int dut, uint32_t block, Bytes page) {
        SwapPairs(page);
        WriteFlash(dut, block, 0, page);
    }
    void ExpectMapPage(int dut, uint32_t block, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut) + " block " + std::to_string(block));
        const Bytes page = MapPage(dut, block);
        Bytes image = ImagePage(block, 0);
        SwapPairs(image);
        for (uint32_t j = 0; j < 4; ++j) {
            const auto chunk = page.begin() + 528 * j;
            Bytes bits(512, 0xFF);
            if (j == 0)
                for (uint32_t b : bad) MarkBad(bits, b);
            EXPECT_EQ(Bytes(chunk, chunk + 512), bits) << "chunk " << j;
            Bytes middle(image.begin() + 528 * j + 512, image.begin() + 528 * j + 518);
            if (j == 0) std::memcpy(&middle[2], "1tbB", 4);
            if (j == 1) middle[0] = 0x01;
            EXPECT_EQ(Bytes(chunk + 512, chunk + 518), middle) << "chunk " << j;
            uint8_t parity[10];
            ReedSolomon512Parity(bits.data(), parity);
            EXPECT_EQ(Bytes(chunk + 518, chunk + 528), Bytes(parity, parity + 10)) << "chunk " << j;
        }
        EXPECT_EQ(Flash(dut, block, 1), ImagePage(block, 1));
    }
};

TEST_F(MixedStyleJobTest, EachStyleAndTheMapPagesOfEachSocket) {
    BadBlocks(1, {3});
    BadBlocks(2, {12});
    BadBlocks(3, {500});  // outside every partition: in the map, in no limit
    Start();
    ProgramAll();
    EXPECT_TRUE(Host().SocketFailures().empty());
    // Style 1 skips upward; style 0 leaves the bad block unwritten on its socket only.
    EXPECT_EQ(Flash(1, 4, 0), ImagePage(3, 0));
    EXPECT_EQ(Flash(1, 8, 63), ImagePage(7, 63));
    EXPECT_EQ(Flash(0, 12, 0), ImagePage(12, 0));
    EXPECT_EQ(Flash(2, 13, 0), ImagePage(13, 0));
    EXPECT_NE(Flash(2, 12, 5), ImagePage(12, 5));
    EXPECT_EQ(Flash(0, 0, 0), ImagePage(0, 0));
    for (uint32_t block : {20u, 21u}) {
        ExpectMapPage(0, block, {});
        ExpectMapPage(1, block, {3});
        ExpectMapPage(2, block, {12});
        ExpectMapPage(3, block, {500});
    }
}

TEST_F(MixedStyleJobTest, MapIsReadBackAtTheNextPowerUp) {
    BadBlocks(1, {3});
    BadBlocks(2, {12});
    Start();
    ProgramAll();
    // DUT 2's maps name block 40 too, which has no mark: the map decides.
    for (uint32_t block : {20u, 21u}) {
        Bytes page = MapPage(2, block);
        MarkBad(page, 40);
        ReedSolomon512Parity(page.data(), page.data() + 518);
        WriteMapPage(2, block, page);
    }
    const size_t lines = Host().EventLog().size();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    const std::vector<std::string> log(Host().EventLog().begin() + lines, Host().EventLog().end());
    EXPECT_FALSE(test::AnyContains(log, "As error met"));
    EXPECT_EQ(ListedBad(1), (Blocks{3}));
    EXPECT_EQ(ListedBad(2), (Blocks{12, 40}));
    EXPECT_EQ(ListedBad(0), Blocks{});
}

TEST_F(MixedStyleJobTest, MapWhoseParityFailsIsNotTrusted) {
    BadBlocks(2, {12});
    Start();
    ProgramAll();
    for (uint32_t block : {20u, 21u}) {
        Bytes page = MapPage(2, block);
        MarkBad(page, 40);  // the signature holds, the parity no longer does
        WriteMapPage(2, block, page);
    }
    const size_t lines = Host().EventLog().size();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    const std::vector<std::string> log(Host().EventLog().begin() + lines, Host().EventLog().end());
    EXPECT_TRUE(test::Contains(log, "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(ListedBad(2), (Blocks{12}));
}

TEST_F(MixedStyleJobTest, TooManyBadBlocksInAPartitionFailTheSocket) {
    BadBlocks(3, {1, 2, 4});
    Start();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x08);
    EXPECT_TRUE(test::Contains(Host().EventLog(),
                               "There are too many bad blocks(3) in partition#0 on DUT3, only #2 BB allowed\n"));
}

// ---------------------------------------------------------------- on the scheme alone

class MixedStyleTest : public bbtest::SchemeFixture {
protected:
    // Outside a program or verify operation: the map block keeps its own turn.
    void SetLayout(const test::Settings& settings) {
        Host().SetCurrentOp(0);
        for (const auto& [name, value] : settings) Setting(name, value);
    }
    // Hands page 0 of the two map blocks, as DUT `dut` would read them back, to the table scan.
    bool ReadBack(const std::vector<Bytes>& pages, std::vector<uint8_t>& info) {
        Scheme()->BB_InitialHandleBBMark();
        for (int q = 0; q < Scheme()->BB_TableGetNumPages(); ++q) {
            std::vector<uint16_t> words(pages[q].begin(), pages[q].end());
            uint16_t* data[MAX_SOCKET_NUM] = {words.data(), words.data(), words.data(), words.data()};
            int block = 0, page = 0;
            EXPECT_TRUE(Scheme()->BB_TableQueryPage(q, block, page));
            EXPECT_EQ(block, 20 + q);
            Scheme()->BB_TableAnalyzeResult(q, data);
        }
        info.assign(Geo().blocks, 0);
        return Scheme()->BB_GetBadBlockInfo(info.data());
    }
};

TEST_F(MixedStyleTest, SecondChunkOfALargeDeviceReadsBackWithTheSameRule) {
    SetLayout(Layout());
    Build(kMixed, bbtest::Geometry::X8LargePage().Blocks(4096).ImageBlocks(32));
    ReportBadBlocks({{0, {5, 3000}}, {1, {5, 3000}}, {2, {5, 3000}}, {3, {5, 3000}}});
    std::vector<Bytes> pages = {PageBytes(0, 20, 0), PageBytes(0, 21, 0)};
    // Block 3000 lies in chunk 1 (blocks 2048 .. 4095).
    EXPECT_EQ(pages[0][528 + (3000 - 2048) / 4], 0xFC);
    std::vector<uint8_t> info;
    ASSERT_TRUE(ReadBack(pages, info));
    EXPECT_EQ(info[5], 0x0F);
    EXPECT_EQ(info[3000], 0x0F);
    EXPECT_EQ(std::count(info.begin(), info.end(), 0x0F), 2);
    // A damaged second chunk spoils its page: no block of it is taken for good.
    for (Bytes& page : pages) page[528 + 10] ^= 0x01;
    EXPECT_FALSE(ReadBack(pages, info));
}

TEST_F(MixedStyleTest, MapPartitionWithDownwardSkipAndTheLastBlocksSignature) {
    // Style 2 at the device's top: its two data blocks are the partition's last ones, pushed down past bad blocks.
    SetLayout(QmpPartitions({{0, 9, 8, kUnlimited | 1}, {1014, 1023, 2, kUnlimited | 2}}, true));
    Build(kMixed, bbtest::Geometry::X8LargePage());
    ReportBadBlocks({{1, {1023}}});
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1022, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (Blocks{1022, 1021, 1022, 1022}));
    const Bytes last = PageBytes(0, 1023, 0);
    const Bytes below = PageBytes(0, 1022, 0);
    EXPECT_EQ(std::string(last.begin() + 514, last.begin() + 518), "Bbt0");
    EXPECT_EQ(std::string(below.begin() + 514, below.begin() + 518), "1tbB");
    EXPECT_EQ(PageBytes(1, 1022, 0)[255], 0x3F);  // DUT 1's bad block 1023 in its map
    int block = 0, page = 0;
    ASSERT_TRUE(Scheme()->BB_TableQueryPage(1, block, page));
    EXPECT_EQ(block, 1023);
    EXPECT_EQ(page, 0);
}

TEST_F(MixedStyleTest, ChoosesTheStyleFromTheSettings) {
    SetLayout(QmpPartitions({{0, 9, 8, 0x00050082}}, true));
    Build(kMixed, bbtest::Geometry::X8LargePage().Blocks(1024).ImageBlocks(32));
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_TRUE(test::Contains(EventLog(), "Partition#0: start = 0x0, end = 0x9, length = 0x8, (datafile start = #0) "
                                           "NO PADDING style = 0x2, maxBB = #5 [IN BLOCK]\n"));
}

TEST_F(MixedStyleTest, BlankCheckDisturbanceFollowsEachJobsPartitions) {
    SetLayout(Layout());
    Build(kMixed, bbtest::Geometry::X8LargePage().ImageBlocks(32));
    EXPECT_TRUE(Scheme()->BBMDisturbBlankCheck());
    Destroy();
    SetLayout(QmpPartitions({{0, 9, 8, kUnlimited | 1}}, true));
    Build(kMixed, bbtest::Geometry::X8LargePage().ImageBlocks(32));
    EXPECT_FALSE(Scheme()->BBMDisturbBlankCheck());
    EXPECT_EQ(Scheme()->BB_QueryStyle(), BBMARK_DEFAULT);
}

struct RefusedCase {
    const char* name;
    bbtest::Geometry geometry;
    std::vector<test::QmpPart> parts;
    const char* message;
};

class MixedStyleRefusedTest : public MixedStyleTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MixedStyleRefusedTest, RefusesBeforeAnyBufferIsTouched) {
    SetLayout(QmpPartitions(GetParam().parts, true));
    auto error = ErrorOf([&] { Build(kMixed, GetParam().geometry); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedStyleRefusedTest,
    ::testing::Values(
        RefusedCase{"EndAtTheDeviceSize", bbtest::Geometry::X8LargePage().ImageBlocks(32), {{0, 1024, 8, kUnlimited | 1}},
                    "Partition End Address exceeds device size."},
        RefusedCase{"LengthAboveSize", bbtest::Geometry::X8LargePage().ImageBlocks(32), {{0, 9, 11, kUnlimited | 1}},
                    "Partition length exceeds partition size."},
        // Its downward skip and map pages count from the End.
        RefusedCase{"MapSkipWithoutAnEnd", bbtest::Geometry::X8LargePage().ImageBlocks(32),
                    {{20, 0xFFFFFFFF, 2, kUnlimited | 2}}, "A BB map skip partition needs an End Address."},
        RefusedCase{"MapOnAPageWithoutRoomForTheChunks", bbtest::Geometry().Bus(8).Page(2048, 32).ImageBlocks(32),
                    {{20, 29, 2, kUnlimited | 3}}, "BB map pages need 528 bytes of page for every 512 bytes of main area."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
