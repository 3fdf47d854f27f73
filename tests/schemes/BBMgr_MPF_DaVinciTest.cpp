// "MPF - Davinci" (284) in jobs on the simulated programmer: bad blocks kept
// in place in the boot partitions, skipped in the others, left out below the
// kernel block; the boot signature check; the partition table in the log.
#include <gtest/gtest.h>

#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using test::QmpPart;
using test::QmpPartitions;
using test::operator+;
using Bytes = test::SchemeJobTest::Bytes;

constexpr uint32_t kDaVinci = 284;
constexpr uint32_t kImageBlocks = 90;
const std::vector<QmpPart> kLayout = {{0, 1, 2}, {2, 9, 6}, {10, 59, 40}, {60, 99, 30}};

class DaVinciTest : public test::SchemeJobTest {
protected:
    // The image with the boot signature in page 0 of block 1 unless `signature` is false.
    void Start(const test::Settings& extra = {}, bool signature = true) {
        Begin(kDaVinci, QmpPartitions(kLayout) + extra);
        Bytes image = RandomImage(kImageBlocks);
        const size_t at = Offset(1, 0);
        image[at + 1] = 0xED;
        image[at + 2] = signature ? 0xAC : 0x00;
        image[at + 3] = 0xA1;
        SetImage(image);
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    }
    bool Logged(const std::string& line) { return test::Contains(Host().EventLog(), line); }
};

TEST_F(DaVinciTest, BootAreaKeepsPlacesAndTheRestSkips) {
    BadBlocks(1, {5});   // boot partition 1
    BadBlocks(2, {20});  // partition 2, below the kernel block
    BadBlocks(3, {70});  // partition 3, above the kernel block
    Start();
    ASSERT_EQ(EraseProgramVerify({{0, kImageBlocks}}), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());
    // DUT 1: block 5 is not written, block 6 keeps its own data.
    EXPECT_EQ(Flash(1, 4, 0), ImagePage(4, 0));
    EXPECT_EQ(Flash(1, 6, 0), ImagePage(6, 0));
    EXPECT_TRUE(Logged("Device bad block igored DUT 3 block#: 5"));
    // DUT 2: logical 20 is left out; the later data moves up by one.
    EXPECT_TRUE(Erased(2, 21, 0));
    EXPECT_EQ(Flash(2, 22, 3), ImagePage(21, 3));
    EXPECT_EQ(Flash(2, 50, 0), ImagePage(49, 0));
    EXPECT_TRUE(Logged("SKT:2, Blocks mapped 20 --> 21"));
    // DUT 3: at or above the kernel block a bad block is skipped, not dropped.
    EXPECT_EQ(Flash(3, 71, 0), ImagePage(70, 0));
    EXPECT_EQ(Flash(3, 90, 63), ImagePage(89, 63));
    EXPECT_TRUE(Logged("SKT:1, Blocks mapped 70 --> 71"));
    // Data of partition 3 ends at block 89; the rest is not programmed.
    EXPECT_EQ(Flash(0, 89, 0), ImagePage(89, 0));
    EXPECT_TRUE(Erased(0, 90, 0));
    // The log is quiet about bad blocks kept in place at debug level 1.
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "BB found & ignored"));
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "--> Not used"));
}

TEST_F(DaVinciTest, PartitionTablePerSocket) {
    BadBlocks(1, {5});
    Start({{"Debug Messages in Eventlog", 2}});
    EXPECT_TRUE(Logged("Skt P StartB EndB Size BB"));
    EXPECT_TRUE(Logged("  3 1    2    9    6    1"));
    EXPECT_TRUE(Logged("  4 3   60   99   30    0"));
    EXPECT_TRUE(Logged("BB found & ignored for Skt: 3 P: 1 i:0 LogB:    5 Map2:    5 EndP:    9"));
    EXPECT_TRUE(Logged("SKT:3, Blocks mapped 5 --> Not used"));
}

TEST_F(DaVinciTest, BootPartitionWithoutAGoodBlockFailsItsSocket) {
    BadBlocks(0, {2, 3, 4, 5, 6, 7, 8, 9});
    Start();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x01);
    EXPECT_TRUE(Logged("Not enough good blocks in partition 1 on DUT4 \n"));
}

TEST_F(DaVinciTest, ImageWithoutTheBootSignatureIsRefused) {
    Start({}, false);
    EXPECT_NE(EraseProgramVerify({{0, 3}}), ALG_OK);
    ASSERT_TRUE(LastError());
    EXPECT_EQ(LastError()->code, 552);
    EXPECT_EQ(LastError()->message, "Signature missing in image.");
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Image does not have proper Signature- ED  0 A1"));
    EXPECT_TRUE(Erased(0, 1, 0));
}

TEST_F(DaVinciTest, PartitionAfterAnUnusedOneIsAnOverlap) {
    Begin(kDaVinci, QmpPartitions({{0, 1, 2}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {10, 59, 40}}));
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, "Partition overlap.");
}

}  // namespace
