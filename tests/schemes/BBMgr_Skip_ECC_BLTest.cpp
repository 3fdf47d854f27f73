// "Skip ECC BL" (261) in jobs on the simulated programmer: the boot block
// list in page 0 of block 0 per socket with its SmartMedia codes, the skip
// inside the partitions and the gaps left out of the program list.
#include <gtest/gtest.h>

#include "ecc/SmartMediaEcc.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using test::QmpPartitions;
using test::operator+;
using Bytes = test::SchemeJobTest::Bytes;

constexpr uint32_t kEccBl = 261;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;


class EccBlTest : public test::SchemeJobTest {
protected:
    void Start() {
        // The codes take spare byte 0 of page 0, where the image check expects an erased mark.
        Begin(kEccBl, QmpPartitions({{0, 20, 16}, {21, 40, 10}}) + test::Settings{{"Check BB Marker In DataFile", 0}});
        SetImage(RandomImage(31));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK);
        ASSERT_EQ(EraseProgramVerify({{0, 31}}), ALG_OK) << LastErrorText();
    }

    // Page 0 of block 0 on DUT `dut`: the image with `list` at bytes 8 to 39 and the codes in the spare.
    void ExpectPage0(int dut, const Bytes& list) {
        Bytes expected = ImagePage(0, 0);
        std::copy(list.begin(), list.end(), expected.begin() + 8);
        std::fill(expected.begin() + kMain, expected.end(), 0xFF);
        for (int j = 0; j < 8; ++j) {
            uint8_t e1, e2, e3;
            SmartMediaEcc21(expected.data() + 256 * j, &e1, &e2, &e3);
            expected[kMain + 4 * j] = e2;
            expected[kMain + 4 * j + 1] = e1;
            expected[kMain + 4 * j + 2] = e3;
        }
        EXPECT_EQ(Flash(dut, 0, 0), expected) << "DUT " << dut;
    }
};

TEST_F(EccBlTest, BootListOfEachSocketWithItsCodes) {
    BadBlocks(2, {3});
    Start();
    Bytes straight;
    for (uint8_t b = 1; b <= 32; ++b) straight.push_back(b);
    ExpectPage0(0, straight);
    // DUT 2: block 3 skipped. Logical 20 finds no good block in partition 0 (it carries no data), and the
    // list names the block the skip walk reaches, 21, as the boot loader counts; partition 1 in place.
    Bytes skipped = {1, 2};
    for (uint8_t b = 4; b <= 20; ++b) skipped.push_back(b);
    skipped.push_back(21);
    for (uint8_t b = 21; b <= 32; ++b) skipped.push_back(b);
    ExpectPage0(2, skipped);
    // Every other page carries the image unchanged.
    EXPECT_EQ(Flash(2, 0, 1), ImagePage(0, 1));
    EXPECT_EQ(Flash(2, 4, 0), ImagePage(3, 0));
}

TEST_F(EccBlTest, GapsBetweenThePartitionsDataAreNotProgrammed) {
    BadBlocks(1, {22});
    Start();
    EXPECT_EQ(Flash(0, 15, 0), ImagePage(15, 0));
    EXPECT_TRUE(Erased(0, 16, 0));
    EXPECT_TRUE(Erased(0, 20, 0));
    EXPECT_EQ(Flash(1, 21, 0), ImagePage(21, 0));
    EXPECT_EQ(Flash(1, 23, 0), ImagePage(22, 0));
    EXPECT_EQ(Flash(1, 31, 63), ImagePage(30, 63));
    EXPECT_TRUE(Erased(0, 31, 0));
}

TEST_F(EccBlTest, EndBeyondTheDeviceIsRefused) {
    Begin(kEccBl, QmpPartitions({{0, 1024, 16}}));
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, "Partition End Address exceeds device size.");
}

}  // namespace
