// "Samsung PocketMory Filesystem" (111): whole jobs on the simulated
// programmer on 8-bit 2048-byte-page devices of 64 and 128 pages (areas mapped by
// their rules, the VFL context page and the candidates page per socket with
// their sector codes, blank image pages left unprogrammed), the reserve and
// candidate limits, the replacement of bad blocks above half the device, and
// the layouts and devices the scheme refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ecc/BchM13T4Even.h"
#include "base/ByteOrder.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::operator+;
using test::Settings;

constexpr uint32_t kPocketMory = 111;

struct Area {
    uint32_t start, end, length, option;
};
Settings AreaSettings(const std::vector<Area>& areas) {
    Settings s;
    for (size_t n = 0; n < areas.size(); ++n) {
        const std::string prefix = "PocketMory " + std::to_string(n + 1) + " ";
        s[prefix + "Start"] = areas[n].start;
        s[prefix + "End"] = areas[n].end;
        s[prefix + "Length"] = areas[n].length;
        s[prefix + "Option"] = areas[n].option;
    }
    return s;
}

// Identity 0-1, TOC 2-4, pairs 5-10, area 4 11-20, candidates 21-24, reserve 29-48, area 7 from 49.
const std::vector<Area> kLayout = {{0, 1, 2, 0},  {2, 4, 1, 0},    {5, 10, 4, 0},   {11, 20, 6, 0},
                                   {21, 28, 1, 0}, {29, 48, 20, 0}, {49, 1023, 8, 0}};
constexpr uint32_t kReserve = 29;

void Code(const uint8_t* data, uint8_t* out) { ecc::BchM13T4EvenParity(data, 512, out); }

// The spare of a generated page with a 2048-byte main area.
void PutSpare(Bytes& page, int kind) {
    uint8_t* spare = page.data() + 2048;
    std::fill(spare, spare + 64, 0xFF);
    spare[1] = 0x00;
    if (kind == 1) spare[8] = 0x00;
    for (int s = 0; s < 4; ++s) {
        Code(page.data() + 512 * s, spare + 16 + 8 * s);
        spare[23 + 8 * s] = 0x00;
    }
    Bytes own(512, 0xFF);
    std::copy(spare + 4, spare + 48, own.begin());
    Code(own.data(), spare + 48);
    spare[55] = 0x00;
    std::copy(spare + 48, spare + 56, spare + 56);
}

struct Context {
    uint32_t bank = 0, q = 49, current = 3, bad_count = 0;
    std::map<uint32_t, uint16_t> entries;  // index -> value; all others 0
    Blocks recorded;                       // clear their bitmap groups
    Bytes candidates = {0, 0, 0, 0};
};

Bytes ContextPage(const Context& c, uint32_t page_bytes) {
    Bytes page(page_bytes, 0xFF);
    std::fill(page.begin(), page.begin() + 2048, 0x00);
    StoreLE32(&page[0], c.bank);
    for (uint32_t k = 0; k < 10; ++k) StoreLE16(&page[4 + 2 * k], static_cast<uint16_t>(c.q + k));
    std::fill(page.begin() + 24, page.begin() + 134, 0xFF);
    StoreLE32(&page[136], 0xFFFFFFFF);
    StoreLE32(&page[140], c.current);
    StoreLE16(&page[144], static_cast<uint16_t>(c.bad_count));
    StoreLE16(&page[150], static_cast<uint16_t>(c.bad_count));
    for (const auto& [n, v] : c.entries) StoreLE16(&page[152 + 2 * n], v);
    std::fill(page.begin() + 1752, page.begin() + 2008, 0xFF);
    for (uint32_t b : c.recorded) page[1752 + b / 64] &= static_cast<uint8_t>(~(0x80u >> (b / 8 % 8)));
    std::copy(c.candidates.begin(), c.candidates.end(), page.begin() + 2008);
    PutSpare(page, 1);
    return page;
}

Bytes CandidatePage(const Bytes& candidates, uint32_t page_bytes) {
    Bytes page(page_bytes, 0xFF);
    std::copy(candidates.begin(), candidates.end(), page.begin());
    PutSpare(page, 0);
    return page;
}

class PocketMoryJobTest : public test::SchemeJobTest {
protected:
    // The scheme's geometry: an 8-bit bus (its spare's 0xFF 0x00 is no mark
    // there) and a main area of 2048 bytes.
    PocketMoryJobTest() { UseDevice("X8_2048_64"); }

