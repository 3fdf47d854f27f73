// Multi-partition schemes in jobs on the simulated programmer: StdNand's
// set-up edits the program list, its power-up scan hands the four devices'
// factory bad blocks to the scheme, which maps each partition per socket and
// fails the socket that cannot hold a partition; program and verify then lay
// the image into each socket's partitions.
#include <algorithm>
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Range;
using bbtest::operator+;

constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

struct Part {
    uint32_t start, end, length;
};

// Where a run of logical blocks goes: onto the good blocks of phys_first .. phys_last.
struct Placement {
    uint32_t logical_first, count, phys_first, phys_last;
};

class PartitionedJobTest : public test::SchemeJobTest {
protected:
    void Partitions(uint32_t scheme_id, const std::vector<Part>& parts) {
        for (const Part& p : parts) m_places.push_back({p.start, p.length, p.start, p.end});
        Host().SetSetting("Bad block handling type", scheme_id);
        for (uint32_t n = 0; n < 16; ++n) {
            const Part p = n < parts.size() ? parts[n] : Part{UNMAPPED, UNMAPPED, UNMAPPED};
            const std::string prefix = "QMP Partition " + std::to_string(n + 1);
            Host().SetSetting(prefix + " Start", p.start);
            Host().SetSetting(prefix + " End", p.end);
            Host().SetSetting(prefix + " Length", p.length);
        }
    }

    void InitOk() {
        auto error = test::HostErrorOf([&] { Alg().Initialize(); });
        ASSERT_FALSE(error) << error->what();
    }
    void PowerUpOk() {
        auto error = test::HostErrorOf([&] { EXPECT_EQ(Alg().PowerUp(), ALG_OK); });
        ASSERT_FALSE(error) << error->what();
    }

    // Physical blocks of DUT `dut` for the logical blocks the program list keeps.
    Blocks Programmed(int dut) {
        Blocks blocks;
        for (uint32_t l = 0; l < Scheme().NumBlocksProgGet(); ++l) {
            if (!Host().BlockEnabled(BLOCK_PROGRAM, l)) continue;
            uint32_t phys[MAX_SOCKET_NUM];
            Scheme().BlockNumTranslate(l, phys);
            blocks.push_back(phys[dut]);
        }
        return blocks;
    }

    // The EFS layout: the boot/code partition from block 0, the FS area from the device FS start.
    void Efs(uint32_t dev_start, uint32_t img_start, uint32_t boot_size, uint32_t image_blocks) {
        Host().SetSetting("Bad block handling type", 9);
        Host().SetSetting("EFS: Device Start block", dev_start);
        Host().SetSetting("EFS: Image Start block", img_start);
        Host().SetSetting("EFS: Boot/Code Partition Size", boot_size);
        m_places = {{0, boot_size, 0, dev_start - 1}, {img_start, image_blocks - img_start, dev_start, UNMAPPED - 1}};
    }

    // Where the layout puts logical block `logical` on DUT `dut`: the
    // (j + 1)-th good block of its placement; UNMAPPED outside the data.
    uint32_t Expected(int dut, uint32_t logical) const {
        const Blocks& bad = config.nand.duts[dut].faults.bad_blocks;
        for (const Placement& p : m_places) {
            if (logical < p.logical_first || logical - p.logical_first >= p.count) continue;
            uint32_t good = 0;
            for (uint32_t b = p.phys_first; b <= p.phys_last; ++b) {
                if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
                if (good++ == logical - p.logical_first) return b;
            }
        }
        return UNMAPPED;
    }

    // An image of `blocks` pseudo-random blocks whose mark words (spare word 0
    // of pages 0 and 1) read 0xFFFF; the host's program list stops at its end.
    void SetImage(uint32_t blocks) {
        SchemeJobTest::SetImage(RandomImage(blocks, 7));
        for (uint32_t b = blocks; b < Prog().Device(0).Geometry().blocks; ++b) Host().BlockEnableSet(BLOCK_PROGRAM, b, 0);
        Host().BlockEnableCommit();
    }
    uint32_t ImageBlocks() const { return static_cast<uint32_t>(Image().size() / BLOCK_BYTES); }

    // Erase, then program and verify the image, `window_blocks` blocks per call.
    void EraseProgramVerify(uint32_t window_blocks) {
        ASSERT_EQ(SchemeJobTest::EraseProgramVerify({{0, ImageBlocks()}}, window_blocks), ALG_OK) << LastErrorText();
    }

