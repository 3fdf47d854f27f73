// "NFC MPF" (129): the generic multi-partition layout with a fixed template
// judging the NAND controller's mark positions, on every page size.
#include <gtest/gtest.h>

#include <vector>

#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Geometry;

constexpr uint32_t UNUSED = 0xFFFFFFFF;
constexpr uint32_t kNfc = 129;

class NfcMpfTest : public bbtest::SchemeFixture {
protected:
    NfcMpfTest() {
        std::vector<bbtest::Part> parts(16, bbtest::Part{UNUSED, UNUSED, UNUSED});
        parts[0] = {0, 99, 90};
        bbtest::WritePartitions(Host(), "QMP Partition", 1, parts);
    }
    std::vector<uint16_t> Codes(size_t n) {
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        return std::vector<uint16_t>(codes, codes + n);
    }
};

TEST_F(NfcMpfTest, X8TemplateJudgesSpareBytesZeroAndFiftyThree) {
    std::vector<uint16_t> expected(55, SBM_SKIP);
    expected[0] = expected[53] = SBM_AND_FF00;
    expected[54] = SBM_END;
    Build(kNfc, Geometry::X8LargePage());
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Codes(55), expected);
}

TEST_F(NfcMpfTest, X8SmallPageTemplateJudgesTheMarkByteItsSpareHas) {
    Build(kNfc, Geometry::X8SmallPage());
    EXPECT_EQ(Codes(7), (std::vector<uint16_t>{0, 0, 0, 0, 0, 3, 15}));
}

TEST_F(NfcMpfTest, X16TemplateJudgesSpareWordsZeroAndFive) {
    Build(kNfc, Geometry());
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    EXPECT_EQ(Codes(7), (std::vector<uint16_t>{1, 0, 0, 0, 0, 1, 15}));
}

TEST_F(NfcMpfTest, TemplateIsBuiltWithTheObject) {
    Construct(kNfc, Geometry::X8LargePage());
    EXPECT_EQ(Codes(55).back(), SBM_END);
}

TEST_F(NfcMpfTest, BadBlocksAreFilledWithZeros) {
    Build(kNfc);
    EXPECT_TRUE(Scheme()->FillBadBlocksWithZeros());
}

// ---- whole jobs ----

class NfcMpfJobTest : public test::SchemeJobTest {};

// The factory marks of a 512 + 16-byte device (spare byte 5) are seen: the
// data skip the bad blocks, which are filled with zeros, and the next job finds them again.
TEST_F(NfcMpfJobTest, SmallPageFactoryBadBlocksAreSkipped) {
    UseDevice("X8_512_16");
    const std::vector<uint32_t> bad[MAX_SOCKET_NUM] = {{3}, {2, 50}, {}, {99}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Begin(kNfc, test::QmpPartitions({{0, 99, 90}}));
    SetImage(DeviceImage(90));
    ASSERT_EQ(Road({{0, 90}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, SkipPlacement(dut, 90));
        for (uint32_t b : bad[dut]) EXPECT_EQ(Flash(dut, b, 0), Bytes(PageBytes(), 0x00)) << b;
    }
    EXPECT_EQ(ReadBack(), Image());
    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << dut;
}

}  // namespace
