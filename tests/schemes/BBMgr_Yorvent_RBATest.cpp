// "Yorvent RBA style" (222) in jobs on the simulated programmer: the header
// page and the table page of block 0 per socket with their code groups, the
// replacement chains, the reserved area left unprogrammed, and the table
// read back as the bad-block table at a second power-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ecc/GenerateECCandCRC_512.h"
#include "base/ByteOrder.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using test::Settings;
using test::operator+;

constexpr uint32_t kYorvent = 222;
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kTablePage = 63;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;

const Settings kRequired = {{"Yor: Manufactory ID", 0x1EC}, {"Yor: Device ID", 0xDA}, {"Yor: Number of Reserved blocks", 20}};
// The header page's code group starts with a zero byte in spare byte 0, where the data-file check expects an erased mark.
const Settings kNoMarkCheck = {{"Check BB Marker In DataFile", 0}};

struct Entry {
    uint32_t bad, replacement;
};

// The code group over 512 main bytes from `from`, at spare byte `at`.
void CodeGroup(Bytes& page, size_t from, size_t at) {
    Bytes sector(512);
    for (size_t j = 0; j < 512; ++j) sector[j] = page[from + (j ^ 3)];
    uint32_t code = 0;
    uint8_t crc = 0;
    GenerateECCandCRC_512(sector.data(), &code, &crc);
    uint8_t* group = page.data() + kMain + at;
    group[0] = 0;
    for (int c = 0; c < 3; ++c) {
        group[1 + c] = crc;
        StoreLE32(group + 4 + 4 * c, code);
    }
}

class YorventJobTest : public test::SchemeJobTest {
protected:
    // An image whose table area (block 0, page 63, main bytes from 1024) is erased, as the target leaves it.
    Bytes TableImage() {
        Bytes image = RandomImage(kImageBlocks);
        std::fill_n(image.begin() + Offset(0, kTablePage) + 1024, 1024, 0xFF);
        return image;
    }
    // The operator turns the table-style bad-block detection on for the devices just programmed.
    void TableDetectionOn() {
        Alg().m_BBDetection = 1;
        Alg().m_BBMarkStyle = Scheme().BB_QueryStyle();
    }
    void Run(const Settings& extra = {}) {
        Begin(kYorvent, kRequired + kNoMarkCheck + extra);
        SetImage(TableImage());
        ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    }
    Bytes HeaderPage() {
        Bytes page = ImagePage(0, 0);
        StoreLE32(&page[68], 0xEC + 256 * 0xDA);
        const uint32_t block_words = MainBytes() / Device().WordBytes() * PAGES;  // main-area words of a block
        StoreLE32(&page[72], block_words);
        StoreLE32(&page[76], 1024 * block_words);
        StoreLE32(&page[104], 20);
        StoreLE32(&page[108], 63 * 2048 + 1024);
        StoreLE32(&page[132], 2048);
        CodeGroup(page, 0, 0);
        return page;
    }
    Bytes TablePage(const std::vector<Entry>& entries) {
        Bytes page = ImagePage(0, kTablePage);
        for (size_t k = 0; k < entries.size(); ++k)
            StoreLE32(&page[1024 + 4 * k], entries[k].bad << 16 | entries[k].replacement);
        CodeGroup(page, 1024, 32);
        return page;
    }
};

TEST_F(YorventJobTest, HeaderAndTablePagesPerSocketAndChainedReplacements) {
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {5, 9}, {5, 1023}, {3}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Run();
    EXPECT_TRUE(Host().SocketFailures().empty());
    const std::vector<Entry> entries[MAX_SOCKET_NUM] = {{}, {{5, 1023}, {9, 1022}}, {{5, 1023}, {1023, 1022}}, {{3, 1023}}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        EXPECT_EQ(Flash(dut, 0, 0), HeaderPage());
        EXPECT_EQ(Flash(dut, 0, kTablePage), TablePage(entries[dut]));
        EXPECT_EQ(Flash(dut, 0, 1), ImagePage(0, 1));
        EXPECT_TRUE(Erased(dut, kImageBlocks, 0));
        EXPECT_TRUE(Erased(dut, 1010, 0));
    }
    EXPECT_EQ(Flash(1, 1023, 0), ImagePage(5, 0));
    EXPECT_EQ(Flash(1, 1022, 63), ImagePage(9, 63));
    // 5 -> 1023, listed bad itself -> 1022.
    EXPECT_EQ(Flash(2, 1022, 0), ImagePage(5, 0));
    EXPECT_EQ(Flash(3, 1023, 7), ImagePage(3, 7));
    EXPECT_EQ(Flash(0, 5, 0), ImagePage(5, 0));
    for (uint32_t b = 1004; b < 1024; ++b) EXPECT_FALSE(Host().BlockEnabled(1, b)) << b;
}