    // Every block of DUT `dut` below `blocks`: the image's data blocks where
    // the layout puts them, every other good block erased.
    void ExpectPartitionLayout(int dut, uint32_t blocks) {
        std::vector<int64_t> holds(blocks, -1);  // logical block each physical block receives
        for (uint32_t l = 0; l < ImageBlocks(); ++l) {
            const uint32_t p = Expected(dut, l);
            if (p != UNMAPPED) holds[p] = l;
        }
        const Blocks& bad = config.nand.duts[dut].faults.bad_blocks;
        sim::NandDevice& device = Prog().Device(dut);
        for (uint32_t p = 0; p < blocks; ++p) {
            if (std::find(bad.begin(), bad.end(), p) != bad.end()) continue;
            for (uint32_t page = 0; page < PAGES; ++page) {
                if (holds[p] >= 0) {
                    ASSERT_EQ(device.PageBytes(p, page), ImagePage(static_cast<uint32_t>(holds[p]), page))
                        << "DUT " << dut << " block " << p << " page " << page << " should hold image block " << holds[p];
                } else {
                    ASSERT_TRUE(device.PageErased(p, page)) << "DUT " << dut << " block " << p << " page " << page;
                }
            }
        }
    }

private:
    std::vector<Placement> m_places;
};

class PartitionedIds : public PartitionedJobTest, public ::testing::WithParamInterface<uint32_t> {};

// ---------------------------------------------------------------- power-up

