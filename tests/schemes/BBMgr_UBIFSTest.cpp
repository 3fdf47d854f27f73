// "UBIFS Multiple Partition Style" (282) in jobs on the simulated programmer:
// the layout from the partitioned image header, data skipped inside each
// partition, fill pages in page 0 of the free blocks of UBI partitions, and
// malformed headers refused before anything is switched or written.
#include <gtest/gtest.h>

#include <string>

#include "support/HostErrors.h"
#include "support/PartitionedImage.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;

constexpr uint32_t kUbifs = 282;

using Entry = test::ImagePartition;

class UbifsTest : public test::SchemeJobTest {
protected:
    // An image whose block 0 is the header of `entries` (count `count`), with
    // fill page p in page p + 1 and `data_blocks` data blocks after it.
    static Bytes HeaderImage(uint32_t count, const std::vector<Entry>& entries, uint32_t data_blocks) {
        Bytes image = RandomImage(1 + data_blocks, 3);
        // This device is 16 bits wide: the table's bytes lie swapped in pairs.
        test::WritePartitionedHeader(image, count, entries, true);
        for (uint32_t page = 1; page <= 15; ++page) std::fill_n(image.begin() + Offset(0, page) + MAIN_BYTES, 2, 0xFF);
        return image;
    }

    void Start(Bytes image) {
        Begin(kUbifs);
        SetImage(std::move(image));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    }

    // Physical block `phys` of DUT `dut` holds fill page `p` in page 0 and nothing after it.
    void ExpectFill(int dut, uint32_t phys, uint32_t p) {
        EXPECT_EQ(Flash(dut, phys, 0), ImagePage(0, p + 1)) << "DUT " << dut << " block " << phys;
        EXPECT_TRUE(Erased(dut, phys, 1)) << "DUT " << dut << " block " << phys;
    }
};

const std::vector<Entry> kTwoPartitions = {{0, 10, 0, 20, true}, {10, 5, 20, 8, false}};

TEST_F(UbifsTest, DataAndFillBlocksFromTheHeader) {
    BadBlocks(1, {3, 17, 18, 19});
    Start(HeaderImage(2, kTwoPartitions, 15));
    ASSERT_EQ(EraseProgramVerify({{0, 26}}), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
    // Image blocks 1 .. 10 onto partition 0, 11 .. 15 onto partition 1; the header block is not written.
    EXPECT_EQ(Flash(0, 0, 0), ImagePage(1, 0));
    EXPECT_EQ(Flash(0, 9, 63), ImagePage(10, 63));
    EXPECT_EQ(Flash(0, 20, 0), ImagePage(11, 0));
    EXPECT_EQ(Flash(0, 24, 63), ImagePage(15, 63));
    EXPECT_TRUE(Erased(0, 25, 0));
    // Partition 0's ten free blocks carry its fill page in page 0 only.
    for (uint32_t b = 10; b < 20; ++b) ExpectFill(0, b, 0);
    // DUT 1: the data skip block 3; the fill finds six good blocks, the last four have none.
    EXPECT_EQ(Flash(1, 4, 0), ImagePage(4, 0));
    EXPECT_EQ(Flash(1, 10, 0), ImagePage(10, 0));
    for (uint32_t b = 11; b < 17; ++b) ExpectFill(1, b, 0);
    EXPECT_EQ(Flash(1, 20, 0), ImagePage(11, 0));
    EXPECT_TRUE(Erased(1, 27, 0));
}

TEST_F(UbifsTest, PartitionWithTooManyBadBlocksFailsItsSocket) {
    BadBlocks(2, {21, 22, 23, 24});
    Start(HeaderImage(2, kTwoPartitions, 15));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x04);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Not enough blocks in partition 1 on SKT 2 \n"));
}

