// "Skelbor Bad Block Management" (118) in whole jobs on a 4096-block device
// with pages of 2048 + 64 bytes and on a 2048-block device of 8-page blocks
// (images reaching data 2 stay small): three fixed partitions skipping their
// bad blocks, and in pages 0-7 of block 0 each socket's system block with the
// bad blocks each partition stepped over, in four coded 528-byte sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/ReedSolomon520.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kSkelbor = 118;
const char kBoot[] = "Skelbor_Skip: Boot and DMSS Size (in blocks)";
const char kData1[] = "Skelbor_Skip: Data 1 Size (in blocks)";
const char kData2[] = "Skelbor_Skip: Data 2 Size (in blocks)";

void PutLE32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The system block of the three records (bad block numbers), as the file system reads it.
Bytes SystemBlock(const std::vector<Blocks>& records) {
    Bytes s(16384, 0xFF);
    const char version[] = "ZRWDX_SYS_FAT_100S";
    std::memcpy(&s[0], version, sizeof version);
    std::memcpy(&s[0x3E00], version, sizeof version);
    const uint32_t words[][2] = {{512, 3},           {516, 13},  {520, 11},   {528, 0x00010001},
                                 {532, 16},          {536, 6128}, {692, 0x00010001}, {696, 6144},
                                 {700, 10240},       {856, 0x00010001}, {860, 16384}, {864, 16384}};
    for (const auto& w : words) PutLE32(s, w[0], w[1]);
    for (size_t p = 0; p < 3; ++p) {
        const size_t at = 2560 + 2048 * p;
        std::memcpy(&s[at], "ZRWDX1S0", 8);
        PutLE32(s, at + 8, static_cast<uint32_t>(records[p].size()));
        for (size_t k = 0; k < records[p].size(); ++k) PutLE32(s, at + 12 + 4 * k, records[p][k] * 16);
        std::memcpy(&s[at + 2040], "ZRWDX1S0", 8);
    }
    return s;
}

// Raw page i of block 0: slice i in four sectors, bytes 2000-2003 of the
// first two slices in sector 0's spare, each sector coded over its first 520 bytes.
Bytes RawPage(const Bytes& system, uint32_t i) {
    Bytes raw(2112, 0xFF), out(2112, 0xFF);
    for (uint32_t c = 0; c < 4; ++c) std::copy_n(&system[2048 * i + 512 * c], 512, &raw[528 * c]);
    if (i < 2) {
        std::copy_n(&system[2048 * i + 2000], 4, &raw[512]);
        std::fill_n(&raw[2048], 4, 0xFF);
    }
    for (uint32_t c = 0; c < 4; ++c) shm_gen_ecc520(&raw[528 * c], &out[528 * c]);
    return out;
}

class SkelborJobTest : public test::ReserveRoadJobTest {
protected:
    SkelborJobTest() { UseDevice("X16_4096B_3ROW"); }
};

TEST_F(SkelborJobTest, PartitionsSkipTheirBadBlocksAndBlockZeroCarriesEachSocketsRecords) {
    BadBlocks(1, {3, 384, 385, 1030});  // one in each partition, two adjacent in data 1
    BadBlocks(2, {1500, 1501});         // data 2 one over its room: fails alone
    BadBlocks(3, {2040});               // data 2 at its limit: passes
    Begin(kSkelbor, {{kBoot, 10}, {kData1, 10}, {kData2, 1022}});
    SetImage(DeviceImage(1036));
    ASSERT_EQ(SchemeJobTest::Road({{0, 12}, {384, 12}, {1024, 12}}), "");

    auto expect = [&](int dut, const std::vector<Blocks>& records, const BlockPlacement& moved) {
        BlockPlacement placement;
        for (uint32_t l = 0; l < 10; ++l) placement[l] = l;
        for (uint32_t l = 384; l < 394; ++l) placement[l] = l;
        for (uint32_t l = 1024; l < 1036; ++l) placement[l] = l;
        for (const auto& [l, p] : moved) placement[l] = p;
        const Bytes system = SystemBlock(records);
        PageMap generated;
        for (uint32_t i = 0; i < 8; ++i) generated[{0, i}] = RawPage(system, i);
        ExpectFlash(dut, placement, generated);
    };
    expect(0, {{}, {}, {}}, {});
    BlockPlacement moved1;
    for (uint32_t l = 3; l < 10; ++l) moved1[l] = l + 1;
    for (uint32_t l = 384; l < 394; ++l) moved1[l] = l + 2;
    for (uint32_t l = 1030; l < 1036; ++l) moved1[l] = l + 1;
    expect(1, {{3}, {384, 385}, {1030}}, moved1);
    expect(3, {{}, {}, {2040}}, {});
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 2}));
    EXPECT_EQ(EventLines("Device Block"), (std::vector<std::string>{"Device Block in block map exceeds device area end."}));
    EXPECT_TRUE(Erased(2, 0, 0));
    // Pages 0 and 1 carry slice bytes 2000-2003 in sector 0's spare (coded in
    // reversed groups), raw bytes 2048-2051 are 0xFF; page 2 has 0xFF there.
    const Bytes system = SystemBlock({{}, {}, {}});
    EXPECT_EQ(Flash(0, 0, 1)[512], system[2048 + 2003]);
    EXPECT_EQ(Flash(0, 0, 2)[512], 0xFF);
    // Read brings back the image blocks of the partitions, as DUT 0's flash holds them.
    EXPECT_TRUE(std::equal(Image().begin() + Offset(1, 0), Image().begin() + Offset(10, 0), ReadBack().begin() + Offset(1, 0)));
    ExpectReadIsFlash(0, {{1, 9}, {384, 10}, {1024, 12}});
}

