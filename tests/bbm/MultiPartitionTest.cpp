// The multi-partition schemes: "Qualcomm Multiple Partition style" (26, and
// 256 under another name) and "Generic Multiple Partition" (116): program
// lists, per-socket maps, reserve checks, special-mark templates and the
// refusal of layouts that cannot be laid out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::DutOfSocket;
using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;

constexpr uint32_t UNUSED = 0xFFFFFFFF;

struct Part {
    uint32_t start, end, length;
};


class MultiPartitionFixture : public bbtest::SchemeFixture {
protected:
    // "QMP Partition N Start/End/Length" for the given partitions, the rest of
    // the 16 unused (all ones).
    void Partitions(const std::vector<Part>& parts) {
        for (uint32_t n = 0; n < 16; ++n) {
            const Part p = n < parts.size() ? parts[n] : Part{UNUSED, UNUSED, UNUSED};
            const std::string prefix = "QMP Partition " + std::to_string(n + 1);
            Setting(prefix + " Start", p.start);
            Setting(prefix + " End", p.end);
            Setting(prefix + " Length", p.length);
        }
    }
    // The two-partition layout of a 1024-block device: {0, 99, 90}, {100, 1023, 900}.
    void TwoPartitions() { Partitions({{0, 99, 90}, {100, 1023, 900}}); }

    // Remembers the host's list state; NothingSwitched tells whether it is unchanged since.
    void MarkLists() { m_mark = {Host().BlockEnableCommits(), Host().UncommittedBlockChanges()}; }
    bool NothingSwitched() {
        return std::make_pair(Host().BlockEnableCommits(), Host().UncommittedBlockChanges()) == m_mark;
    }

private:
    std::pair<int, size_t> m_mark{0, 0};
};

// Both IDs of the Qualcomm scheme behave alike.
class QmpTest : public MultiPartitionFixture, public ::testing::WithParamInterface<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Ids, QmpTest, ::testing::Values(26u, 256u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

class GenericMpfTest : public MultiPartitionFixture {};

TEST_P(QmpTest, ProgramListKeepsEachPartitionsDataAndCommitsEveryStep) {
    TwoPartitions();
    Build(GetParam());
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 16);
    EXPECT_EQ(Host().UncommittedBlockChanges(), 0u);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u);
}

