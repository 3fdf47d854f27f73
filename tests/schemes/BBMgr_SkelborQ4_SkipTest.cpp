// "Skelbor Bad Block Management" (118) in whole jobs on a 4096-block device
// with pages of 2048 + 64 bytes: three fixed partitions skipping their bad
// blocks, and in pages 0-7 of block 0 each socket's system block with the
// bad blocks each partition stepped over, in four coded 528-byte sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/ReedSolomon520.h"
#include "support/SchemeFixture.h"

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
    // Read brings back the image blocks of the partitions.
    EXPECT_TRUE(std::equal(Image().begin() + Offset(1, 0), Image().begin() + Offset(10, 0), ReadBack().begin() + Offset(1, 0)));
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

}  // namespace
