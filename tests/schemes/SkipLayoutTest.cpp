// Every scheme that lays the image out as "Skip Bad Blocks" does, whatever its
// twist: each socket's image skips that socket's bad blocks from block 0 on,
// the allowance stays free at the top, and the base socket rules apply.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;

struct SkipCase {
    uint32_t id;
    Geometry geometry;
    std::map<std::string, uint32_t> settings;
    // Block 0 lies in an area the scheme itself requires good (failed at the report, not by the base).
    bool block0_required_by_scheme = false;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << "ID " << c.id; }

std::string CaseName(const ::testing::TestParamInfo<SkipCase>& info) {
    return "Id" + std::to_string(info.param.id);
}

class SkipLayoutTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<SkipCase> {
protected:
    void BuildCase(const Geometry& geometry) {
        for (const auto& [name, value] : GetParam().settings) Setting(name, value);
        Build(GetParam().id, geometry);
    }
    void BuildCase() { BuildCase(GetParam().geometry); }
};

const std::map<std::string, uint32_t> kRequiredGoodFarAway = {{"Required good block area: Start block", 50},
                                                              {"Required good block area: Number of blocks", 2}};

INSTANTIATE_TEST_SUITE_P(
    Schemes, SkipLayoutTest,
    ::testing::Values(SkipCase{1, Geometry(), {}}, SkipCase{23, Geometry(), {}},
                      SkipCase{60, Geometry(), {{"Bad Block Marker Offset", 0}}},
                      SkipCase{88, Geometry::X8LargePage(), {}, true},
                      SkipCase{94, Geometry::X8LargePage(), kRequiredGoodFarAway}, SkipCase{181, Geometry(), {}},
                      SkipCase{98, Geometry(), {}}, SkipCase{107, Geometry::X8LargePage(), {{"Blocks of Private Area", 1004}}},
                      SkipCase{138, Geometry(), {}}, SkipCase{139, Geometry(), {}}, SkipCase{150, Geometry::X8LargePage(), {}},
                      SkipCase{176, Geometry(), {}}, SkipCase{186, Geometry(), {}}, SkipCase{228, Geometry(), {}},
                      SkipCase{192, Geometry(), {}}, SkipCase{251, Geometry(), {}}, SkipCase{278, Geometry(), {}}),
    CaseName);

TEST_P(SkipLayoutTest, SkipsEachSocketsBadBlocks) {
    BuildCase();
    EXPECT_FALSE(ReportBadBlocks({{2, {10, 11, 13}}, {0, {12}}}));
    EXPECT_EQ(TranslationTable(9, 5), "9: 9 9 9 9\n"
                                      "10: 10 10 12 10\n"
                                      "11: 11 11 14 11\n"
                                      "12: 13 12 15 12\n"
                                      "13: 14 13 16 13\n");
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_P(SkipLayoutTest, KeepsTheAllowanceFreeAtTheTop) {
    BuildCase();  // 1024 blocks, 20 bad blocks allowed
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1004u);
    BuildCase(Geometry(GetParam().geometry).ImageBlocks(900));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 900u);
}

TEST_P(SkipLayoutTest, TheDeviceEndIsErrorForty) {
    BuildCase();
    Blocks low;
    for (uint32_t b = 100; b < 120; ++b) low.push_back(b);
    ReportBadBlocks({{1, low}});
    EXPECT_EQ(Translate(1003)[1], 1023u);
    auto error = ErrorOf([&] { Translate(1004); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_NE(error->message.find("logical block 1004 "), std::string::npos) << error->message;
}

TEST_P(SkipLayoutTest, BaseSocketRulesApply) {
    BuildCase();
    Blocks many;
    for (uint32_t b = 200; b < 221; ++b) many.push_back(b);
    ReportBadBlocks({{3, {0}}, {0, many}});
    if (!GetParam().block0_required_by_scheme) {
        EXPECT_EQ(EventLines("Block 0"), (std::vector<std::string>{"Block 0 is bad on Skt1"}));
    }
    EXPECT_EQ(EventLines("To many"), (std::vector<std::string>{"To many bad blocks on Skt4, need:22 blocks"}));
    ASSERT_EQ(SocketFailures().size(), 2u);
    // A socket failed for its count still translates inside the device.
    EXPECT_EQ(Translate(1003)[0], 1023u);
}

TEST_P(SkipLayoutTest, PagesComeFromTheLinearImage) {
    BuildCase();
    ReportBadBlocks({{0, {2}}});
    EXPECT_EQ(PageBytes(0, 3, 63), ImagePage(3, 63));
    EXPECT_EQ(PageBytes(0, 3, 63).size(), Geo().PageBytes());
}

TEST_P(SkipLayoutTest, ReleasesWhatItTook) {
    const auto heap_before = Host().LiveAllocations();
    const int pool_before = PoolBlocks();
    BuildCase();
    ReportBadBlocks({{1, {7}}});
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), heap_before);
    EXPECT_EQ(PoolBlocks(), pool_before);
}

}  // namespace
