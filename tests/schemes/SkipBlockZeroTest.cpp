// Schemes with a rule of their own for block 0: "Block 0 Only" (209)
// programs image block 0 alone; "Skip with Check image ECC" (254) and
// "SKIP OMAP4QN3810" (228) keep image block 0 on device block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/families/BBMgr_Skip.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kBlock0Only = 209;
constexpr uint32_t kCheckImageEcc = 254;
constexpr uint32_t kOmap4 = 228;

class SkipBlockZeroTest : public bbtest::SchemeFixture {};

TEST_F(SkipBlockZeroTest, Block0OnlySwitchesEveryOtherBlockOff) {
    for (uint32_t b = 0; b < 1024; ++b) Host().BlockEnableSet(BLOCK_PROGRAM, b, 1);
    ClearDebug();
    Build(kBlock0Only);
    // The last block keeps the host's setting.
    EXPECT_EQ(ProgramList(), (Blocks{0, 1023}));
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u);
    const auto lines = DebugLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "BBMgr_Block0OnlyType: construct");
    EXPECT_EQ(lines[1], "*******StdNand was built at 19:03:46*******************");
}

TEST_F(SkipBlockZeroTest, Block0OnlyWritesImageBlockZeroOnTheFirstGoodBlock) {
    Host().BlockEnableSet(BLOCK_PROGRAM, 1023, 0);
    Build(kBlock0Only);
    ReportBadBlocks({{1, {0}}, {2, {700}}});
    // A socket with a bad block 0 fails by the base rule; its block would be block 1.
    EXPECT_EQ(EventLines("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt3"}));
    EXPECT_EQ(Translate(0), (Blocks{0, 1, 0, 0}));
    // The host left the last block off: only block 0 is programmed.
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ProgrammedBlocks(dut).size(), 1u);
}

TEST_F(SkipBlockZeroTest, Block0OnlyOnATwoBlockDevice) {
    Build(kBlock0Only, Geometry().Blocks(2).BadMax(0));
    // No block is switched off: block 1 keeps the host's setting.
    EXPECT_EQ(ProgramList(), (Blocks{0, 1}));
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Block0OnlyType: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

TEST_F(SkipBlockZeroTest, ImageBlockZeroStaysOnDeviceBlockZero) {
    for (uint32_t id : {kCheckImageEcc, kOmap4}) {
        Build(id);
        ReportBadBlocks({{3, {0}}, {1, {4}}});
        EXPECT_EQ(TranslationTable(0, 5), "0: 0 0 0 0\n"
                                          "1: 1 1 1 2\n"
                                          "2: 2 2 2 3\n"
                                          "3: 3 3 3 4\n"
                                          "4: 4 5 4 5\n")
            << id;
        // Whatever the lower bound a caller passes.
        auto* skip = dynamic_cast<BBMgr_Skip*>(Scheme());
        ASSERT_NE(skip, nullptr);
        uint32_t phys[MAX_SOCKET_NUM] = {9, 9, 9, 9};
        skip->BlockNumTranslate(0, phys, 5);
        EXPECT_EQ(Blocks(phys, phys + MAX_SOCKET_NUM), Blocks(4, 0u)) << id;
    }
}

TEST_F(SkipBlockZeroTest, CheckImageEccAcceptsABadBlockZero) {
    Build(kCheckImageEcc);
    EXPECT_FALSE(ReportBadBlocks({{3, {0}}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_TRUE(Scheme()->NeedBBMStyleErase());

    Build(kOmap4);
    ReportBadBlocks({{3, {0}}});
    EXPECT_EQ(EventLines("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt1"}));
    EXPECT_FALSE(Scheme()->NeedBBMStyleErase());
}

TEST_F(SkipBlockZeroTest, CountAndRequiredGoodRulesStillApply) {
    Setting("Required good block area: Start block", 10);
    Setting("Required good block area: Number of blocks", 10);
    for (uint32_t id : {kCheckImageEcc, kOmap4}) {
        Build(id);
        Blocks many;
        for (uint32_t b = 100; b < 121; ++b) many.push_back(b);
        const size_t before = EventLog().size();
        ReportBadBlocks({{0, many}, {2, {0, 19}}});
        const std::vector<std::string> lines(EventLog().begin() + before, EventLog().end());
        auto has = [&](const std::string& l) { return test::Contains(lines, l); };
        EXPECT_TRUE(has("To many bad blocks on Skt4, need:22 blocks")) << id;
        EXPECT_EQ(has("Bad block in Required good block area on Skt2"), id == kCheckImageEcc) << id;
        EXPECT_EQ(has("Block 0 is bad on Skt2"), id == kOmap4) << id;
    }
}

}  // namespace
