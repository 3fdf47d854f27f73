// Schemes whose own generated pages carry bytes on the bad-block mark that
// the data-file check ("Check BB Marker In DataFile", on by default) reads:
// with the check on no job could program them, so the job is refused at set-up,
// before anything is erased or programmed, with the setting the scheme needs.
#include <gtest/gtest.h>

#include <string>

#include "support/SchemeJob.h"

namespace {

struct MarkCheckCase {
    const char* name;
    uint32_t id;
    const char* device;
    test::Settings settings;
    const char* advice;  // part of the refusal that names the setting
};

void PrintTo(const MarkCheckCase& c, std::ostream* os) { *os << c.name; }

const test::Settings kVrax = test::QmpPartitions({{0, 9, 8}, {10, 39, 20}, {40, 59, 10}});
const test::Settings kYorvent = {
    {"Yor: Manufactory ID", 0xEC}, {"Yor: Device ID", 0xDA}, {"Yor: Number of Reserved blocks", 20}};
const char kCheckOff[] = "set \"Check BB Marker In DataFile\" to 0";
const char kFirstByte[] = "set \"Bad Block Mark Masks\" to 2 with \"Special BB Mark Valid\" 1";

class GeneratedMarksJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<MarkCheckCase> {};

TEST_P(GeneratedMarksJobTest, TheMarkCheckIsRefusedBeforeAnythingIsProgrammed) {
    const MarkCheckCase& c = GetParam();
    UseDevice(c.device);
    BadBlocks(2, {3});
    Begin(c.id, c.settings);
    SetImage(DeviceImage(4));
    const std::string road = Road({{0, 4}});
    EXPECT_EQ(road.rfind("Initialize: error 553", 0), 0u) << road;
    EXPECT_NE(road.find(c.advice), std::string::npos) << road;
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, {});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, GeneratedMarksJobTest,
    ::testing::Values(
        // ECC byte 0 of sector 0 in spare byte 0 of every table and block-head page.
        MarkCheckCase{"VraxX16", 75, "SAM_K521Hxxx_BGA", kVrax, kCheckOff},
        MarkCheckCase{"VraxX8", 75, "X8_2048_64", kVrax, kCheckOff},
        // Spare byte 1 = 0 on the table pages, the second byte of mark word 0.
        MarkCheckCase{"OmbriskX16", 174, "SAM_K521Hxxx_BGA", {}, kFirstByte},
        MarkCheckCase{"OmbriskX16SecondByte", 174, "SAM_K521Hxxx_BGA",
                      {{"Special BB Mark Valid", 1}, {"Bad Block Mark Masks", 1}}, kFirstByte},
        // The header page's code group from spare byte 0 (byte 5 on 512-byte pages).
        MarkCheckCase{"YorventX8", 222, "X8_2048_64", kYorvent, kCheckOff},
        MarkCheckCase{"YorventX8SmallPage", 222, "X8_512_16", kYorvent, kCheckOff},
        MarkCheckCase{"YorventX16", 222, "SAM_K521Hxxx_BGA", kYorvent, kCheckOff}),
    [](const ::testing::TestParamInfo<MarkCheckCase>& info) { return std::string(info.param.name); });

}  // namespace