TEST_F(YorventJobTest, ASecondPowerUpReadsTheTablesBackAsTheBadBlocks) {
    BadBlocks(1, {5, 9});
    BadBlocks(3, {700});
    Run();
    TableDetectionOn();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), (Blocks{5, 9}));
    EXPECT_EQ(ListedBad(2), Blocks{});
    EXPECT_EQ(ListedBad(3), Blocks{700});
    ASSERT_EQ(EraseProgramVerify({{0, kImageBlocks}}), ALG_OK) << LastErrorText();
    EXPECT_EQ(Flash(1, 0, kTablePage), TablePage({{5, 1023}, {9, 1022}}));
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_F(YorventJobTest, WordOrderOfTheSwapModeIsKeptByTheReadBack) {
    BadBlocks(2, {5});
    Run({{"Yor: Data Swap Mode", 1}});
    Bytes expected = ImagePage(0, kTablePage);
    const uint8_t entry[] = {0x05, 0x00, 0xFF, 0x03};
    std::copy(std::begin(entry), std::end(entry), expected.begin() + 1024);
    CodeGroup(expected, 1024, 32);
    EXPECT_EQ(Flash(2, 0, kTablePage), expected);
    TableDetectionOn();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(2), Blocks{5});
}

TEST_F(YorventJobTest, OneSocketOverTheReserveFailsAlone) {
    Blocks too_many;
    for (uint32_t b = 100; b < 111; ++b) too_many.push_back(b);
    BadBlocks(0, too_many);
    BadBlocks(3, {4});
    Run({{"Yor: Number of Reserved blocks", 10}});
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Found too many bad blocks: 11, on DUT4, max allowed is 10 \n"), log.end());
    EXPECT_EQ(Flash(3, 1023, 0), ImagePage(4, 0));
}

// "Yor: Next Block of Reserved Area" below the blocks in use can close a
// chain on itself (8 -> 9 -> 8): the socket fails instead of the translation
// running for ever.
TEST_F(YorventJobTest, AReplacementChainThatLoopsFailsTheSocket) {
    BadBlocks(1, {8, 9});
    Run({{"Yor: Next Block of Reserved Area", 10}});
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Replacement chain of bad block 8 loops on DUT3 \n"), log.end());
    EXPECT_EQ(Flash(0, 8, 0), ImagePage(8, 0));
}

// With the default N, bad blocks 1021 and 1022 of the reserve replace each
// other (1021 -> 1022 -> 1021), but the reserve is never programmed and the
// chain of block 10 ends at 1023: the socket passes.
TEST_F(YorventJobTest, AChainThatLoopsOnlyInsideTheReserveLeavesTheSocketGoing) {
    BadBlocks(2, {10, 1021, 1022});
    Run();
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Flash(2, 0, kTablePage), TablePage({{10, 1023}, {1021, 1022}, {1022, 1021}}));
    BlockPlacement placement;
    for (uint32_t l = 0; l < kImageBlocks; ++l) placement[l] = l == 10 ? 1023 : l;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement own = dut == 2 ? placement : ImagePlacement(dut, kImageBlocks);
        ExpectFlash(dut, own, {{{0, 0}, HeaderPage()}, {{0, kTablePage}, Flash(dut, 0, kTablePage)}});
    }
    TableDetectionOn();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(2), (Blocks{10, 1021, 1022}));
    EXPECT_TRUE(Host().SocketFailures().empty());
}

