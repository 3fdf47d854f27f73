// "Skip_Halvoran" (88) and "Skip with Required Good Blocks" (94): large-page
// skip schemes whose required-good blocks fail a socket as soon as they are
// reported bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Codes = std::vector<uint16_t>;

class SkipRequiredGoodTest : public bbtest::SchemeFixture {
protected:
    void RequiredGoodArea(uint32_t start, uint32_t count) {
        Setting("Required good block area: Start block", start);
        Setting("Required good block area: Number of blocks", count);
    }
    Codes Template() {
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        return Codes(codes, codes + Geo().spare_words);
    }
    std::vector<std::string> DebugLinesStarting(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const auto& line : DebugLines())
            if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(SkipRequiredGoodTest, OnlyLargePageDevicesAreServed) {
    RequiredGoodArea(100, 5);
    for (uint32_t id : {88u, 94u}) {
        // This build's device has 32 spare words per page, small pages 16 spare bytes.
        for (const Geometry& geometry : {Geometry::BuildDevice(), Geometry::X8SmallPage()}) {
            auto error = ErrorOf([&] { Build(id, geometry); });
            ASSERT_TRUE(error) << id;
            EXPECT_EQ(error->code, ERR_ALG_FAILURE);
            EXPECT_EQ(error->message, "Only Large page devices supportted by this BBM now");
        }
        EXPECT_NE(Build(id, Geometry::X8LargePage()), nullptr);
        EXPECT_NE(Build(id, Geometry().Page(2048, 64)), nullptr);  // x16 with 64 spare words
    }
}

TEST_F(SkipRequiredGoodTest, HalvoranFailsASocketWithABadBlockBelowTen) {
    Build(88, Geometry::X8LargePage());
    EXPECT_FALSE(ReportBadBlocks({{2, {9, 10}}}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    const sim::SocketFailure& failure = SocketFailures()[0];
    EXPECT_EQ(failure.op, AlgorithmTypes::READ);
    EXPECT_EQ(failure.mask, 0x04);
    EXPECT_EQ(failure.address, 9u * 4096 + 2048);
    EXPECT_EQ(failure.data, 0);
    EXPECT_TRUE(Host().SocketFailed(2));
    EXPECT_EQ(DebugLinesStarting("BBMgr_Skip_Halvoran::ReportBadBlock"),
              (std::vector<std::string>{"BBMgr_Skip_Halvoran::ReportBadBlock() ERROR:  badblk#9 found within the "
                                        "block#0~#9 is not allowed"}));
    // Block 9 is counted but not listed; block 10 is listed and skipped.
    EXPECT_EQ(Scheme()->m_bad_blk_found[2], 2u);
    EXPECT_EQ(Scheme()->m_bad_blk_listed[2], 1u);
    EXPECT_EQ(Translation(2, 9, 2), (Blocks{9, 11}));
}

TEST_F(SkipRequiredGoodTest, RequiredGoodBlocksComeFromTheJob) {
    RequiredGoodArea(100, 5);
    Build(94, Geometry::X8LargePage());
    EXPECT_EQ(DebugLinesStarting("RequiredGood"),
              (std::vector<std::string>{"RequiredGood Block start=#100, Number of Required good block=#5"}));
    ReportBadBlocks({{0, {99, 105}}, {1, {104}}, {3, {100}}});
    // Reports come in block order.
    ASSERT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x08);
    EXPECT_EQ(SocketFailures()[1].mask, 0x02);
    EXPECT_EQ(SocketFailures()[1].address, 104u * 4096 + 2048);
    EXPECT_EQ(DebugLinesStarting("BBMgr_Skip_RGB::ReportBadBlock"),
              (std::vector<std::string>{
                  "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#100 found within the block#100~#104 is not allowed",
                  "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#104 found within the block#100~#104 is not allowed"}));
    EXPECT_EQ(Translation(0, 98, 7), (Blocks{98, 100, 101, 102, 103, 104, 106}));
}

TEST_F(SkipRequiredGoodTest, RgbNeedsBothAreaSettings) {
    struct Case {
        const char* present;
        const char* message;
    };
    for (const Case& c : {Case{"Required good block area: Number of blocks",
                               "Missed Special Feature 'Required good block area: Start block'"},
                          Case{"Required good block area: Start block",
                               "Missed Special Feature 'Required good block area: Number of blocks'"}}) {
        Host().RemoveSetting("Required good block area: Start block");
        Host().RemoveSetting("Required good block area: Number of blocks");
        Setting(c.present, 3);
        auto error = ErrorOf([&] { Build(94, Geometry::X8LargePage()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
    }
}

TEST_F(SkipRequiredGoodTest, AHostWithoutSocketsLeftStopsThePowerUp) {
    Build(88, Geometry::X8LargePage());
    Host().SetSocketFailAnswer(0);
    Scheme()->NewDevicesNotify();
    EXPECT_EQ(Scheme()->ReportBadBlock(0x01, 20), 0);
    EXPECT_EQ(Scheme()->ReportBadBlock(0x01, 3), 1);
}

TEST_F(SkipRequiredGoodTest, ReportsNeedInitialize) {
    Construct(88, Geometry::X8LargePage());
    auto error = ErrorOf([&] { Scheme()->ReportBadBlock(0x01, 3); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "not intialized");
}

struct TemplateCase {
    uint32_t id;
    Geometry geometry;
    std::vector<uint32_t> positions;
    uint16_t code;
};

TEST_F(SkipRequiredGoodTest, TemplatesAreBuiltButNotApplied) {
    RequiredGoodArea(100, 5);
    const TemplateCase cases[] = {
        {88, Geometry::X8LargePage(), {5, 21, 37, 53}, SBM_OR_FF00},
        {94, Geometry::X8LargePage(), {5}, SBM_AND_FF00},
        {88, Geometry().Page(2048, 64), {0}, SBM_AND_0000},
        {94, Geometry().Page(2048, 64), {0}, SBM_AND_0000},
    };
    for (const TemplateCase& c : cases) {
        Build(c.id, c.geometry);
        Codes expected(64, SBM_SKIP);
        for (uint32_t p : c.positions) expected[p] = c.code;
        expected[63] = SBM_END;
        EXPECT_EQ(Template(), expected) << c.id;
        EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    }
}

TEST_F(SkipRequiredGoodTest, DestructorsReturnTheTemplate) {
    RequiredGoodArea(100, 5);
    for (uint32_t id : {88u, 94u}) {
        const auto before = Host().LiveAllocations();
        Build(id, Geometry::X8LargePage());
        ClearDebug();
        Destroy();
        EXPECT_EQ(Host().LiveAllocations(), before);
        EXPECT_EQ(DebugLines().front(), id == 88 ? "BBMgr_Skip_Halvoran: dtor" : "BBMgr_Skip_RGB: dtor");
    }
}

}  // namespace
