// "Zerb MultiPartition" (93): boot code, tokens and OS image at fixed starts,
// reserves switched off, translation computed from the bad-block lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Lines = std::vector<std::string>;

constexpr uint32_t kZerb = 93;

class ZerbTest : public bbtest::SchemeFixture {
protected:
    // Tokens from block 10, OS image from 40; reserves 8-9 and 37-39.
    void Layout(uint32_t boot_max = 2, uint32_t tokens_max = 3, uint32_t tokens = 10, uint32_t os = 40) {
        Setting("ZMP: BootCode Parition MaxBB", boot_max);
        Setting("ZMP: Tokens Parition MaxBB", tokens_max);
        Setting("ZMP: Tokens Parition Physical Block starts", tokens);
        Setting("ZMP: OS Image Parition Physical Block starts", os);
    }
};

TEST_F(ZerbTest, ReservesAreLeftOutOfTheProgramList) {
    Layout();
    Build(kZerb);
    Blocks expected;
    for (uint32_t b = 0; b < 1024; ++b)
        if (b != 8 && b != 9 && (b < 37 || b > 39)) expected.push_back(b);
    EXPECT_EQ(ProgramList(), expected);
    EXPECT_EQ(Host().BlockEnableCommits(), 1);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    // 1024 - 20 + 3 + 2
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1009u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1009u);
}

TEST_F(ZerbTest, EachPartitionSkipsOnlyItsOwnBadBlocks) {
    Layout();
    Build(kZerb);
    EXPECT_FALSE(ReportBadBlocks({{0, {3, 41}}, {2, {10}}}));
    EXPECT_EQ(TranslationTable(2, 2), "2: 2 2 2 2\n"
                                      "3: 4 3 3 3\n");
    // Tokens: bad block 3 lies below the partition; bad block 10 is skipped on DUT 2.
    EXPECT_EQ(TranslationTable(10, 3), "10: 10 10 11 10\n"
                                       "11: 11 11 12 11\n"
                                       "12: 12 12 13 12\n");
    // OS image starts at 40 whatever lies below it.
    EXPECT_EQ(TranslationTable(40, 2), "40: 40 40 40 40\n"
                                       "41: 42 41 41 41\n");
}

TEST_F(ZerbTest, ReserveBlocksReadFromTheTopBlockGoodOnEverySocket) {
    Layout();
    Build(kZerb);
    ReportBadBlocks({{1, {1023}}, {3, {1022}}});
    EXPECT_EQ(Translate(8), (Blocks{1021, 1021, 1021, 1021}));
    EXPECT_EQ(Translate(38), (Blocks{1021, 1021, 1021, 1021}));

    // The top good block falls below the programmed blocks (1009).
    Blocks top;
    for (uint32_t b = 1009; b < 1024; ++b) top.push_back(b);
    ReportBadBlocks({{0, top}});
    auto error = ErrorOf([&] { Translate(9); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Too many BadBlocks ERROR: Please use another chip to load!");
}

TEST_F(ZerbTest, TranslationPastTheDeviceIsError40OnAnySocket) {
    Layout();
    Build(kZerb);
    ReportBadBlocks({{2, {1020, 1021}}});
    ActiveDuts(0x1);  // DUT 2 takes no part, its block still may not reach past the device
    EXPECT_EQ(Translate(1019)[2], 1019u);
    auto error = ErrorOf([&] { Translate(1022); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_NE(error->message.find("logical block 1022 lands on block"), std::string::npos) << error->message;
}

TEST_F(ZerbTest, SocketsWithTooManyBadBlocksInAPartitionFailAndTheOthersGoOn) {
    Layout();
    Build(kZerb);
    // Block 10 (the tokens start) counts for the boot code, 40 for the tokens.
    EXPECT_FALSE(ReportBadBlocks({{0, {1, 2, 10}}, {1, {11, 20, 30, 40}}, {2, {1, 2, 11, 20, 30}}}));
    EXPECT_EQ(EventLines("There are too many"),
              (Lines{"There are too many bad blocks#3 in bootcode partition on DUT4 \n",
                     "There are too many bad blocks#4 in tokens partition on DUT3 \n"}));
    ASSERT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x1);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].address, 0u);
    EXPECT_EQ(SocketFailures()[0].data, 1);
    EXPECT_EQ(SocketFailures()[1].mask, 0x2);
}

TEST_F(ZerbTest, NoSocketLeftEndsThePowerUp) {
    Layout();
    Build(kZerb);
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{3, {1, 2, 3}}}));
    EXPECT_EQ(SocketFailures().size(), 1u);
}

struct SettingErrorCase {
    const char* label;
    uint32_t boot_max, tokens_max, tokens, os;
    const char* message;
};

class ZerbSettingErrorTest : public ZerbTest, public ::testing::WithParamInterface<SettingErrorCase> {};

TEST_P(ZerbSettingErrorTest, IsRefusedWith553) {
    const SettingErrorCase& c = GetParam();
    Layout(c.boot_max, c.tokens_max, c.tokens, c.os);
    auto error = ErrorOf([&] { Build(kZerb); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZerbSettingErrorTest,
    ::testing::Values(SettingErrorCase{"BootReserveAboveTokensStart", 11, 3, 10, 40, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
                      SettingErrorCase{"TokensReserveFillsThePartition", 2, 30, 10, 40,
                                       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
                      SettingErrorCase{"OSImageBelowTokens", 2, 3, 40, 10,
                                       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
                      SettingErrorCase{"OSImageBeyondTheDevice", 2, 3, 10, 1025, "ERROR: m_dwOSImagePhyStartBlock exceeds the device size"}),
    [](const ::testing::TestParamInfo<SettingErrorCase>& info) { return std::string(info.param.label); });

TEST_F(ZerbTest, EachMissingSettingHasItsOwnMessage) {
    const std::vector<std::pair<const char*, const char*>> settings = {
        {"ZMP: BootCode Parition MaxBB", "Missed Special Feature 'ZMP: BootCode Parition MaxBB'"},
        {"ZMP: Tokens Parition MaxBB", "Missed Special Feature 'ZMP: Tokens Parition MaxBB'"},
        {"ZMP: Tokens Parition Physical Block starts", "Missed ZMP: Tokens Parition Physical Block starts'"},
        {"ZMP: OS Image Parition Physical Block starts", "Missed ZMP: OS Image Parition Physical Block starts'"},
    };
    for (size_t k = 0; k < settings.size(); ++k) {
        for (size_t j = 0; j < k; ++j) Setting(settings[j].first, 10 * (j + 1));
        Host().RemoveSetting(settings[k].first);
        auto error = ErrorOf([&] { Build(kZerb); });
        ASSERT_TRUE(error) << k;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, settings[k].second);
    }
}

TEST_F(ZerbTest, ProgramCountNeverPassesTheDevice) {
    Layout(10, 20);
    Build(kZerb, Geometry().BadMax(4));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    Build(kZerb, Geometry().ImageBlocks(500));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 500u);
}

TEST_F(ZerbTest, PrintsItsLifeToTheDebugOutput) {
    Layout();
    Build(kZerb);
    const auto lines = DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_ZerbMP: contruct"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BCPMAXBB=#2, TPMAXBB=#3,TPBS=#10,OPBS=#40"), lines.end());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_ZerbMP: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