TEST_P(QmpTest, EachSocketSkipsTheBadBlocksOfItsPartition) {
    TwoPartitions();
    Build(GetParam());
    EXPECT_FALSE(ReportBadBlocks({{0, {5, 6}}, {2, {98, 100, 101, 500}}}));
    EXPECT_EQ(Translation(0, 4, 3), (Blocks{4, 7, 8}));
    EXPECT_EQ(Translation(1, 4, 3), (Blocks{4, 5, 6}));
    // Partition 2 starts at its own start block whatever lies below it.
    EXPECT_EQ(TranslationTable(97, 5), "97: 99 97 97 97\n"
                                       "98: 4294967295 98 99 98\n"
                                       "99: 4294967295 99 4294967295 99\n"
                                       "100: 100 100 102 100\n"
                                       "101: 101 101 103 101\n");
    EXPECT_EQ(Translation(2, 497, 4), (Blocks{499, 501, 502, 503}));
    // What each socket programs: the data blocks, on its good blocks.
    EXPECT_EQ(ProgrammedBlocks(3), Range(0, 89) + Range(100, 999));
    EXPECT_EQ(ProgrammedBlocks(0), Range(0, 4) + Range(7, 91) + Range(100, 999));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 89) + Range(102, 499) + Range(501, 1002));
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_P(QmpTest, OneBadBlockTooManyFailsThatSocketOnly) {
    TwoPartitions();
    Build(GetParam());
    // Partition 1 spares ten blocks: ten bad blocks fit, eleven do not.
    EXPECT_FALSE(ReportBadBlocks({{1, Range(1, 10)}, {3, Range(1, 11)}}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(SocketFailures()[0].address, 0u);
    EXPECT_EQ(SocketFailures()[0].data, 1u);
    EXPECT_EQ(EventLines("Not enough"), (std::vector<std::string>{"Not enough blocks in partition 0 on SKT 1 \n"}));
    EXPECT_TRUE(Host().SocketFailed(1));
    EXPECT_FALSE(Host().SocketFailed(3));

    // The socket with ten fits its data; the failed one has nothing mapped
    // beyond its partition, and the other partitions are mapped as usual.
    EXPECT_EQ(Translate(89)[1], 99u);
    for (uint32_t l = 0; l < 100; ++l) {
        const uint32_t p = Translate(l)[3];
        EXPECT_TRUE(p < 100 || p == UNUSED) << l << " -> " << p;
    }
    EXPECT_EQ(Translation(3, 87, 2), (Blocks{98, 99}));
    EXPECT_EQ(Translate(88)[3], 99u);
    EXPECT_EQ(Translate(89)[3], UNUSED);
    EXPECT_EQ(Translate(100)[3], 100u);
}

TEST_P(QmpTest, BadBlocksInSeveralPartitionsOfFourSockets) {
    Partitions({{0, 9, 8}, {10, 29, 15}, {40, 63, 20}});
    Build(GetParam(), Geometry().Blocks(64).BadMax(8));
    EXPECT_EQ(ProgramList(), Range(0, 7) + Range(10, 24) + Range(40, 59));
    ASSERT_FALSE(ReportBadBlocks({{0, {3, 12, 41}}, {1, {8, 9, 10, 11}}, {2, {45, 46, 47, 48}}, {3, {}}}));
    EXPECT_EQ(ProgrammedBlocks(0), (Range(0, 2) + Range(4, 8)) + (Range(10, 11) + Range(13, 25)) + (Blocks{40} + Range(42, 60)));
    EXPECT_EQ(ProgrammedBlocks(1), Range(0, 7) + Range(12, 26) + Range(40, 59));
    EXPECT_EQ(ProgrammedBlocks(2), Range(0, 7) + Range(10, 24) + (Range(40, 44) + Range(49, 63)));
    EXPECT_EQ(ProgrammedBlocks(3), Range(0, 7) + Range(10, 24) + Range(40, 59));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(TranslationTable(8, 2), "8: 9 4294967295 8 8\n"
                                      "9: 4294967295 4294967295 9 9\n");
}

TEST_P(QmpTest, NoMapsWhenTheBaseRulesEndTheJob) {
    TwoPartitions();
    Build(GetParam());
    EXPECT_TRUE(ReportBadBlocks({{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}}));
    EXPECT_EQ(Translate(5), (Blocks{UNUSED, UNUSED, UNUSED, UNUSED}));
    EXPECT_TRUE(EventLines("Not enough").empty());
}

TEST_P(QmpTest, TranslationBeyondTheDeviceIsUnmapped) {
    TwoPartitions();
    Build(GetParam());
    ReportBadBlocks({});
    EXPECT_EQ(Translate(1024), (Blocks{UNUSED, UNUSED, UNUSED, UNUSED}));
    EXPECT_EQ(Translate(UNUSED), (Blocks{UNUSED, UNUSED, UNUSED, UNUSED}));
}

struct TemplateCase {
    const char* name;
    Geometry geometry;
    uint32_t valid, offset, masks;
    std::vector<uint16_t> expected;  // the whole template
};

std::vector<uint16_t> Codes(size_t entries, std::vector<std::pair<size_t, uint16_t>> set) {
    std::vector<uint16_t> codes(entries, 0);
    codes.back() = 15;
    for (auto [index, code] : set) codes[index] = code;
    return codes;
}

TEST_P(QmpTest, BBMarkTemplateFollowsTheSettings) {
    const TemplateCase cases[] = {
        {"x8 small page, offset 6", Geometry::X8SmallPage(), 1, 6, 0, Codes(16, {{0, 3}, {5, 3}, {6, 3}})},
        {"x8 small page, not valid", Geometry::X8SmallPage(), 0, 6, 0, Codes(16, {{0, 3}, {5, 3}})},
        {"x8 large page", Geometry::X8LargePage(), 1, 1, 0, Codes(64, {{0, 3}, {1, 3}})},
        {"x16 large page, masks 2", Geometry::X16LargePage(), 1, 0, 2, Codes(64, {{0, 5}})},
        {"x16 large page, masks 1", Geometry::X16LargePage(), 1, 3, 1, Codes(64, {{0, 3}, {3, 3}})},
        {"x16 small page, masks 2", Geometry().Page(256, 8), 1, 2, 2, Codes(16, {{0, 5}, {2, 5}, {5, 5}})},
        {"x16 small page", Geometry().Page(256, 8), 1, 7, 0, Codes(16, {{0, 1}, {5, 1}, {7, 1}})},
    };
    for (const TemplateCase& c : cases) {
        Partitions({{0, 99, 90}});
        Setting("Special BB Mark Valid", c.valid);
        Setting("Bad Block Marker Offset", c.offset);
        Setting("Bad Block Mark Masks", c.masks);
        Build(GetParam(), c.geometry);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark()) << c.name;
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        ASSERT_NE(codes, nullptr) << c.name;
        EXPECT_EQ(std::vector<uint16_t>(codes, codes + c.expected.size()), c.expected) << c.name;
    }
}

TEST_P(QmpTest, SecondInitializeKeepsTheTemplate) {
    Partitions({{0, 99, 90}});
    Build(GetParam(), Geometry::X8SmallPage());
    const uint16_t* first = Scheme()->GetSpecialBBmark();
    Setting("Special BB Mark Valid", 1);
    Setting("Bad Block Marker Offset", 9);
    Scheme()->Initialize();
    EXPECT_EQ(Scheme()->GetSpecialBBmark(), first);
    EXPECT_EQ(first[9], 0u);
}

TEST_P(QmpTest, MarkerOffsetBeyondTheTemplateIsRefused) {
    Partitions({{0, 99, 90}});
    Setting("Special BB Mark Valid", 1);
    // 16 entries on a 512 + 16 byte page: 0 .. 14 hold codes, 15 is the end code.
    Setting("Bad Block Marker Offset", 14);
    Build(GetParam(), Geometry::X8SmallPage());
    EXPECT_EQ(Scheme()->GetSpecialBBmark()[14], 3u);
    EXPECT_EQ(Scheme()->GetSpecialBBmark()[15], 15u);
    for (uint32_t offset : {15u, 16u, 70000u, UNUSED}) {
        Setting("Bad Block Marker Offset", offset);
        auto error = ErrorOf([&] { Build(GetParam(), Geometry::X8SmallPage()); });
        ASSERT_TRUE(error) << offset;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Invalid setting for \"Bad Block Marker Offset\": " + std::to_string(offset) +
                                      " lies beyond the special bad block mark template (16 entries)");
    }
    // Without "Special BB Mark Valid" the offset is not used.
    Setting("Special BB Mark Valid", 0);
    EXPECT_FALSE(ErrorOf([&] { Build(GetParam(), Geometry::X8SmallPage()); }));
}

