// "X-Loader Skip" (114), and "NFC MPF" (129) where it behaves alike, against
// "Generic Multiple Partition" (116): the same program list, maps and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/PartitionSettings.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t UNUSED = 0xFFFFFFFF;
constexpr uint32_t kXLoader = 114;
constexpr uint32_t kGeneric = 116;
constexpr uint32_t kNfc = 129;

class GenericCopiesTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void Partitions(const std::vector<bbtest::Part>& parts) {
        std::vector<bbtest::Part> all = parts;
        all.resize(16, bbtest::Part{UNUSED, UNUSED, UNUSED});
        bbtest::WritePartitions(Host(), "QMP Partition", 1, all);
    }
};

class GenericCopiesPlainTest : public bbtest::SchemeFixture {
protected:
    void Partitions(const std::vector<bbtest::Part>& parts) {
        std::vector<bbtest::Part> all = parts;
        all.resize(16, bbtest::Part{UNUSED, UNUSED, UNUSED});
        bbtest::WritePartitions(Host(), "QMP Partition", 1, all);
    }
};

INSTANTIATE_TEST_SUITE_P(Ids, GenericCopiesTest, ::testing::Values(kGeneric, kXLoader, kNfc),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(GenericCopiesTest, SameListsMapsAndMessagesAsTheGenericScheme) {
    Partitions({{0, 99, 90}, {100, 499, 390}, {600, 1023, 400}});
    Build(GetParam());
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 489) + Range(600, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 0);  // the generic layout never commits

    EXPECT_FALSE(ReportBadBlocks({{0, {3, 4, 150}}, {1, Range(101, 111)}, {3, {700, 1000}}}));
    EXPECT_EQ(EventLines("Not enough"), (Lines{"Not enough blocks in partition 1 on DUT3 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 0x2);
    EXPECT_EQ(TranslationTable(2, 3), "2: 2 2 2 2\n"
                                      "3: 5 3 3 3\n"
                                      "4: 6 4 4 4\n");
    EXPECT_EQ(TranslationTable(149, 2), "149: 149 160 149 149\n"
                                        "150: 151 161 150 150\n");
    EXPECT_EQ(TranslationTable(699, 2), "699: 699 699 699 699\n"
                                        "700: 700 700 700 701\n");
}

TEST_P(GenericCopiesTest, StartAndLengthChecks) {
    Partitions({{1000, 1023, 30}});
    auto error = ErrorOf([&] { Build(GetParam()); });
    EXPECT_EQ(bbtest::Refusal(error), "Partition Length is invalid value.");
    Partitions({{1000, 1023, 24}});
    EXPECT_EQ(bbtest::Refusal(ErrorOf([&] { Build(GetParam()); })), "no error");
}

TEST_P(GenericCopiesTest, OnlyTheNfcSchemeFillsBadBlocksWithZeros) {
    Partitions({{0, 99, 90}});
    Build(GetParam());
    EXPECT_EQ(Scheme()->FillBadBlocksWithZeros(), GetParam() == kNfc);
}

TEST_F(GenericCopiesPlainTest, XLoaderJudgesSmallPagesOnly) {
    Partitions({{0, 99, 90}});
    Build(kXLoader, Geometry::X8LargePage());
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
    Build(kXLoader, Geometry::X8SmallPage());
    ASSERT_TRUE(Scheme()->HasSpecialBBmark());
    const uint16_t* codes = Scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 7), (std::vector<uint16_t>{3, 0, 0, 0, 0, 3, 15}));
}

struct DtorCase {
    uint32_t id;
    Lines lines;
};

class GenericCopiesLifeTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<DtorCase> {};

TEST_P(GenericCopiesLifeTest, DestructorChain) {
    std::vector<bbtest::Part> none(16, bbtest::Part{UNUSED, UNUSED, UNUSED});
    bbtest::WritePartitions(Host(), "QMP Partition", 1, none);
    Build(GetParam().id);
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, GenericCopiesLifeTest,
    ::testing::Values(DtorCase{kXLoader,
                               {"BBMgr_XLoader_Skip: dtor", "BBMgr_GenericMPF: dtor", "BBMgr_Qualcomm: dtor",
                                "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}},
                      DtorCase{kNfc,
                               {"BBMgr_NFC_ECC_Multiple_Parition: dtor", "BBMgr_GenericMPF: dtor",
                                "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}}),
    [](const ::testing::TestParamInfo<DtorCase>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
