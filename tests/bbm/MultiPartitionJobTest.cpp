// Multi-partition schemes in a job on the simulated programmer: StdNand's
// set-up edits the program list, its power-up scan hands the four devices'
// factory bad blocks to the scheme, which maps each partition per socket and
// fails the socket that cannot hold a partition.
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"
#include "support/HostErrors.h"
#include "support/ProgrammerFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Range;
using bbtest::operator+;

constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

struct Part {
    uint32_t start, end, length;
};

class MultiPartitionJobTest : public test::LinkedTest {
protected:
    AlgoCreator Creator() override { return &AlgoCreate; }
    StdNand& Alg() { return *dynamic_cast<StdNand*>(test::LinkedTest::Alg()); }
    void InitOk() {
        auto error = test::HostErrorOf([&] { Alg().Initialize(); });
        ASSERT_FALSE(error) << error->what();
    }

    // Factory bad blocks by DUT: partitions 1 and 3 of DUT 0, 2 of DUT 1,
    // DUT 2 one bad block too many for partition 2, none on DUT 3.
    MultiPartitionJobTest() {
        config.fpga_version = sim::fpga::FPGA_STANDARD;
        config.nand.duts[0].faults.bad_blocks = {3, 120, 700, 701};
        config.nand.duts[1].faults.bad_blocks = {100, 101, 150};
        config.nand.duts[2].faults.bad_blocks = Range(110, 120);
    }

    void Partitions(const std::vector<Part>& parts) {
        for (uint32_t n = 0; n < 16; ++n) {
            const Part p = n < parts.size() ? parts[n] : Part{UNMAPPED, UNMAPPED, UNMAPPED};
            const std::string prefix = "QMP Partition " + std::to_string(n + 1);
            Host().SetSetting(prefix + " Start", p.start);
            Host().SetSetting(prefix + " End", p.end);
            Host().SetSetting(prefix + " Length", p.length);
        }
    }

    // Physical blocks of DUT `dut` for the logical blocks the program list keeps.
    Blocks Programmed(int dut) {
        BadBlockMgr* scheme = Alg().m_bb_mgr_p;
        Blocks blocks;
        for (uint32_t l = 0; l < scheme->NumBlocksProgGet(); ++l) {
            if (!Host().BlockEnabled(BLOCK_PROGRAM, l)) continue;
            uint32_t phys[MAX_SOCKET_NUM];
            scheme->BlockNumTranslate(l, phys);
            blocks.push_back(phys[dut]);
        }
        return blocks;
    }
};

class PartitionedPowerUpTest : public MultiPartitionJobTest, public ::testing::WithParamInterface<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Ids, PartitionedPowerUpTest, ::testing::Values(26u, 116u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(PartitionedPowerUpTest, MapsEachSocketsPartitions) {
    const uint32_t id = GetParam();
    Host().SetSetting("Bad block handling type", id);
    Partitions({{0, 99, 90}, {100, 199, 90}, {200, 1023, 800}});
    InitOk();
    EXPECT_EQ(Alg().PowerUp(), ALG_OK);

    const std::string line = id == 26 ? "Not enough blocks in partition 1 on SKT 2 \n"
                                      : "Not enough blocks in partition 1 on DUT2 \n";
    EXPECT_TRUE(test::Contains(Host().EventLog(), line));
    EXPECT_TRUE(Host().SocketFailed(2));
    EXPECT_FALSE(Host().SocketFailed(1));
    EXPECT_FALSE(Host().SocketFailed(3));
    EXPECT_FALSE(Host().SocketFailed(4));

    const Blocks data = Range(0, 89) + Range(100, 189) + Range(200, 999);
    EXPECT_EQ(Programmed(3), data);
    EXPECT_EQ(Programmed(0), (Range(0, 2) + Range(4, 90)) + (Range(100, 119) + Range(121, 190)) +
                                 (Range(200, 699) + Range(702, 1001)));
    EXPECT_EQ(Programmed(1), Range(0, 89) + (Range(102, 149) + Range(151, 192)) + Range(200, 999));
    // The failed socket keeps inside its partition: the data that does not fit is not mapped.
    const Blocks failed = Programmed(2);
    for (size_t k = 90; k < 180; ++k)
        EXPECT_TRUE((failed[k] >= 100 && failed[k] <= 199) || failed[k] == UNMAPPED) << k << " " << failed[k];
    EXPECT_EQ(failed[179], UNMAPPED);
    EXPECT_EQ(failed[178], 199u);
}

}  // namespace