TEST_P(QmpTest, UnsupportedPageSizeAndWidth) {
    Partitions({{0, 99, 90}});
    auto error = ErrorOf([&] { Build(GetParam(), Geometry::X8SmallPage().Page(1024, 32)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Page Size is not supported");
    for (uint32_t main_bytes : {512u, 2048u, 4096u, 8192u})
        EXPECT_FALSE(ErrorOf([&] { Build(GetParam(), Geometry::X8SmallPage().Page(main_bytes, 64)); })) << main_bytes;
    error = ErrorOf([&] { Build(GetParam(), Geometry().Bus(32).Page(512, 16)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "device data width specified niether 16 nor 8!?");
}

TEST_P(QmpTest, EveryPartitionSettingIsRequired) {
    Partitions({{0, 99, 90}});
    Host().RemoveSetting("QMP Partition 16 Length");
    auto error = ErrorOf([&] { Build(GetParam()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 16 Length");
}

struct LayoutCase {
    const char* name;
    std::vector<Part> parts;
    const char* message;
};

const LayoutCase kRefusedLayouts[] = {
    {"end at the device end", {{0, 1024, 90}}, "Partition End Address exceeds device size."},
    {"backwards", {{0, 99, 90}, {300, 200, 50}}, "Partition Start address exceeds end address."},
    {"more data than blocks", {{0, 99, 101}}, "Partition length exceeds partition size."},
    {"overlap", {{0, 99, 90}, {99, 199, 50}}, "Partition overlap."},
    {"descending", {{500, 599, 90}, {0, 99, 90}}, "Partition overlap."},
    {"used end of all ones", {{0, UNUSED, 90}}, "Partition End Address exceeds device size."},
};

TEST_P(QmpTest, ImpossibleLayoutsAreRefusedBeforeAnyListEdit) {
    std::vector<LayoutCase> cases(std::begin(kRefusedLayouts), std::end(kRefusedLayouts));
    cases.push_back({"used after an unused partition", {{0, 99, 90}, {UNUSED, UNUSED, UNUSED}, {200, 299, 90}},
                     "QMP Partition 3 Start is set while an earlier partition is unused."});
    cases.push_back({"no partition used", {}, "No partition is used."});
    for (const LayoutCase& c : cases) {
        Partitions(c.parts);
        MarkLists();
        auto error = ErrorOf([&] { Build(GetParam()); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
        EXPECT_TRUE(NothingSwitched()) << c.name;
    }
}

TEST_P(QmpTest, DestructorReturnsMapsAndTemplateToTheHeap) {
    TwoPartitions();
    const size_t before = Host().LiveAllocations();
    Build(GetParam());
    EXPECT_GT(Host().LiveAllocations(), before);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_QualcommMPF: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor",
                                                      "BadBlockMgr: dtor"}));
    EXPECT_TRUE(Host().Anomalies().empty());
}

TEST_P(QmpTest, NoHostHeapIsError553) {
    TwoPartitions();
    Host().FailMallocAfter(2);
    auto error = ErrorOf([&] { Build(GetParam()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Malloc is not successful.");
}

TEST_P(QmpTest, LogsItsOwnName) {
    TwoPartitions();
    Build(GetParam());
    const std::string name = GetParam() == 26 ? "Qualcomm Multiple Partition style" : "Tolvek Multiple Partition V3 Zembu";
    EXPECT_EQ(EventLines("Bad blocking scheme = "), (std::vector<std::string>{"Bad blocking scheme = " + name}));
}

// ---------------------------------------------------------------- generic scheme

TEST_F(GenericMpfTest, ProgramListHoldsOnlyTheDataBlocksWithoutCommit) {
    TwoPartitions();
    Build(116);
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(100, 999));
    EXPECT_EQ(Host().BlockEnableCommits(), 0);
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
}

TEST_F(GenericMpfTest, UsedPartitionsNeedNotBeLeading) {
    Partitions({{UNUSED, UNUSED, UNUSED}, {100, 199, 60}, {UNUSED, UNUSED, UNUSED}, {300, 399, 10}});
    Build(116);
    EXPECT_EQ(ProgramList(), Range(100, 159) + Range(300, 309));
    EXPECT_FALSE(ReportBadBlocks({{1, {100}}}));
    EXPECT_EQ(Translation(1, 100, 2), (Blocks{101, 102}));
    EXPECT_EQ(Translate(300)[1], 300u);
}

TEST_F(GenericMpfTest, PartitionsOutOfOrderAreLaidOutEachOnItsOwn) {
    Partitions({{500, 599, 90}, {0, 99, 90}});
    Build(116);
    EXPECT_EQ(ProgramList(), Range(0, 89) + Range(500, 589));
    EXPECT_FALSE(ReportBadBlocks({{2, {0, 500}}}));
    EXPECT_EQ(Translation(2, 0, 2), (Blocks{1, 2}));
    EXPECT_EQ(Translation(2, 500, 2), (Blocks{501, 502}));
}

TEST_F(GenericMpfTest, MapsAsTheQualcommSchemeWithItsOwnLine) {
    TwoPartitions();
    Build(116);
    EXPECT_FALSE(ReportBadBlocks({{0, {5, 6}}, {2, Range(1, 11)}}));
    EXPECT_EQ(Translation(0, 4, 3), (Blocks{4, 7, 8}));
    EXPECT_EQ(Translation(1, 4, 3), (Blocks{4, 5, 6}));
    EXPECT_EQ(EventLines("Not enough"), (std::vector<std::string>{"Not enough blocks in partition 0 on DUT2 \n"}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(Translate(89)[2], UNUSED);
    EXPECT_EQ(Translate(88)[2], 99u);
}

TEST_F(GenericMpfTest, StartAndLengthMustLieOnTheDevice) {
    struct Case {
        Part part;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {{1000, 1023, 30}, "Partition Length is invalid value."},
        {{1000, 1023, 24}, nullptr},
        {{1025, 1023, 0}, "Partition Start Address is invalid value."},
        {{0x80000000u, 1023, 10}, "Partition Start Address is invalid value."},
        {{10, 1023, 0xFFFFFFF0u}, "Partition Length is invalid value."},  // would wrap in 32 bits
        {{1024, 1023, 0}, "Partition Start address exceeds end address."},
    };
    for (const Case& c : cases) {
        Partitions({{0, 99, 90}, c.part});
        MarkLists();
        auto error = ErrorOf([&] { Build(116); });
        if (c.message == nullptr) {
            EXPECT_FALSE(error) << c.part.start << " " << c.part.length;
            continue;
        }
        ASSERT_TRUE(error) << c.part.start << " " << c.part.length;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
        EXPECT_TRUE(NothingSwitched());
    }
}

TEST_F(GenericMpfTest, ImpossibleLayoutsAreRefusedBeforeAnyListEdit) {
    // Each partition is switched and mapped on its own: only partitions that
    // share blocks are refused, in whatever order they come.
    std::vector<LayoutCase> cases;
    for (const LayoutCase& c : kRefusedLayouts)
        if (std::string(c.name) != "descending" && std::string(c.name) != "overlap") cases.push_back(c);
    cases.push_back({"overlap", {{0, 99, 90}, {99, 199, 50}},
                     "Partition overlap: QMP Partition 1 (blocks 0-99) and QMP Partition 2 (blocks 99-199) share blocks."});
    cases.push_back({"overlap out of order", {{500, 599, 90}, {0, 99, 90}, {599, 700, 50}},
                     "Partition overlap: QMP Partition 1 (blocks 500-599) and QMP Partition 3 (blocks 599-700) share blocks."});
    for (const LayoutCase& c : cases) {
        Partitions(c.parts);
        MarkLists();
        auto error = ErrorOf([&] { Build(116); });
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->message, c.message) << c.name;
        EXPECT_TRUE(NothingSwitched()) << c.name;
    }
}

TEST_F(GenericMpfTest, TemplateOnlyForSmallPages) {
    Partitions({{0, 99, 90}});
    Build(116, Geometry::X8LargePage());
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());

    Build(116, Geometry::X8SmallPage());
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    const uint16_t* codes = Scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 7), (std::vector<uint16_t>{3, 0, 0, 0, 0, 3, 15}));

    Build(116, Geometry().Page(512, 16));
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    codes = Scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 7), (std::vector<uint16_t>{1, 0, 0, 0, 0, 1, 15}));
}

TEST_F(GenericMpfTest, DestructorLineAndHeap) {
    TwoPartitions();
    const size_t before = Host().LiveAllocations();
    Build(116);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines().front(), "BBMgr_GenericMPF: dtor");
    EXPECT_EQ(DebugLines().back(), "BadBlockMgr: dtor");
}

}  // namespace