    static constexpr uint32_t kImageBlocks = 57;
    // The logical blocks the program list leaves enabled (not the pads, not the reserve).
    static Blocks Programmed() {
        Blocks b = {0, 1, 2, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 21};
        for (uint32_t l = 49; l < 57; ++l) b.push_back(l);
        return b;
    }

    std::string Run(const Settings& extra = {}) {
        Begin(kPocketMory, AreaSettings(kLayout) + extra);
        Bytes image = DeviceImage(kImageBlocks);
        std::fill(image.begin() + At(kReserve, 0), image.begin() + At(49, 0), 0xFF);
        SetImage(image);
        return Road({{0, kImageBlocks}});
    }

    void ExpectSocket(int dut, const std::map<uint32_t, uint32_t>& moved, uint32_t toc, const Context& c) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement placement;
        for (uint32_t l : Programmed()) placement[l] = moved.count(l) ? moved.at(l) : l;
        placement[2] = toc;
        uint32_t k = 0;
        while (c.candidates[k] != 0) ++k;
        placement[21] = 21 + k;
        PageMap generated;
        generated[{0, Pages() - 2}] = CandidatePage(c.candidates, PageBytes());
        generated[{21 + k, 0}] = ContextPage(c, PageBytes());
        ExpectFlash(dut, placement, generated);
        for (const auto& [l, p] : placement) EXPECT_EQ(Translate(l)[dut], p) << l;
    }
};

TEST_F(PocketMoryJobTest, EachAreaFollowsItsRuleAndEachSocketGetsItsContext) {
    // DUT 1: TOC block 2, pair 5-6, area-4 block 12, candidate 21, the first
    // reserve block, area-7 block 50 and block 900 beyond area 7's pairs.
    BadBlocks(1, {2, 6, 12, 21, kReserve, 50, 900});
    // DUT 3: an area-7 block above the reserve's first entry, a bad pair block at the end of area 3.
    BadBlocks(3, {9, 52});
    // The data-file mark check on, as by default: the generated pages pass it.
    ASSERT_EQ(Run({{"Check BB Marker In DataFile", 1}}), "");

    ExpectSocket(0, {}, 2, Context{});
    ExpectSocket(2, {}, 2, Context{});

    Context c1;
    c1.current = 0;  // candidate 1
    c1.bad_count = 5;  // 12, 21, 29, 50, 900
    c1.entries = {{0, 0xFFFF}, {1, 12}, {2, 50}, {3, 900}};
    c1.recorded = {12, 50, 900};
    c1.candidates = {1, 0, 0, 0};
    // The bad reserve block is passed over: 12 and 50 take the next two.
    ExpectSocket(1, {{5, 7}, {6, 8}, {7, 9}, {8, 10}, {12, kReserve + 1}, {50, kReserve + 2}}, 3, c1);

    Context c3;
    c3.bad_count = 1;
    c3.entries = {{0, 52}};
    c3.recorded = {52};
    // Pairs 5-6 and 7-8 hold area 3's four blocks; 9-10 is not needed.
    ExpectSocket(3, {{52, kReserve}}, 2, c3);
    EXPECT_TRUE(Host().SocketFailures().empty());
    // The pads and the reserve stay out of the program list; so does area 7's pad up to its end.
    for (uint32_t b : {3u, 4u, 9u, 10u, 17u, 20u, 22u, 28u, kReserve, 48u, 57u, 1023u})
        EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, b)) << b;
    for (uint32_t b : {0u, 2u, 5u, 16u, 21u, 49u, 56u}) EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, b)) << b;
    // A new job on the programmed devices finds the factory bad blocks alone
    // (the context page's spare byte 0 is 0xFF), and verifies every socket.
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), (Blocks{2, 6, 12, 21, kReserve, 50, 900}));
    EXPECT_EQ(ListedBad(3), (Blocks{9, 52}));
    EXPECT_EQ(Windows(false, {{0, kImageBlocks}}), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
}

TEST_F(PocketMoryJobTest, AreaSevenToTheDeviceEndAndAnOpenTocEndRun) {
    // One bank: area 7 may end at the device's block count, and a TOC End of
    // all ones has no end; both run as any other layout.
    BadBlocks(1, {2, 3, 52});
    ASSERT_EQ(Run({{"PocketMory 7 End", 1024}, {"PocketMory 2 End", 0xFFFFFFFF}}), "");
    ExpectSocket(0, {}, 2, Context{});
    Context c1;
    c1.bad_count = 1;
    c1.entries = {{0, 52}};
    c1.recorded = {52};
    // The TOC takes its first good block, 4.
    ExpectSocket(1, {{52, kReserve}}, 4, c1);
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 1023));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(Windows(false, {{0, kImageBlocks}}), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
}

