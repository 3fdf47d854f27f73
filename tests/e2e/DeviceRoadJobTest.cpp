// The plain skip scheme through the whole road on every device file: the
// module built from the device's records against the stand-in's device of the
// same records, each socket's flash holding the image around its bad blocks
// and nothing else, Read handing the image back, and a new job on the
// programmed devices finding the same factory bad blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stdnand/devices/DeviceFiles.h"
#include "support/SchemeJob.h"

namespace {

constexpr uint32_t SKIP = 1;
constexpr uint32_t IMAGE_BLOCKS = 7;

class DeviceRoadJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DeviceRoadJobTest, SkipSchemeLaysTheImageAroundEachSocketsBadBlocks) {
    UseDevice(GetParam());
    const uint32_t last = DevBlocks() - 1;
    const std::vector<Blocks> bad = {{}, {3, last}, {1, 2, 6}, {7}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Begin(SKIP);
    SetImage(DeviceImage(IMAGE_BLOCKS));
    ASSERT_EQ(Road({}, 2), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    const size_t mark = size_t{Device().MainWords() + Device().MarkWord()} * Device().WordBytes();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(ImagePlacement(dut, IMAGE_BLOCKS), SkipPlacement(dut, IMAGE_BLOCKS)) << "DUT " << dut;
        ExpectFlash(dut, SkipPlacement(dut, IMAGE_BLOCKS));
        for (uint32_t b : bad[dut]) EXPECT_EQ(Flash(dut, b, 0)[mark], 0x00) << "factory mark of DUT " << dut << " block " << b;
    }
    EXPECT_TRUE(ReadBack() == Image()) << "Read hands the image back";

    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(ListedBad(dut), bad[dut]) << "DUT " << dut;
        ExpectFlash(dut, SkipPlacement(dut, IMAGE_BLOCKS));
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceRoadJobTest, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const DeviceFileEntry& f : DeviceFiles()) names.push_back(f.name);
                             return names;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