// The read-back takes the table page's first 64 entries; image bytes behind
// them are no entries, and reprogramming the devices keeps the bad blocks
// the table holds.
TEST_F(YorventJobTest, TheReadBackTakesSixtyFourEntries) {
    BadBlocks(1, {5, 9});
    Begin(kYorvent, kRequired + kNoMarkCheck);
    Bytes image = RandomImage(kImageBlocks);
    std::fill_n(image.begin() + Offset(0, kTablePage) + 1024, 4 * 64, 0xFF);
    SetImage(image);
    ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    EXPECT_EQ(Flash(1, 0, kTablePage), TablePage({{5, 1023}, {9, 1022}}));
    TableDetectionOn();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        EXPECT_EQ(ListedBad(dut), dut == 1 ? (Blocks{5, 9}) : Blocks{}) << dut;
    ASSERT_EQ(EraseProgramVerify({{0, kImageBlocks}}), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Flash(1, 0, kTablePage), TablePage({{5, 1023}, {9, 1022}}));
    EXPECT_EQ(Flash(0, 0, kTablePage), TablePage({}));
}

// The settings the scheme needs, on the 8-bit device it serves: the
// data-file check off and "bad block detection" 2 in every job. Fresh devices
// hold no table (their page 63 has no code group) and keep their factory
// marks; the next job takes the bad blocks from the tables.
TEST_F(YorventJobTest, WithTableDetectionInEveryJobFreshAndProgrammedDevicesKeepTheirBadBlocks) {
    UseDevice("X8_2048_64");
    BadBlocks(1, {5, 9});
    BadBlocks(3, {700});
    Begin(kYorvent, kRequired + kNoMarkCheck + Settings{{"bad block detection", 2}});
    Bytes image = DeviceImage(kImageBlocks);
    std::fill_n(image.begin() + At(0, kTablePage) + 1024, 4 * 64, 0xFF);
    SetImage(image);
    ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(ListedBad(1), (Blocks{5, 9}));
    EXPECT_EQ(ListedBad(3), Blocks{700});
    const std::vector<Entry> entries[MAX_SOCKET_NUM] = {{}, {{5, 1023}, {9, 1022}}, {}, {{700, 1023}}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement placement;
        for (uint32_t l = 0; l < kImageBlocks; ++l) placement[l] = l;
        if (dut == 1) placement[5] = 1023, placement[9] = 1022;
        ExpectFlash(dut, placement, {{{0, 0}, HeaderPage()}, {{0, kTablePage}, TablePage(entries[dut])}});
    }
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "As error met"));
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), (Blocks{5, 9}));
    EXPECT_EQ(ListedBad(3), Blocks{700});
}

class YorventSchemeTest : public bbtest::SchemeFixture {
protected:
    void SetUp() override {
        bbtest::SchemeFixture::SetUp();
        for (const auto& [name, value] : kNoMarkCheck) Setting(name, value);
    }
};