// Refused before anything is programmed: every socket's flash stays erased.
TEST_F(PocketMoryJobTest, RefusesWhatItCannotBuildBeforeProgramming) {
    const struct {
        const char* name;
        const char* device;
        Settings change;
        const char* message;
    } cases[] = {
        {"area 7 ending far below its start", "X8_2048_64", {{"PocketMory 7 End", 0}},
         "PocketMory 7 End lies below PocketMory 7 Start."},
        {"area 7 from 500 to 100", "X8_2048_64", {{"PocketMory 7 Start", 500}, {"PocketMory 7 End", 100}},
         "PocketMory 7 End lies below PocketMory 7 Start."},
        {"a main area below the context", "X8_512_16", {},
         "A main area of 512 bytes cannot hold the VFL context of 2012 bytes."},
        {"a 16-bit device", "SAM_K521Hxxx_BGA", {},
         "Samsung PocketMory Filesystem needs an 8-bit device with \"Check BB Marker In DataFile\" on: on a "
         "16-bit device its VFL context page's spare (0xFF 0x00) is a bad-block mark."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseDevice(c.device);
        const std::string road = Run(c.change);
        EXPECT_EQ(road.rfind("Initialize: error 553 at ", 0), 0u) << road;
        const std::string message = c.message;
        EXPECT_EQ(road.substr(road.size() - std::min(road.size(), message.size())), message);
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
            for (uint32_t b : {0u, 21u, 49u}) EXPECT_TRUE(Erased(dut, b, 0)) << dut << " " << b;
    }
}

TEST_F(PocketMoryJobTest, CandidatesPageIsPage126OfA128PageBlock) {
    UseDevice("X8_2048_64_128P");
    BadBlocks(0, {22, 53});
    BadBlocks(2, {21, 22, 23, 24});  // no good candidate: that socket alone fails
    ASSERT_EQ(Run(), "");
    Context c0;
    c0.bad_count = 2;
    c0.entries = {{0, 53}};
    c0.recorded = {53};
    c0.candidates = {0, 1, 0, 0};
    ExpectSocket(0, {{53, kReserve}}, 2, c0);
    ExpectSocket(1, {}, 2, Context{});
    ExpectSocket(3, {}, 2, Context{});
    EXPECT_EQ(Flash(0, 0, 126), CandidatePage(c0.candidates, PageBytes()));
    ASSERT_FALSE(Host().SocketFailures().empty());
    for (const auto& failure : Host().SocketFailures()) EXPECT_EQ(failure.mask, 1u << 2);
    const auto& log = Host().EventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "No good VFL context block on DUT2 \n"), 1);
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), (Blocks{22, 53}));
}

class PocketMoryTest : public bbtest::SchemeFixture {
protected:
    void Settle(const Settings& settings) {
        for (const auto& [name, value] : settings) Setting(name, value);
    }
};

TEST_F(PocketMoryTest, BadBlocksAboveHalfTheDeviceAreReplacedToo) {
    // One bank of 1024 blocks, bad blocks 50 and 60 in area 4, 400 and 900 in area 7.
    Settle(AreaSettings({{0, 1, 2, 0}, {2, 4, 1, 0}, {5, 10, 4, 0}, {11, 100, 80, 0}, {101, 108, 1, 0},
                         {109, 199, 90, 0}, {200, 1023, 800, 0}}));
    Build(kPocketMory, bbtest::Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{0, {50, 60, 400, 900}}}));
    EXPECT_EQ(Translation(0, 50, 1), Blocks{109});
    EXPECT_EQ(Translation(0, 60, 1), Blocks{110});
    EXPECT_EQ(Translation(0, 400, 1), Blocks{111});
    EXPECT_EQ(Translation(0, 900, 1), Blocks{112});
    EXPECT_EQ(Translation(1, 900, 1), Blocks{900});
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(PocketMoryTest, ReserveTakesAsManyBadBlocksAsItHasGoodBlocks) {
    // Four reserve blocks, 29-32.
    Settle(AreaSettings({{0, 1, 2, 0}, {2, 4, 1, 0}, {5, 10, 4, 0}, {11, 20, 6, 0}, {21, 28, 1, 0},
                         {29, 33, 4, 0}, {33, 1023, 8, 0}}));
    Build(kPocketMory, bbtest::Geometry::X8LargePage());
    // DUT 3: four to replace, DUT 2: five; DUT 1: a bad reserve block and
    // three to replace, DUT 0: the same and one more.
    ASSERT_FALSE(ReportBadBlocks(
        {{3, {11, 12, 13, 34}}, {2, {11, 12, 13, 14, 34}}, {1, {11, 12, 30, 34}}, {0, {11, 12, 13, 30, 34}}}));
    EXPECT_EQ(Translation(3, 11, 3), (Blocks{29, 30, 31}));
    EXPECT_EQ(Translation(3, 34, 1), Blocks{32});
    EXPECT_EQ(Translation(1, 11, 2), (Blocks{29, 31}));
    EXPECT_EQ(Translation(1, 34, 1), Blocks{32});
    std::vector<uint8_t> failed;
    for (const auto& f : SocketFailures()) failed.push_back(f.mask);
    EXPECT_EQ(failed, (std::vector<uint8_t>{1u << 0, 1u << 2}));
    EXPECT_EQ(EventLines("Not enough blocks in VFS"),
              (std::vector<std::string>{"Not enough blocks in VFS reserved area on DUT4 \n",
                                        "Not enough blocks in VFS reserved area on DUT2 \n"}));
}

