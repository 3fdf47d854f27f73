// The GBBM2 schemes "Samsung GBBM2" (33) and "Samsung GBBM2_UPCB" (28):
// whole jobs on the simulated programmer (replacement blocks, the three
// partition-control blocks and their pages per socket over the image's own
// pages), their settings and page geometries.
#include <gtest/gtest.h>

#include "SamsungPcbPages.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace pcbtest;
using test::operator+;
using test::Settings;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t kGbbm2 = 33, kUpcb = 28;
constexpr uint32_t kRba = 1000, kRbaSize = 24, kUba = 960, kUnlocked = 980, kDev = 1024;
constexpr uint32_t kData = kDev - kRbaSize - kUba;  // 40 logical image blocks, then the three PCBs

Settings Gbbm2Settings() {
    return {{"Unlocked area: Start block", kUnlocked}, {"RBA area: Start block", kRba},
            {"RBA area: Number of blocks", kRbaSize},  {"UBA area: Start block", kUba},
            {"OS: Start block", 0},                    {"OS: Number of blocks", 0},
            {"LPCB location in image file", 0}};
}

const Bytes kChunk = Swapped({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

Bytes BareMap() {
    Bytes s(512, 0xFF);
    s[0] = 0xFE;
    s[1] = 0xFC;
    s[2] = 0x01;
    s[3] = 0x00;
    return s;
}

// S0 = S1 = `header` (little-endian view) with the generated chunk over `base` (blank when empty).
Bytes HeaderOver(const Bytes& header, Bytes base) {
    if (base.empty()) base.assign(2112, 0xFF);
    const Bytes sector = Swapped(header);
    for (int s = 0; s < 2; ++s) {
        std::copy(sector.begin(), sector.end(), base.begin() + 512 * s);
        std::copy(kChunk.begin(), kChunk.end(), base.begin() + 2048 + 16 * s);
    }
    return base;
}
Bytes MapPage(const Bytes& map) {
    LargePage page;
    for (int s = 0; s < 4; ++s) {
        page.sector[s] = s < 2 ? Swapped(map) : BareMap();
        page.chunk[s] = kChunk;
    }
    return page.Build();
}

class Gbbm2JobTest : public PcbJobTest {
protected:
    static constexpr uint32_t kImageBlocks = kData + 3;

    void Run(uint32_t id, bool read = true) {
        Begin(id, Gbbm2Settings());
        SetImage(RandomImage(kImageBlocks));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        const std::vector<BlockRun> reads = read ? std::vector<BlockRun>{{0, 12}} : std::vector<BlockRun>{};
        ASSERT_EQ(Road({{0, 12}, {kData, 3}}, reads), ALG_OK) << LastErrorText();
    }

    void ExpectSocket(uint32_t id, int dut, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Replacement r = Replace(bad, kRba, kUnlocked, kDev, 2, 1);
        for (uint32_t l = 0; l < 12; ++l)
            for (uint32_t p : {0u, 1u, 63u}) ASSERT_EQ(Flash(dut, r.Of(l + kUba), p), ImagePage(l, p)) << l;
        for (uint32_t b : bad) EXPECT_TRUE(Untouched(dut, b)) << b;
        EXPECT_TRUE(Erased(dut, kUba + 30, 0));

        const uint32_t upcb1 = r.pcb[0], upcb2 = r.pcb[1], lpcb = r.pcb[2];
        const Bytes blank(PAGE_BYTES, 0xFF);
        const Bytes unlocked_header = HeaderSector("ULOCKPCH", upcb2);
        if (id == kGbbm2) {
            Bytes expected = HeaderOver(unlocked_header, {});
            EXPECT_EQ(Flash(dut, upcb1, 0), expected);
            EXPECT_EQ(Flash(dut, upcb2, 0), blank);
            EXPECT_EQ(Flash(dut, upcb2, 1), blank);
        } else {
            EXPECT_EQ(Flash(dut, upcb1, 0), HeaderOver(unlocked_header, ImagePage(kData, 0)));
            // The second UPCB's copy names the first one.
            EXPECT_EQ(Flash(dut, upcb2, 0), HeaderOver(HeaderSector("ULOCKPCH", upcb1), ImagePage(kData + 1, 0)));
            EXPECT_EQ(Flash(dut, upcb2, 1), MapPage(MapSector(r.unlocked_map, kRba)));
        }
        EXPECT_EQ(Flash(dut, upcb1, 1), MapPage(MapSector(r.unlocked_map, kRba)));
        EXPECT_EQ(Flash(dut, lpcb, 0), HeaderOver(HeaderSector("LOCKPCHD", lpcb), ImagePage(kData + 2, 0)));
        EXPECT_EQ(Flash(dut, lpcb, 1), MapPage(MapSector(r.locked_map, kRba)));
        for (uint32_t p : {2u, 63u}) {
            EXPECT_EQ(Flash(dut, upcb1, p), blank);
            EXPECT_EQ(Flash(dut, lpcb, p), blank);
        }
    }
};

TEST_F(Gbbm2JobTest, EachSocketGetsItsReplacementsAndControlPages) {
    // DUT 1: locked, unlocked, RBA-bottom and top blocks bad; DUT 2: below the
    // UBA and inside the RBA; DUT 3: the limit, 21 = 24 - 3.
    const Blocks bad1 = {962, 985, 1000, 1023}, bad2 = {1, 1001};
    Blocks bad3;
    for (uint32_t b = 965; b < 986; ++b) bad3.push_back(b);
    for (uint32_t id : {kGbbm2, kUpcb}) {
        SCOPED_TRACE(id);
        BadBlocks(1, bad1);
        BadBlocks(2, bad2);
        BadBlocks(3, bad3);
        Run(id);
        ExpectSocket(id, 0, {});
        ExpectSocket(id, 1, bad1);
        ExpectSocket(id, 2, bad2);
        ExpectSocket(id, 3, bad3);
        EXPECT_TRUE(SocketFailures().empty());
    }
}

TEST_F(Gbbm2JobTest, OneBadBlockOverTheReserveFailsThatSocketAlone) {
    Blocks bad2;
    for (uint32_t b = 965; b < 987; ++b) bad2.push_back(b);  // 22 > 21
    BadBlocks(2, bad2);
    BadBlocks(0, {970});
    Run(kGbbm2, false);
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(EventLines("To many bad blocks").at(0), "To many bad blocks on Skt2, need:23 blocks");
    ExpectSocket(kGbbm2, 0, {970});
    ExpectSocket(kGbbm2, 1, {});
    ExpectSocket(kGbbm2, 3, {});
}

TEST_F(Gbbm2JobTest, UpcbReadsTheLockedBlockBackWhereItsImageBlockLies) {
    // "LPCB location in image file" 1 on a whole-device image: the locked
    // control block's pages land at the image position of the device's last
    // block when the host's window holds it, else at its own position.
    UseDevice("X8_512_16");
    BadBlocks(0, {985});
    BadBlocks(1, {1023});
    Begin(kUpcb, Gbbm2Settings() + Settings{{"LPCB location in image file", 1}});
    SetImage(DeviceImage(kDev));
    const uint32_t to_end = kDev - kData;
    ASSERT_EQ(test::SchemeJobTest::Road({{0, 12}, {kData, to_end}}, to_end), "");
    EXPECT_TRUE(SocketFailures().empty());
    ExpectReadIsFlash(0, {{0, 12}, {kData, 2}});
    ExpectReadIsFlash(0, {{kData + 2, 1}}, {{kData + 2, kDev - 1}});
    EXPECT_EQ(bbtest::Slice(ReadBack(), At(kData + 2, 0), BlockBytes()), Bytes(BlockBytes(), 0xFF));
    // Windows over the control blocks alone, on a new job on the programmed devices.
    ASSERT_EQ(NextJobPowerUp(), "");
    ASSERT_EQ(Windows(false, {{0, 12}, {kData, 3}}), ALG_OK) << LastErrorText();
    ASSERT_EQ(ReadWindows({{0, 12}, {kData, 3}}), ALG_OK) << LastErrorText();
    ExpectReadIsFlash(0, {{0, 12}, {kData, 3}});
    EXPECT_TRUE(SocketFailures().empty());
}

// ---- settings and the other page geometries ----

class Gbbm2Test : public bbtest::SchemeFixture {
protected:
    void Settle(const Settings& settings) {
        for (const auto& [name, value] : settings) Setting(name, value);
    }
};

TEST_F(Gbbm2Test, PageSizesAreCheckedBeforeAnythingIsProgrammed) {
    Settle(Gbbm2Settings());
    const auto error = ErrorOf([&] { Build(kGbbm2, bbtest::Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 552u);
    EXPECT_EQ(error->message, "Under development.");
    Destroy();
    EXPECT_FALSE(ErrorOf([&] { Build(kUpcb, bbtest::Geometry::X8LargePage()); }));
    Destroy();
    const auto small = ErrorOf([&] { Build(kGbbm2, bbtest::Geometry().Bus(8).Page(1024, 32)); });
    ASSERT_TRUE(small);
    EXPECT_EQ(small->message, "Not defined spare area.");
}

TEST_F(Gbbm2Test, LpcbLocationSettingLinesAndTheUpcbHostLists) {
    const struct {
        uint32_t value;
        const char* line;
    } cases[] = {{0, "m_LPCB_Location=0, Next block after UPCB#2"},
                 {1, "m_LPCB_Location=1, Last block of device image"},
                 {2, "m_LPCB_Location=2, Last block of device image (DLL handle)"},
                 {3, "Error: m_LPCB_Location = 3 is larger than 2"}};
    for (const auto& c : cases) {
        Settle(Gbbm2Settings() + Settings{{"LPCB location in image file", c.value}});
        Build(kUpcb);
        EXPECT_EQ(EventLog().back(), c.line);
        Destroy();
    }
    // The three control blocks are enabled for programming and erasing.
    Host().BlockEnableSet(BLOCK_PROGRAM, kData + 1, 0);
    Settle(Gbbm2Settings());
    Build(kUpcb);
    EXPECT_EQ(Host().BlockEnableGet(BLOCK_PROGRAM, kData + 1), 1);
    EXPECT_EQ(Host().BlockEnableGet(BLOCK_ERASE, kData + 2), 1);
}

TEST_F(Gbbm2Test, MapLimitIs127ListedBadBlocks) {
    Settle(Gbbm2Settings() + Settings{{"RBA area: Start block", 800}, {"RBA area: Number of blocks", 224},
                                      {"UBA area: Start block", 100}, {"Unlocked area: Start block", 110}});
    Build(kGbbm2);
    Blocks many;
    for (uint32_t b = 200; b < 328; ++b) many.push_back(b);
    ReportBadBlocks({{3, many}, {1, Blocks(many.begin(), many.end() - 1)}});
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(EventLines("Map table").at(0), "Map table is too small for 128 blocks on DUT4 \n");
    const Replacement r = Replace(Blocks(many.begin(), many.end() - 1), 800, 110, kDev, 2, 1);
    EXPECT_EQ(bbtest::Slice(PageBytes(1, 1024 - 224 - 100, 1), 0, 512), Swapped(MapSector(r.unlocked_map, 800)));
}

TEST_F(Gbbm2Test, SmallPagesTakeTheImageBetweenTheLockedPages) {
    Settle(Gbbm2Settings());
    Build(kGbbm2, bbtest::Geometry::X8SmallPage());
    ReportBadBlocks({{1, {970}}});
    const bbtest::PageData image = Page(kData + 2, 2);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(PageBytes(1, kData + 2, 3), ImagePage(kData + 2, 3));
    const Replacement r = Replace({970}, kRba, kUnlocked, kDev, 2, 1);
    EXPECT_EQ(bbtest::Slice(PageBytes(1, kData + 2, 0), 0, 512), HeaderSector("LOCKPCHD", r.pcb[2]));
    EXPECT_EQ(bbtest::Slice(PageBytes(1, kData + 2, 4), 0, 512), MapSector(r.locked_map, kRba));
    // x16 small pages: the buffer as built, every spare byte 0xFF on GBBM2.
    Destroy();
    Settle(Gbbm2Settings());
    Build(kGbbm2, bbtest::Geometry().Page(512, 16).Pages(32));
    ReportBadBlocks({});
    const Bytes header = PageBytes(0, kData, 0);
    EXPECT_EQ(bbtest::Slice(header, 0, 512), Swapped(HeaderSector("ULOCKPCH", kRba + 1)));
    EXPECT_EQ(bbtest::Slice(header, 512, 512 + 32), Bytes(544, 0xFF));
}

TEST_F(Gbbm2Test, UpcbTakesTheLockedPageFromTheImagesLastBlock) {
    Settle(Gbbm2Settings() + Settings{{"LPCB location in image file", 1}});
    Build(kUpcb, bbtest::Geometry().Blocks(kDev));
    ReportBadBlocks({});
    Image();  // the host holds the whole image
    // A window over the control blocks only: the last block's page is fetched from the host.
    ImagePageInfo window = Window(kData, 3);
    const bbtest::PageData page = Page(kData + 2, 0, window);
    Bytes got(page.For(0), page.For(0) + 2112);
    EXPECT_EQ(got, HeaderOver(HeaderSector("LOCKPCHD", kDev - 1), ImagePage(kDev - 1, 0)));
    // Read data land in the window: at the last block's page when the window
    // holds it, else at the locked block's own page.
    uint8_t* read = nullptr;
    Scheme()->PageDataGetRead(kData + 2, 5, read, window);
    EXPECT_EQ(read, window.beg_data_p + (2 * 64 + 5) * 2112);
    ImagePageInfo to_end = Window(kData, kDev - kData);
    Scheme()->PageDataGetRead(kData + 2, 5, read, to_end);
    EXPECT_EQ(read, to_end.beg_data_p + (size_t{kDev - 1 - kData} * 64 + 5) * 2112);
}

}  // namespace