class SkelborTest : public bbtest::SchemeFixture {
protected:
    void Sizes(uint32_t boot, uint32_t data1, uint32_t data2) {
        Setting(kBoot, boot);
        Setting(kData1, data1);
        Setting(kData2, data2);
    }
};

TEST_F(SkelborTest, SizesAndDevicesTheLayoutDoesNotTakeAreRefused) {
    struct Case {
        uint32_t boot, data1, data2;
        Geometry geometry;
        const char* message;
    };
    const Geometry big = Geometry().Blocks(4096).BadMax(80);
    const Case cases[] = {
        {385, 10, 10, big, "Too many bytes in Boot and DMSS Code"},
        {10, 641, 10, big, "Data 1 Size too large"},
        {10, 10, 1024, big, "Data 2 Size too large"},
        {10, 10, 10, Geometry(), "Skelbor Bad Block Management needs a device of at least 2047 blocks with pages of 2048 + 64 bytes."},
        {10, 10, 10, Geometry::X8SmallPage().Blocks(4096),
         "Skelbor Bad Block Management needs a device of at least 2047 blocks with pages of 2048 + 64 bytes."},
    };
    for (const Case& c : cases) {
        Sizes(c.boot, c.data1, c.data2);
        auto error = ErrorOf([&] { Build(kSkelbor, c.geometry); });
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
}

// A partition whose record is full fails its socket instead of writing into
// the closing marker; the other sockets keep their records.
TEST_F(SkelborTest, ARecordThatWouldOverflowFailsOnlyItsSocket) {
    Sizes(10, 10, 500);
    Build(kSkelbor, Geometry().Blocks(4096).BadMax(600));
    Blocks full, over;
    for (uint32_t b = 1024; b < 1024 + 507; ++b) full.push_back(b);
    over = full;
    over.push_back(1024 + 507);
    EXPECT_FALSE(ReportBadBlocks({{0, full}, {1, over}}));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(Translate(1024)[0], 1024u + 507u);
}

// When the host answers that no socket is left, the bad-block step says so.
TEST_F(SkelborTest, AHostStopEndsTheBadBlockStep) {
    Sizes(10, 10, 1023);
    Build(kSkelbor, Geometry().Blocks(4096).BadMax(80));
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{2, {1500}}}));
    EXPECT_EQ(EventLines("Device Block"), (std::vector<std::string>{"Device Block in block map exceeds device area end."}));
}

// ---- on 2048 blocks of 8 pages ----

constexpr char kSmallBlocks[] = "X8_2048B_8P";

test::Settings SizeSettings(uint32_t boot, uint32_t data1, uint32_t data2) {
    return {{kBoot, boot}, {kData1, data1}, {kData2, data2}};
}

class SkelborSmallBlockJobTest : public test::SchemeJobTest {
protected:
    SkelborSmallBlockJobTest() { UseDevice(kSmallBlocks); }