TEST_F(PocketMoryTest, ContextAndMapAgreeOnTheCandidatesOfEachFactor) {
    // Option 1 bit 16: the candidates are every second block, 21, 23, 25, 27.
    std::vector<Area> layout = kLayout;
    layout[0].option = 0x10000;
    Settle(AreaSettings(layout));
    Build(kPocketMory, bbtest::Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{0, {21, 24}}, {1, {21, 22, 23}}}));
    EXPECT_EQ(Translate(21), (Blocks{23, 25, 21, 21}));
    const Bytes page = PageBytes(0, 21, 0);
    EXPECT_EQ(bbtest::Slice(page, 2008, 4), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(LoadLE32(&page[140]), 0u);
    EXPECT_EQ(LoadLE16(&page[4]), 49u / 2);
    EXPECT_EQ(bbtest::Slice(PageBytes(1, 21, 0), 2008, 4), (Bytes{1, 1, 0, 0}));
}

TEST_F(PocketMoryTest, TwoBanksKeepTheirOwnContexts) {
    // Option 1 bit 24: two banks of 512 blocks; bank 1's logical blocks from End7 + 1 = 512.
    std::vector<Area> layout = kLayout;
    layout[0].option = 0x01000000;
    layout[6].end = 511;
    Settle(AreaSettings(layout));
    Build(kPocketMory, bbtest::Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{0, {512 + 12}}}));
    EXPECT_EQ(Translate(512 + 12), (Blocks{512 + kReserve, 512 + 12, 512 + 12, 512 + 12}));
    EXPECT_EQ(Translate(12), (Blocks{12, 12, 12, 12}));
    const Bytes bank1 = PageBytes(0, 512 + 21, 0);
    EXPECT_EQ(LoadLE32(&bank1[0]), 1u);
    EXPECT_EQ(LoadLE16(&bank1[152]), 12u);
    EXPECT_EQ(LoadLE16(&PageBytes(0, 21, 0)[152]), 0u);
}

TEST_F(PocketMoryTest, RefusesLayoutsItCannotBuild) {
    const struct {
        const char* name;
        Settings change;
        const char* message;
    } cases[] = {
        {"end beyond the device", {{"PocketMory 4 End", 1025}}, "Partition End Address exceeds device size."},
        {"areas out of order", {{"PocketMory 4 Start", 8}}, "PocketMory 4 Start lies inside area 3."},
        {"area 7 beyond the bank", {{"PocketMory 1 Option", 0x01000000}}, "PocketMory 7 End lies beyond the bank of 512 blocks."},
        {"area 7 longer than its end", {{"PocketMory 7 Length", 976}}, "PocketMory 7 Length reaches beyond PocketMory 7 End."},
        {"reserve beyond the context", {{"PocketMory 7 Start", 830}}, "PocketMory 6 holds more than 800 reserve blocks."},
        {"TOC end before its start", {{"PocketMory 2 End", 1}}, "PocketMory 2 End lies before PocketMory 2 Start or beyond the bank."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settle(AreaSettings(kLayout) + c.change);
        const auto error = ErrorOf([&] { Build(kPocketMory, bbtest::Geometry::X8LargePage()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 553u);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    Settle(AreaSettings(kLayout));
    Host().RemoveSetting("PocketMory 5 Option");
    const auto error = ErrorOf([&] { Build(kPocketMory, bbtest::Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: PocketMory 5 Option");
}

}  // namespace