// An empty entry (LSize 0) between two partitions holds nothing; the plain
// partition after it keeps its data (logical 11-15 on blocks 20-24) and the
// UBI partition's fill follows all the data (logical 16-25).
TEST_F(UbifsTest, EmptyEntryLeavesThePartitionsAfterItInPlace) {
    BadBlocks(2, {21});
    Begin(kUbifs);
    SetImage(HeaderImage(3, {{0, 10, 0, 20, true}, {10, 0, 40, 4, false}, {10, 5, 20, 8, false}}, 15));
    ASSERT_EQ(Road({{0, 26}}), "");
    BlockPlacement data;
    for (uint32_t l = 1; l <= 10; ++l) data[l] = l - 1;
    PageMap fill;
    for (uint32_t b = 10; b < 20; ++b) fill[{b, 0}] = ImagePage(0, 1);
    BlockPlacement on0 = data, on2 = data;
    for (uint32_t l = 11; l <= 15; ++l) {
        on0[l] = l + 9;
        on2[l] = l == 11 ? 20 : l + 10;  // block 21 bad
    }
    for (int dut : {0, 1, 3}) ExpectFlash(dut, on0, fill);
    ExpectFlash(2, on2, fill);
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (uint32_t l = 11; l <= 15; ++l)
        EXPECT_TRUE(std::equal(Image().begin() + Offset(l, 0), Image().begin() + Offset(l + 1, 0),
                               ReadBack().begin() + Offset(l, 0)))
            << "logical " << l;
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(2), (Blocks{21}));
}

struct HeaderCase {
    const char* name;
    uint32_t count;
    std::vector<Entry> entries;
    const char* message;
};

class UbifsHeaderTest : public UbifsTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(UbifsHeaderTest, MalformedHeaderIsRefusedBeforeAnythingIsSwitched) {
    const HeaderCase& c = GetParam();
    Begin(kUbifs);
    SetImage(HeaderImage(c.count, c.entries, 15));
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, c.message);
    // The header block is still in the program list: nothing was switched.
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UbifsHeaderTest,
    ::testing::Values(
        HeaderCase{"NoPartition", 0, {}, "Image Error: Number of Partitions set to 0."},
        HeaderCase{"CountAboveTheTable", 16, kTwoPartitions,
                   "Image Error: Number of Partitions 16 above 15 is not supported."},
        HeaderCase{"CountFarAboveTheTable", 0x01000000, kTwoPartitions,
                   "Image Error: Number of Partitions 16777216 above 15 is not supported."},
        HeaderCase{"BlocksBeyondTheDevice", 2, {{0, 10, 0, 20, true}, {10, 5, 1020, 8, false}},
                   "Image Error: Partition 1 lies beyond the device."},
        HeaderCase{"SizeWrappingPastTheDevice", 1, {{0, 10, 100, 0xFFFFFFF0, true}},
                   "Image Error: Partition 0 lies beyond the device."},
        HeaderCase{"OverlappingDeviceRanges", 2, {{0, 10, 0, 20, true}, {10, 5, 15, 8, false}},
                   "Image Error: Partitions 0 and 1 overlap on the device."},
        HeaderCase{"OverlappingImageRanges", 2, {{0, 10, 0, 20, true}, {5, 5, 20, 8, false}},
                   "Image Error: Partition 1 data does not follow the data before it."},
        HeaderCase{"MoreDataThanBlocks", 1, {{0, 21, 0, 20, true}}, "Image Error: Partition 0 holds more data than blocks."},
        HeaderCase{"DataBeyondTheImage", 1, {{0, 1024, 0, 1024, false}},
                   "Image Error: Partition 0 data lies beyond the image."}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST_F(UbifsTest, FillBeyondTheImageIsClampedWhereverItIsUsed) {
    // Partition 0 fills the whole device: its fill range would run past the map.
    Start(HeaderImage(1, {{0, 10, 0, 1024, true}}, 10));
    ASSERT_EQ(EraseProgramVerify({{0, 12}, {1020, 4}}), ALG_OK) << LastErrorText();
    EXPECT_EQ(Flash(0, 9, 0), ImagePage(10, 0));
    ExpectFill(0, 10, 0);
    ExpectFill(0, 1020, 0);
    // The last image block's fill goes through block 0 onto the last device block.
    ExpectFill(0, 1023, 0);
}

}  // namespace
