// "Multi bad block scheme multi partition style" (243) in jobs on the
// simulated programmer: blocks kept in place in the first group, pairs in the
// second, skipping in the rest; gaps left out of the program list; the
// settings it refuses.
#include <gtest/gtest.h>

#include <string>

#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;

constexpr uint32_t kMbbs = 243;

struct MbbsPart {
    uint32_t start, length, size;
};

test::Settings MbbsPartitions(const std::vector<MbbsPart>& parts) {
    test::Settings settings;
    for (size_t n = 0; n < parts.size(); ++n) {
        const std::string prefix = "ALG_MBBS: Partition " + std::to_string(n);
        settings[prefix + " Start"] = parts[n].start;
        settings[prefix + " Length"] = parts[n].length;
        settings[prefix + " Size"] = parts[n].size;
    }
    return settings;
}

// Group 1: partition 0; group 2: partition 1 (pairs); group 3: partitions 2 and 3.
const std::vector<MbbsPart> kLayout = {{0, 4, 4}, {4, 6, 6}, {10, 8, 10}, {20, 5, 10}};

class MbbsTest : public test::SchemeJobTest {
protected:
    void Start() {
        Begin(kMbbs, MbbsPartitions(kLayout));
        SetImage(RandomImage(25));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        ASSERT_EQ(EraseProgramVerify({{0, 25}}), ALG_OK) << LastErrorText();
    }
};

TEST_F(MbbsTest, EachGroupWithItsRule) {
    BadBlocks(1, {2});       // group 1: left out, block 3 keeps its place
    BadBlocks(2, {5});       // group 2: the pair 4/5 is left out
    BadBlocks(3, {12, 13});  // group 3: the data moves up past them
    Start();
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Flash(1, 1, 0), ImagePage(1, 0));
    EXPECT_EQ(Flash(1, 3, 0), ImagePage(3, 0));
    EXPECT_TRUE(Erased(2, 4, 0));
    EXPECT_TRUE(Erased(2, 4, 63));
    EXPECT_EQ(Flash(2, 6, 0), ImagePage(6, 0));
    EXPECT_EQ(Flash(3, 11, 0), ImagePage(11, 0));
    EXPECT_EQ(Flash(3, 14, 0), ImagePage(12, 0));
    EXPECT_EQ(Flash(3, 19, 63), ImagePage(17, 63));
    // Partition 3 starts where it is set on every socket.
    EXPECT_EQ(Flash(3, 20, 0), ImagePage(20, 0));
    // Blocks without data stay erased: the tail of partition 2, partition 3 after its data.
    for (int dut = 0; dut < 3; ++dut) {
        EXPECT_TRUE(Erased(dut, 18, 0));
        EXPECT_TRUE(Erased(dut, 19, 0));
        EXPECT_TRUE(Erased(dut, 25, 0));
    }
    EXPECT_EQ(Flash(0, 24, 5), ImagePage(24, 5));
}

TEST_F(MbbsTest, SkipPartitionWithTooManyBadBlocksFailsItsSocket) {
    BadBlocks(1, {11, 12, 13});
    Start();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x02);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Not enough blocks in partition 2 on SKT 3 \n"));
}

TEST_F(MbbsTest, InPlacePartitionWithoutAGoodPairFailsItsSocket) {
    BadBlocks(0, {4, 7, 9});
    Start();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x01);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Not enough blocks in partition 1 on SKT 4 \n"));
}

struct RefusedCase {
    const char* name;
    std::vector<MbbsPart> parts;
    test::Settings extra;
    const char* message;
};

class MbbsRefusedTest : public MbbsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MbbsRefusedTest, RefusesTheSettings) {
    const RefusedCase& c = GetParam();
    test::Settings settings = MbbsPartitions(c.parts);
    for (const auto& [name, value] : c.extra) settings[name] = value;
    Begin(kMbbs, settings);
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsRefusedTest,
    ::testing::Values(RefusedCase{"LengthAboveSize", {{0, 5, 4}, {4, 6, 6}}, {}, "Partition size too small for data."},
                      RefusedCase{"Overlap", {{0, 4, 4}, {3, 6, 6}}, {}, "Partition overlap."},
                      RefusedCase{"SameBoundaries", kLayout, {{"ALG_MBBS: BBS 1 partition", 0}},
                                  "BBS Partition index error."},
                      RefusedCase{"BeyondTheDevice", {{0, 4, 4}, {4, 6, 6}, {1000, 8, 30}}, {},
                                  "Partition End Address exceeds device size."},
                      RefusedCase{"OddPairPartition", {{0, 4, 4}, {4, 5, 5}}, {}, "BBS 2 must be aligned to 2."},
                      RefusedCase{"PairGroupUndefined", {{0, 4, 4}}, {}, "Partition 1 is not defined; its bad block rule needs it."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