    static PageMap SystemPages(const std::vector<Blocks>& records) {
        const Bytes system = SystemBlock(records);
        PageMap pages;
        for (uint32_t i = 0; i < 8; ++i) pages[{0, i}] = RawPage(system, i);
        return pages;
    }
    // Each partition's logical blocks from `first` on the physical blocks given (block 0 is generated).
    static BlockPlacement Placement(std::initializer_list<std::pair<uint32_t, Blocks>> parts) {
        BlockPlacement placement;
        for (const auto& [first, phys] : parts)
            for (size_t k = 0; k < phys.size(); ++k)
                if (first + k != 0) placement[first + static_cast<uint32_t>(k)] = phys[k];
        return placement;
    }
};

// Data 2's walk goes on over its unused blocks as far as the job could
// program (2048 - 40 blocks here), so its record lists 1500 though data 2
// uses three blocks; 2030 lies past the walk's end.
TEST_F(SkelborSmallBlockJobTest, WholeRoadWithEachPartitionsRecordAndASecondPowerUp) {
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {2, 385, 386}, {384, 1025, 2030}, {3, 1024, 1500}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Begin(kSkelbor, SizeSettings(4, 3, 3));
    SetImage(DeviceImage(1027));
    ASSERT_EQ(Road({}, 16), "");
    EXPECT_TRUE(Host().SocketFailures().empty());

    const std::vector<Blocks> records[MAX_SOCKET_NUM] = {
        {{}, {}, {}}, {{2}, {385, 386}, {}}, {{}, {384}, {1025}}, {{3}, {}, {1024, 1500}}};
    const BlockPlacement placement[MAX_SOCKET_NUM] = {
        Placement({{0, {0, 1, 2, 3}}, {384, {384, 385, 386}}, {1024, {1024, 1025, 1026}}}),
        Placement({{0, {0, 1, 3, 4}}, {384, {384, 387, 388}}, {1024, {1024, 1025, 1026}}}),
        Placement({{0, {0, 1, 2, 3}}, {384, {385, 386, 387}}, {1024, {1024, 1026, 1027}}}),
        Placement({{0, {0, 1, 2, 4}}, {384, {384, 385, 386}}, {1024, {1025, 1026, 1027}}}),
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, placement[dut], SystemPages(records[dut]));
    }
    // Read hands back the programmed blocks; padding is not read.
    for (uint32_t L : {1u, 3u, 386u, 1026u}) {
        const size_t at = At(L, 0);
        EXPECT_TRUE(std::equal(Image().begin() + at, Image().begin() + at + BlockBytes(), ReadBack().begin() + at)) << L;
    }
    const size_t pad = At(100, 0);
    EXPECT_TRUE(std::all_of(ReadBack().begin() + pad, ReadBack().begin() + pad + BlockBytes(),
                            [](uint8_t b) { return b == 0xFF; }));

    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
        ExpectFlash(dut, placement[dut], SystemPages(records[dut]));
    }
}

// Without a boot partition block 0 still carries the system block (and is
// not left as padding the job programs).
TEST_F(SkelborSmallBlockJobTest, WithoutABootPartitionBlockZeroStillHoldsTheSystemBlock) {
    BadBlocks(0, {500});
    Begin(kSkelbor, SizeSettings(0, 2, 0));
    SetImage(DeviceImage(386));
    ASSERT_EQ(Road({}, 32), "");
    ExpectFlash(0, Placement({{384, {384, 385}}}), SystemPages({{}, {}, {}}));
    EXPECT_EQ(Translate(0), (Blocks{0, 0, 0, 0}));
}

// The socket one over the device's 40 bad blocks fails alone with the base
// rule's message; at the limit a socket passes, its data-2 walk stepping
// over all forty.
TEST_F(SkelborSmallBlockJobTest, OneSocketOverItsBadBlockAllowanceFailsAlone) {
    Blocks many;
    for (uint32_t b = 1100; b < 1141; ++b) many.push_back(b);
    BadBlocks(3, many);
    const Blocks forty(many.begin(), many.end() - 1);
    BadBlocks(1, forty);
    Begin(kSkelbor, SizeSettings(2, 1, 1));
    SetImage(DeviceImage(1025));
    ASSERT_EQ(Road({}, 64), "");
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "To many bad blocks on Skt1, need:42 blocks"), log.end());
    const BlockPlacement placement = Placement({{0, {0, 1}}, {384, {384}}, {1024, {1024}}});
    ExpectFlash(0, placement, SystemPages({{}, {}, {}}));
    ExpectFlash(2, placement, SystemPages({{}, {}, {}}));
    ExpectFlash(1, placement, SystemPages({{}, {}, forty}));
}

