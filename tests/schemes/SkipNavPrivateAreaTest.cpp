// "Pellivar Navigation large blocks" (150): the skip layout with a fixed mark
// template; "Skip Bad Blocks within PrivateArea" (107): the skip layout
// limited to the private area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;

class SkipNavPrivateAreaTest : public bbtest::SchemeFixture {
protected:
    void ExpectRefused(uint32_t id, const Geometry& geometry, const std::string& message) {
        auto error = ErrorOf([&] { Build(id, geometry); });
        ASSERT_TRUE(error) << message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, message);
    }
};

TEST_F(SkipNavPrivateAreaTest, PellivarJudgesSpareByteFiveOnly) {
    const auto heap_before = Host().LiveAllocations();
    Build(150, Geometry::X8LargePage());
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    std::vector<uint16_t> expected(64, SBM_SKIP);
    expected[5] = SBM_AND_FF00;
    expected[63] = SBM_END;
    const uint16_t* codes = Scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 64), expected);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), heap_before);
    EXPECT_EQ(DebugLines().front(), "BBMgr_Pellivar_Nav_Skip: dtor");
}

TEST_F(SkipNavPrivateAreaTest, PellivarServesByteWideDevicesOnly) {
    ExpectRefused(150, Geometry::BuildDevice(), "Only 8 bit devices supported by this BBM");
    EXPECT_NE(Build(150, Geometry::X8SmallPage()), nullptr);
}

TEST_F(SkipNavPrivateAreaTest, PrivateAreaLimitsTheBlocksProgrammed) {
    Setting("Blocks of Private Area", 100);
    Build(107, Geometry::X8LargePage());
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 100u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 100u);
    ReportBadBlocks({{1, {5, 50, 99}}});
    const Blocks programmed = ProgrammedBlocks(1);
    ASSERT_EQ(programmed.size(), 100u);
    EXPECT_EQ(programmed.back(), 102u);
    EXPECT_EQ(ProgrammedBlocks(0).back(), 99u);

    Build(107, Geometry::X8LargePage().ImageBlocks(60));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 60u);
}

TEST_F(SkipNavPrivateAreaTest, PrivateAreaSettingChecks) {
    Setting("Blocks of Private Area", 1005);  // 1024 blocks, 20 allowed bad
    ExpectRefused(107, Geometry::X8LargePage(), "the value of 'Blocks of Private Area' is over range!");
    Setting("Blocks of Private Area", 1004);
    ClearDebug();
    EXPECT_NE(Build(107, Geometry::X8LargePage()), nullptr);
    const auto lines = DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Blocks of Private Area=#1004"), lines.end());

    Host().RemoveSetting("Blocks of Private Area");
    ExpectRefused(107, Geometry::X8LargePage(), "Missed Special Feature 'Blocks of Private Area'");
}

TEST_F(SkipNavPrivateAreaTest, PrivateAreaServesLargePagesOnly) {
    Setting("Blocks of Private Area", 100);
    ExpectRefused(107, Geometry::BuildDevice(), "Only Large page devices supportted by this BBM now");
    ExpectRefused(107, Geometry::X8SmallPage(), "Only Large page devices supportted by this BBM now");
}

}  // namespace
