// A partition short of good blocks in whole jobs on the simulated programmer,
// for the multi-partition schemes: the socket whose bad blocks leave a
// partition too few blocks for its data is failed at power-up with the
// scheme's reserve line (its socket written "on SKT n" or "on DUTn"), the
// others run the road and hold their data; and when every socket is short,
// the schemes that hand out no unmapped block end the power-up, the others
// go on without a socket.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/SchemeJob.h"

namespace {

using test::Qmp21Partitions;
using test::Settings;
using test::SmpPartitionPages;
using test::operator+;
using Blocks = std::vector<uint32_t>;

const std::vector<test::QmpPart> kThreeParts = {{0, 9, 8}, {10, 19, 6}, {20, 39, 16}};
// Five bad blocks in partition 1, which spares four.
const Blocks kShortOfPartition1 = {11, 13, 15, 17, 19};

struct ShortCase {
    const char* name;
    uint32_t id;
    Settings settings;
    uint32_t header_blocks;  // image blocks in front of the partitions' data
    const char* line;        // the reserve line of DUT 1 (operator socket 3)
    bool ends_power_up;      // every socket short: the power-up ends with an error
    bool keeps_first_tail = false;  // partition 0's blocks after its data stay in the program list
    std::vector<uint32_t> mark_words = {};  // page words of a factory mark where the template judges more than word 0
    bool data_only = true;                  // the scheme writes no pages of its own
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

// The QMP partition settings under another family's prefix.
Settings Renamed(const Settings& qmp, const std::string& prefix) {
    Settings s;
    for (const auto& [name, value] : qmp) s[prefix + name.substr(std::string("QMP Partition").size())] = value;
    return s;
}

const Settings kQmp = test::QmpPartitions(kThreeParts);
const char* const kOnSkt = "Not enough blocks in partition 1 on SKT 3 \n";
const char* const kOnDut = "Not enough blocks in partition 1 on DUT3 \n";

const ShortCase kCases[] = {
    {"Qualcomm26", 26, kQmp, 0, kOnSkt, false},
    {"TolvekV3_256", 256, kQmp, 0, kOnSkt, false},
    {"Generic116", 116, kQmp, 0, kOnDut, false},
    {"XLoader114", 114, kQmp, 0, kOnDut, false},
    {"Vorsk154", 154, kQmp, 0, kOnSkt, true},
    {"QmpOmap217", 217, kQmp, 0, kOnSkt, true},
    {"MixedEcc259", 259, kQmp, 0, kOnSkt, true},
    {"BrcmEcc231", 231, kQmp, 0, kOnSkt, true},
    {"SpecialMark219", 219, kQmp, 0, kOnSkt, true},
    {"Tolvek190", 190, kQmp, 0, kOnDut, true},
    {"TolvekV2_221", 221, kQmp, 0, kOnDut, true},
    {"Mlc153", 153, kQmp, 0, kOnDut, true},
    {"Iecc257", 257, kQmp, 0, kOnDut, true},
    {"NfcMpf129", 129, kQmp, 0, kOnDut, false, false, {1024, 1029}},
    {"MarvellFs105", 105, kQmp, 0, kOnDut, true, false, {1024, 1029}},
    {"Infinion136", 136, Renamed(kQmp, "IMP Partition"), 0, kOnDut, true, false, {1024, 1050, 1051}},
    // The table pages go into the last partition.
    {"NfcLinBbt160", 160, kQmp, 0, kOnDut, true, false, {1024, 1029}, false},
    {"SkipPartition66", 66, SmpPartitionPages(kThreeParts), 0, kOnDut, true},
    {"NoBootCopies149", 149, SmpPartitionPages(kThreeParts), 0, kOnDut, true, true},
    // The pair range lies in partition 1: its own walk finds the data's last block unmapped.
    {"PairRange215", 215,
     SmpPartitionPages(kThreeParts) +
         Settings{{"SWP: Special Range Start Block", 12}, {"SWP: Special Range End Block", 15}},
     0, kOnDut, true},
    {"QmpV21_115", 115, Qmp21Partitions(kThreeParts, 1), 1, kOnDut, true},
    {"QmpV21Enhance266", 266, Qmp21Partitions(kThreeParts, 2), 2, kOnDut, true},
    {"Z715_182", 182, Qmp21Partitions(kThreeParts, 1), 1, kOnDut, true},
};

class ShortPartitionJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<ShortCase> {
protected:
    void Start(const std::vector<Blocks>& bad) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            BadBlocks(dut, bad[dut]);
            for (uint32_t word : GetParam().mark_words) Faults(dut).bad_marks.push_back({word, 0x0000});
        }
        Begin(GetParam().id, GetParam().settings);
        SetImage(RandomImage(40 + GetParam().header_blocks));
    }
    std::vector<std::string> ReserveLines() {
        std::vector<std::string> lines;
        for (const std::string& line : Host().EventLog())
            if (line.rfind("Not enough", 0) == 0) lines.push_back(line);
        return lines;
    }
    // DUT `dut` without bad blocks: each partition's data on its first blocks
    // (the kept tail of partition 0 in place too), all else erased.
    void ExpectDataInPlace(int dut) {
        BlockPlacement placement;
        for (const test::QmpPart& p : kThreeParts) {
            const bool whole = GetParam().keeps_first_tail && p.start == 0;
            for (uint32_t l = p.start; l < p.start + (whole ? p.end + 1 - p.start : p.length); ++l)
                placement[l + GetParam().header_blocks] = l;
        }
        ExpectFlash(dut, placement);
    }
};
INSTANTIATE_TEST_SUITE_P(Schemes, ShortPartitionJobTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

TEST_P(ShortPartitionJobTest, TheShortSocketFailsAtPowerUpAndTheOthersRunTheRoad) {
    Start({{3}, kShortOfPartition1, {}, {25}});
    ASSERT_EQ(Road(), "");
    EXPECT_EQ(ReserveLines(), (std::vector<std::string>{GetParam().line}));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_TRUE(Host().SocketFailed(3));
    if (GetParam().data_only) ExpectDataInPlace(2);
}

TEST_P(ShortPartitionJobTest, EverySocketShortEndsThePowerUpWhereNoUnmappedBlockIsHandedOut) {
    Start({kShortOfPartition1, kShortOfPartition1, kShortOfPartition1, kShortOfPartition1});
    ASSERT_FALSE(InitializeError());
    const int result = PowerUp();
    EXPECT_EQ(ReserveLines().size(), 4u);
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) EXPECT_TRUE(Host().SocketFailed(s)) << "socket " << s;
    if (GetParam().ends_power_up) {
        EXPECT_EQ(result, -1);
        EXPECT_NE(LastErrorText().find("unexpected number or position of bad blocks see eventlog"), std::string::npos)
            << LastErrorText();
    } else {
        EXPECT_EQ(result, ALG_OK) << LastErrorText();
    }
}

}  // namespace