// The device's allowance of bad blocks all in the boot partition: all
// recorded in the order found, the last image block on physical 369;
// pages 2-7 carry 0xFF in sector 0's spare.
TEST_F(SkelborSmallBlockJobTest, EveryBadBlockOfALongBootPartitionIsRecorded) {
    Blocks bad;
    for (uint32_t b = 1; b <= 40; ++b) bad.push_back(b * 9);  // 9 .. 360
    BadBlocks(2, bad);
    Begin(kSkelbor, SizeSettings(330, 0, 0));
    SetImage(DeviceImage(330));
    ASSERT_EQ(Road({}, 40), "");
    const PageMap pages = SystemPages({bad, {}, {}});
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Flash(2, 0, i), pages.at({0, i})) << i;
    const Bytes page2 = Flash(2, 0, 2);
    EXPECT_EQ(Bytes(page2.begin() + 512, page2.begin() + 520), Bytes(8, 0xFF));
    EXPECT_EQ(Flash(2, 369, 0), ImagePage(329, 0));
    EXPECT_TRUE(Erased(2, 370, 0));
}

// Entries reaching slice bytes 2000-2003 of page 1 (entry 369 of the boot
// record) go to sector 0's spare; the mark bytes where they would lie stay
// erased.
TEST_F(SkelborTest, RecordEntriesBehindTheMarkBytesMoveToTheSpare) {
    Sizes(14, 10, 0);
    Build(kSkelbor, Geometry::Of(kSmallBlocks).BadMax(600));
    Blocks boot_bad;
    for (uint32_t b = 1; b <= 370; ++b) boot_bad.push_back(b);
    ASSERT_FALSE(ReportBadBlocks({{1, boot_bad}}));
    const Bytes page1 = PageBytes(1, 0, 1);
    // 370 x 16, low byte first, then the sector code's four-byte reversal.
    EXPECT_EQ(bbtest::Slice(page1, 512, 4), (Bytes{0x00, 0x00, 0x17, 0x20}));
    EXPECT_EQ(bbtest::Slice(page1, 2048, 4), Bytes(4, 0xFF));
    EXPECT_EQ(page1, RawPage(SystemBlock({boot_bad, {}, {}}), 1));
    EXPECT_EQ(Translate(13)[1], 383u);
}

// Data 2's blocks past what the job can program (2048 - 40) do not have to
// fit: thirty bad blocks in a full data 2 pass.
TEST_F(SkelborTest, DataTwoNeedsRoomOnlyForTheBlocksTheJobPrograms) {
    Sizes(10, 10, 1023);
    Build(kSkelbor, Geometry::Of(kSmallBlocks));
    Blocks bad;
    for (uint32_t b = 1100; b < 1130; ++b) bad.push_back(b);
    EXPECT_FALSE(ReportBadBlocks({{0, bad}}));
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Translate(2007)[0], 2037u);
}

TEST_F(SkelborTest, MissingSettingsAndOtherPageShapesAreRefused) {
    const char* device_text = "Skelbor Bad Block Management needs a device of at least 2047 blocks with pages of 2048 + 64 bytes.";
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint32_t>> settings;
        Geometry geometry;
        const char* message;
    };
    const Geometry fits = Geometry::Of(kSmallBlocks);
    const Case cases[] = {
        {"no boot size", {}, fits, "Missing parameter: Skelbor_Skip: Boot and DMSS Size (in blocks)"},
        {"no data 1 size", {{kBoot, 1}}, fits, "Missing parameter: Skelbor_Skip: Data 1 Size (in blocks)"},
        {"no data 2 size", {{kData1, 1}}, fits, "Missing parameter: Skelbor_Skip: Data 2 Size (in blocks)"},
        {"2046 blocks", {{kData2, 1}}, Geometry(fits).Blocks(2046), device_text},
        {"2048 + 128", {}, Geometry(fits).Page(2048, 128), device_text},
        {"4 pages a block", {}, Geometry(fits).Pages(4), device_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, value] : c.settings) Setting(name, value);
        auto error = ErrorOf([&] { Build(kSkelbor, c.geometry); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    Sizes(384, 640, 1023);
    EXPECT_FALSE(ErrorOf([&] { Build(kSkelbor, fits); }));
}

TEST_F(SkelborTest, NameAndLifetime) {
    ExpectNamedLifetime(kSkelbor, "Skelbor Bad Block Management", "BBMgr_SkelborQ4_Skip: dtor");
}

}  // namespace