TEST_F(YorventSchemeTest, RequiredSettingsAndTheirRange) {
    struct Case {
        const char* missing_or_bad;
        Settings settings;
        const char* message;
    };
    const Case cases[] = {
        {"manufacturer", {}, "Missed Special Feature 'Yor: Manufactory ID'"},
        {"device", {{"Yor: Manufactory ID", 1}}, "Missed Special Feature 'Yor: Device ID'"},
        {"reserve", {{"Yor: Device ID", 1}}, "Missed Special Feature 'Yor: Number of Reserved blocks'"},
        {"reserve over the device", {{"Yor: Number of Reserved blocks", 1025}},
         "the value of 'Yor: Number of Reserved blocks' is over range!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing_or_bad);
        for (const auto& [name, value] : c.settings) Setting(name, value);
        auto error = ErrorOf([&] { Build(kYorvent); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 553u);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
}

TEST_F(YorventSchemeTest, SwapModesAndErrorBitLimits) {
    const struct {
        uint32_t mode;
        Bytes entry;
    } cases[] = {{2, {0xFF, 0x03, 0x05, 0x00}}, {1, {0x05, 0x00, 0xFF, 0x03}}, {0, {0x00, 0x05, 0x03, 0xFF}}};
    for (const auto& c : cases) {
        for (const auto& [name, value] : kRequired) Setting(name, value);
        Setting("Yor: Data Swap Mode", c.mode);
        Build(kYorvent, bbtest::Geometry::X8LargePage());
        ASSERT_FALSE(ReportBadBlocks({{0, {5}}}));
        EXPECT_EQ(bbtest::Slice(PageBytes(0, 0, 63), 1024, 4), c.entry) << c.mode;
        Destroy();
    }
    Setting("No Error Bits Area: Start Block", 0);
    Setting("No Error Bits Area: Num Blocks", 4);
    Setting("Max Error Bits Per Block", 7);
    Build(kYorvent);
    for (int block : {0, 3}) EXPECT_EQ(Scheme()->ErrorBitsAllowedPerSector(block), 0) << block;
    EXPECT_EQ(Scheme()->ErrorBitsAllowedPerSector(4), -1);
    EXPECT_EQ(Scheme()->TotallyErrorBitsAllowedInBlock(9), 7);
    EXPECT_EQ(EventLines("Only #").back(), "Only #7 error-bits allowed at maximum per block\n");
}

// 512-byte pages: the table page is page 30 and holds 88 entries; a longer
// list fails the socket instead of running past the page.
TEST_F(YorventSchemeTest, SmallPageTableAndItsRoom) {
    for (const auto& [name, value] : kRequired) Setting(name, value);
    Setting("Yor: Number of Reserved blocks", 100);
    Build(kYorvent, bbtest::Geometry::X8SmallPage().BadMax(100));
    int block = -1, page = -1;
    EXPECT_EQ(Scheme()->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(page, 30);
    Blocks many;
    // The page holds 88 entries, a power-up reads 64 back.
    for (uint32_t b = 100; b < 165; ++b) many.push_back(b);
    EXPECT_FALSE(ReportBadBlocks({{0, many}, {1, {7}}}));
    const auto& log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Found too many bad blocks for the table page: 65, on DUT4, it holds 64 \n"),
              log.end());
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(bbtest::Slice(PageBytes(1, 0, 30), 0, 4), (Bytes{0xFF, 0x03, 0x07, 0x00}));
}

TEST_F(YorventSchemeTest, ReadBackOnlyWithEveryActiveSocketRead) {
    for (const auto& [name, value] : kRequired) Setting(name, value);
    Build(kYorvent);
    EXPECT_EQ(Scheme()->BB_InitialHandleBBMark(), 1);
    Bytes page(test::SchemeJobTest::PAGE_BYTES, 0xFF);
    const uint8_t entries[] = {0xFF, 0x03, 0x05, 0x00,   // entry 5 -> 1023
                               0x00, 0x00, 0xBC, 0x02,   // entry 700 -> 0
                               0x00, 0x00, 0x00, 0x70};  // entry 0x7000: past the device, ignored
    std::copy(std::begin(entries), std::end(entries), page.begin() + 1024);
    CodeGroup(page, 1024, 32);
    std::vector<uint16_t> words(1056);
    for (size_t j = 0; j < words.size(); ++j) words[j] = static_cast<uint16_t>(page[2 * j] << 8 | page[2 * j + 1]);
    // A fresh device's page: no code group, no table.
    std::vector<uint16_t> blank(1056, 0xFFFF);
    uint16_t* data[MAX_SOCKET_NUM] = {words.data(), blank.data(), blank.data(), blank.data()};
    std::vector<uint8_t> info(1024, 0xAA);
    ActiveDuts(0x3);
    EXPECT_EQ(Scheme()->BB_TableAnalyzeResult(0, data), 1);
    EXPECT_FALSE(Scheme()->BB_GetBadBlockInfo(info.data()));
    ActiveDuts(0x1);
    EXPECT_TRUE(Scheme()->BB_GetBadBlockInfo(info.data()));
    std::vector<uint8_t> expected(1024, 0);
    expected[5] = 1;
    expected[700] = 1;
    EXPECT_EQ(info, expected);
    EXPECT_EQ(Scheme()->BB_TableAnalyzeResult(1, data), 0);
}

TEST_F(YorventSchemeTest, NameAndLifetime) {
    for (const auto& [name, value] : kRequired) Setting(name, value);
    ExpectNamedLifetime(kYorvent, "Yorvent RBA style", "BBMgrYorventRBA: dtor");
}

}  // namespace
