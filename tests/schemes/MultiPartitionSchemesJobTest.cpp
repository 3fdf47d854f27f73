// The settings-driven partition schemes in jobs on the simulated programmer:
// StdNand's set-up, power-up scan, erase, program and verify of a partitioned
// image on four sockets with factory bad blocks in several partitions, then
// each socket's flash: every image block where the scheme's layout puts it,
// every other good block erased. ("NFC MPF" is left out: its template takes
// a block for bad only when spare words 0 and 5 both hold a mark.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/SchemeJob.h"

namespace {

using test::Qmp21Partitions;
using test::Settings;
using test::SmpPartitionPages;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t UNMAPPED = 0xFFFFFFFF;
constexpr uint32_t kBlockMainBytes = 64 * 2048;
constexpr uint32_t kCheckedBlocks = 48;

// Logical blocks first .. first + count - 1 go onto the good blocks of
// phys_first .. phys_last, the first onto the (rank + 1)-th good block; each
// holds image block `source`, or itself when source is -1.
struct Placement {
    uint32_t first, count, phys_first, phys_last;
    uint32_t rank = 0;
    int source = -1;
};

struct JobCase {
    const char* name;
    uint32_t id;
    Settings settings;
    uint32_t image_blocks;
    std::vector<Placement> runs;
    Blocks bad[MAX_SOCKET_NUM];
    bool work_space = false;
    int failed_dut = -1;  // the DUT that a partition's bad blocks fail at power-up
};

const std::vector<test::QmpPart> kThreeParts = {{0, 9, 8}, {10, 19, 6}, {20, 39, 16}};
const std::vector<Placement> kThreeRuns = {{0, 8, 0, 9}, {10, 6, 10, 19}, {20, 16, 20, 39}};

const JobCase kCases[] = {
    {"SkipPartition66", 66, SmpPartitionPages(kThreeParts), 40, kThreeRuns, {{3, 12}, {25, 26, 27}, {}, {9, 17, 39}}},
    {"QmpV21Header115", 115, Qmp21Partitions(kThreeParts, 1), 41, {{1, 8, 0, 9}, {11, 6, 10, 19}, {21, 16, 20, 39}},
     {{3, 12}, {25, 26, 27}, {}, {9, 17, 39}}},
    {"QmpV21Enhance266", 266, Qmp21Partitions(kThreeParts, 2), 42, {{2, 8, 0, 9}, {12, 6, 10, 19}, {22, 16, 20, 39}},
     {{4}, {11, 12}, {30}, {}}},
    {"XLoader114", 114, test::QmpPartitions(kThreeParts), 40, kThreeRuns, {{3, 12}, {25, 26, 27}, {}, {9, 17, 39}}},
    // DUT 2 has one bad block too many for the second partition; the others go on.
    {"SkipPartition66FailedSocket", 66, SmpPartitionPages(kThreeParts), 40, kThreeRuns,
     {{3, 12}, {}, {11, 13, 15, 17, 19}, {9}}, false, 2},
    {"QmpV21FailedSocket115", 115, Qmp21Partitions(kThreeParts, 1), 41, {{1, 8, 0, 9}, {11, 6, 10, 19}, {21, 16, 20, 39}},
     {{3}, {11, 13, 15, 17, 19}, {25}, {}}, false, 1},
    {"BootCopies120", 120, SmpPartitionPages({{0, 3, 4}, {4, 39, 30}}), 40, {{0, 3, 0, 3, 0, 0}, {4, 30, 4, 39}},
     {{1}, {10, 11}, {}, {38}}, true},
    {"NoBootCopies149", 149, SmpPartitionPages({{0, 9, 10}, {10, 39, 24}}), 40, {{0, 10, 0, 9}, {10, 24, 10, 39}},
     {{12}, {25, 26, 27}, {}, {17, 39}}},
    // Partition 1's last block lies past its data and stays in the program
    // list: on DUT 0 (bad block 2) it has no good block left and gets no data.
    {"NoBootCopiesTail149", 149, SmpPartitionPages({{0, 9, 9}, {10, 39, 24}}), 40, {{0, 10, 0, 9}, {10, 24, 10, 39}},
     {{2}, {25, 26, 27}, {}, {17, 39}}},
    // Partition 0 stays in place: its bad block 3 on DUT 0 is neither written nor blank checked.
    {"Z715BadBootBlock182", 182, Qmp21Partitions(kThreeParts, 1), 41,
     {{1, 3, 0, 2}, {4, 1, 3, 3}, {5, 4, 4, 7}, {11, 6, 10, 19}, {21, 16, 20, 39}}, {{3}, {25, 26, 27}, {}, {9}}},
    {"Glimbar203", 203, {{"Glimbar FileSystem Partition Length", 30}}, 34, {{0, 4, 0, 7}, {4, 30, 8, 1023}},
     {{2}, {9, 30}, {}, {5, 6}}},
    {"Zerb93", 93,
     {{"ZMP: BootCode Parition MaxBB", 2}, {"ZMP: Tokens Parition MaxBB", 3},
      {"ZMP: Tokens Parition Physical Block starts", 10}, {"ZMP: OS Image Parition Physical Block starts", 30}},
     40, {{0, 8, 0, 9}, {10, 17, 10, 29}, {30, 10, 30, 1023}}, {{3}, {12, 20}, {}, {31}}},
    {"MtkMtd213", 213,
     {{"Partition 0 Physical Start", 0}, {"Partition 0 Data Size", 4 * kBlockMainBytes},
      {"Partition 1 Physical Start", 20 * kBlockMainBytes}, {"Partition 1 Data Size", 6 * kBlockMainBytes}},
     10, {{0, 4, 0, 1023}, {4, 6, 0, 1023, 20}}, {{2}, {15}, {}, {21}}},
    {"Efs6280_56", 56,
     {{"EFS: Device Start block", 40}, {"EFS: Image Start block", 30}, {"EFS: Boot/Code Partition Size", 20}}, 60,
     {{0, 20, 0, 39}, {30, 30, 40, 1023}}, {{5, 33}, {41, 42, 60}, {}, {19, 20, 21, 22, 23, 24, 25, 26, 27, 39}}},
};

class MultiPartitionSchemesJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<JobCase> {
protected:
    // Where the layout puts logical block `logical` on DUT `dut`.
    uint32_t Expected(int dut, uint32_t logical) const {
        const Blocks& bad = GetParam().bad[dut];
        for (const Placement& run : GetParam().runs) {
            if (logical < run.first || logical - run.first >= run.count) continue;
            uint32_t good = 0;
            for (uint32_t b = run.phys_first; b <= run.phys_last; ++b) {
                if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
                if (good++ == run.rank + logical - run.first) return b;
            }
        }
        return UNMAPPED;
    }
    int Source(uint32_t logical) const {
        for (const Placement& run : GetParam().runs)
            if (logical >= run.first && logical - run.first < run.count) return run.source < 0 ? int(logical) : run.source;
        return -1;
    }
};

TEST_P(MultiPartitionSchemesJobTest, EachImageBlockLandsWhereTheLayoutPutsIt) {
    const JobCase& c = GetParam();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, c.bad[dut]);
    Begin(c.id, c.settings);
    if (c.work_space) Host().SetWorkSpaceSize(BLOCK_BYTES);
    SetImage(RandomImage(c.image_blocks));
    auto error = InitializeError();
    ASSERT_FALSE(error) << error->what();
    ASSERT_EQ(PowerUp(), ALG_OK) << (LastError() ? LastError()->what() : "");
    ASSERT_EQ(EraseProgramVerify({{0, c.image_blocks}}, 7), ALG_OK) << (LastError() ? LastError()->what() : "");
    if (c.failed_dut < 0) {
        EXPECT_TRUE(Host().SocketFailures().empty());
    } else {
        ASSERT_EQ(Host().SocketFailures().size(), 1u);
        EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << c.failed_dut);
        EXPECT_TRUE(Host().SocketFailed(MAX_SOCKET_NUM - c.failed_dut));
    }

    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        if (dut == c.failed_dut) continue;
        std::vector<int> holds(kCheckedBlocks, -1);  // image block each physical block receives
        for (uint32_t l = 0; l < c.image_blocks; ++l) {
            const uint32_t p = Expected(dut, l);
            if (p < kCheckedBlocks) holds[p] = Source(l);
        }
        for (uint32_t p = 0; p < kCheckedBlocks; ++p) {
            if (std::find(c.bad[dut].begin(), c.bad[dut].end(), p) != c.bad[dut].end()) continue;
            for (uint32_t page : {0u, 1u, 63u}) {
                if (holds[p] >= 0)
                    ASSERT_EQ(Flash(dut, p, page), ImagePage(static_cast<uint32_t>(holds[p]), page))
                        << "DUT " << dut << " block " << p << " page " << page << " should hold image block " << holds[p];
                else
                    ASSERT_TRUE(Erased(dut, p, page)) << "DUT " << dut << " block " << p << " page " << page;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, MultiPartitionSchemesJobTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

}  // namespace
