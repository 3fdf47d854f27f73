// "NFC MPF" (129): the generic multi-partition layout with a fixed template
// judging the NAND controller's mark positions, on every page size.
#include <gtest/gtest.h>

#include <vector>

#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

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

TEST_F(NfcMpfTest, X8TemplateJudgesSpareBytesZeroAndFiftyThreeOnEveryPageSize) {
    std::vector<uint16_t> expected(55, SBM_SKIP);
    expected[0] = expected[53] = SBM_AND_FF00;
    expected[54] = SBM_END;
    for (const Geometry& geometry : {Geometry::X8LargePage(), Geometry::X8SmallPage()}) {
        Build(kNfc, geometry);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Codes(55), expected);
    }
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

}  // namespace