// Factory bad blocks in partitions 1 and 3 of DUT 0 and 2 of DUT 1; DUT 2 has
// one bad block too many for partition 2; DUT 3 none.
class PartitionedPowerUpTest : public PartitionedIds {
protected:
    PartitionedPowerUpTest() {
        BadBlocks(0, {3, 120, 700, 701});
        BadBlocks(1, {100, 101, 150});
        BadBlocks(2, Range(110, 120));
    }
};
INSTANTIATE_TEST_SUITE_P(Ids, PartitionedPowerUpTest, ::testing::Values(26u, 116u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(PartitionedPowerUpTest, MapsEachSocketsPartitions) {
    Partitions(GetParam(), {{0, 99, 90}, {100, 199, 90}, {200, 1023, 800}});
    InitOk();
    PowerUpOk();

    const std::string line = GetParam() == 26 ? "Not enough blocks in partition 1 on SKT 2 \n"
                                              : "Not enough blocks in partition 1 on DUT2 \n";
    EXPECT_TRUE(test::Contains(Host().EventLog(), line));
    EXPECT_TRUE(Host().SocketFailed(2));
    EXPECT_FALSE(Host().SocketFailed(1));
    EXPECT_FALSE(Host().SocketFailed(3));
    EXPECT_FALSE(Host().SocketFailed(4));

    EXPECT_EQ(Programmed(3), Range(0, 89) + Range(100, 189) + Range(200, 999));
    EXPECT_EQ(Programmed(0), (Range(0, 2) + Range(4, 90)) + (Range(100, 119) + Range(121, 190)) +
                                 (Range(200, 699) + Range(702, 1001)));
    EXPECT_EQ(Programmed(1), Range(0, 89) + (Range(102, 149) + Range(151, 192)) + Range(200, 999));
    // The failed socket keeps inside its partition: the data that does not fit is not mapped.
    const Blocks failed = Programmed(2);
    for (size_t k = 90; k < 180; ++k)
        EXPECT_TRUE((failed[k] >= 100 && failed[k] <= 199) || failed[k] == UNMAPPED) << k << " " << failed[k];
    EXPECT_EQ(failed[178], 199u);
    EXPECT_EQ(failed[179], UNMAPPED);
}

// ---------------------------------------------------------------- program and verify

// A 40-block image in three partitions; bad blocks in several partitions of
// three sockets, within what each partition spares.
class PartitionedProgramTest : public PartitionedIds {
protected:
    PartitionedProgramTest() {
        BadBlocks(0, {3, 12});
        BadBlocks(1, {25, 26, 27});
        BadBlocks(2, {});
        BadBlocks(3, {9, 17, 39});
    }
    void Layout() { Partitions(GetParam(), {{0, 9, 8}, {10, 19, 6}, {20, 39, 16}}); }
};
INSTANTIATE_TEST_SUITE_P(Ids, PartitionedProgramTest, ::testing::Values(26u, 256u, 116u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(PartitionedProgramTest, EachPartitionLandsOnItsSocketsGoodBlocks) {
    Layout();
    SetImage(40);
    InitOk();
    PowerUpOk();
    ASSERT_NO_FATAL_FAILURE(EraseProgramVerify(7));
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectPartitionLayout(dut, 48);
}

// DUT 2 has one bad block too many for partition 2: failed at power-up, the
// other sockets are programmed and verified as usual.
class PartitionedFailedSocketTest : public PartitionedIds {
protected:
    PartitionedFailedSocketTest() {
        BadBlocks(0, {3, 12});
        BadBlocks(2, {11, 13, 15, 17, 19});
    }
};
INSTANTIATE_TEST_SUITE_P(Ids, PartitionedFailedSocketTest, ::testing::Values(26u, 116u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return "Id" + std::to_string(info.param); });

TEST_P(PartitionedFailedSocketTest, OtherSocketsAreProgrammed) {
    Partitions(GetParam(), {{0, 9, 8}, {10, 19, 6}, {20, 39, 16}});
    SetImage(40);
    InitOk();
    PowerUpOk();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    ASSERT_NO_FATAL_FAILURE(EraseProgramVerify(16));
    EXPECT_EQ(Host().SocketFailures().size(), 1u);
    for (int dut : {0, 1, 3}) ExpectPartitionLayout(dut, 48);
}

// ---------------------------------------------------------------- the whole road on partitioned layouts

// Partitions with room beyond their data, a gap between partitions, and a
// bad block inside a partition on socket 4: blank check, program, verify and
// read run through every block the layout has, data or not, and read brings
// the image's data blocks back.
struct RoadCase {
    const char* name;
    uint32_t id;
    std::vector<Part> parts;
    uint32_t image_blocks;
};

class PartitionedRoadTest : public PartitionedJobTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(PartitionedRoadTest, EveryOperationRunsAndReadReturnsTheData) {
    const RoadCase& c = GetParam();
    BadBlocks(0, {30});
    BadBlocks(2, {3});
    Begin(c.id);
    Partitions(c.id, c.parts);
    SetImage(c.image_blocks);
    InitOk();
    PowerUpOk();
    ASSERT_NO_FATAL_FAILURE(EraseProgramVerify(7));
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectPartitionLayout(dut, 64);
    // Read takes socket 4 (DUT 0): each data block comes back from where the layout put it.
    for (const Part& p : c.parts)
        for (uint32_t l = p.start; l < p.start + p.length; ++l)
            for (uint32_t page : {0u, 63u})
                ASSERT_TRUE(std::equal(ReadBack().begin() + Offset(l, page), ReadBack().begin() + Offset(l, page) + PAGE_BYTES,
                                       ImagePage(l, page).begin()))
                    << "logical " << l << " page " << page;
}

const RoadCase kRoadCases[] = {
    {"Qualcomm26", 26, {{0, 19, 15}, {20, 49, 20}}, 50},
    {"Qualcomm26Gap", 26, {{0, 19, 15}, {25, 54, 20}}, 55},
    {"Tolvek256", 256, {{0, 19, 15}, {20, 49, 20}}, 50},
    {"Generic116", 116, {{0, 19, 15}, {20, 49, 20}}, 50},
    {"Generic116Gap", 116, {{0, 19, 15}, {25, 54, 20}}, 55},
    {"XLoader114", 114, {{0, 19, 15}, {20, 49, 20}}, 50},
};
INSTANTIATE_TEST_SUITE_P(Layouts, PartitionedRoadTest, ::testing::ValuesIn(kRoadCases),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- EFS

// Bad blocks in the boot/code partition, the padding and the FS area.
class EfsProgramTest : public PartitionedJobTest {
protected:
    EfsProgramTest() {
        BadBlocks(0, {5, 33});
        BadBlocks(1, {41, 42, 60});
        BadBlocks(3, {19, 20, 21, 22, 23, 24, 25, 26, 27, 39});
    }
};

TEST_F(EfsProgramTest, BootAndFsAreasLandOnEachSocketsGoodBlocks) {
    Efs(40, 30, 20, 60);  // padding 20: FS image blocks 30 .. 59 from device block 40
    SetImage(60);
    InitOk();
    PowerUpOk();
    ASSERT_NO_FATAL_FAILURE(EraseProgramVerify(16));
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectPartitionLayout(dut, 80);
}

// The FS area's room is judged by the blocks the image fills: a short image
// whose Device FS start lies far above its Image FS start, and a socket with
// bad blocks far past the image's FS part, are programmed.
struct EfsCase {
    const char* name;
    uint32_t id, dev_start, img_start, boot_size, image_blocks;
    Blocks bad_dut1;
};

class EfsShortImageTest : public PartitionedJobTest, public ::testing::WithParamInterface<EfsCase> {};

TEST_P(EfsShortImageTest, IsLaidOutOnEverySocket) {
    const EfsCase& c = GetParam();
    BadBlocks(1, c.bad_dut1);
    BadBlocks(3, {7});
    Begin(c.id);
    Efs(c.dev_start, c.img_start, c.boot_size, c.image_blocks);
    Host().SetSetting("Bad block handling type", c.id);
    SetImage(c.image_blocks);
    InitOk();
    PowerUpOk();
    ASSERT_NO_FATAL_FAILURE(EraseProgramVerify(16));
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectPartitionLayout(dut, 96);
}

const EfsCase kEfsCases[] = {
    {"FsStartFarAbove9", 9, 60, 30, 20, 40, {}},
    {"FsStartFarAbove43", 43, 60, 30, 20, 40, {}},
    {"BadBlocksFarPastTheImage9", 9, 40, 30, 20, 60, Range(500, 510)},
};
INSTANTIATE_TEST_SUITE_P(Layouts, EfsShortImageTest, ::testing::ValuesIn(kEfsCases),
                         [](const ::testing::TestParamInfo<EfsCase>& info) { return std::string(info.param.name); });

}  // namespace
