// The Samsung control-page schemes size their bad-block lists from "RBA area:
// Number of blocks": an RBA larger than the device is refused with 553 before
// any list is allocated, in every scheme of the family, whole jobs on the
// simulated programmer in a child process whose address space is limited.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/AddressSpaceLimit.h"
#include "support/SchemeJob.h"

namespace {

using test::Settings;

// The family's settings; all but the RBA's size describe a layout that runs.
Settings FamilySettings(uint32_t rba_size) {
    return {{"Unlocked area: Start block", 980}, {"RBA area: Start block", 1000}, {"RBA area: Number of blocks", rba_size},
            {"UBA area: Start block", 960},      {"OS: Start block", 0},           {"OS: Number of blocks", 0},
            {"LPCB location in image file", 0},  {"NumOfPartEntry", 0},            {"BootCode SizeBlock", 0},
            {"EQAFID", 0},                       {"EQAFSize", 0}};
}

class SamsungPcbAllowanceJobTest : public test::SchemeJobTest {
protected:
    SamsungPcbAllowanceJobTest() { UseDevice("X8_512_16"); }
};

TEST_F(SamsungPcbAllowanceJobTest, RbaLargerThanTheDeviceIsRefusedBeforeAnyAllocation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        uint32_t id;
    } schemes[] = {{"Samsung GBBM2", 33},     {"Samsung GBBM2_UPCB", 28}, {"GBBM v2.2 for KPW Image Format", 95},
                   {"YELK GBBM v2.2", 112},   {"Samsung GBBM2.2 For QAF File", 77}, {"XSR with ADI solution", 172},
                   {"Samsung GBBM2 XSR", 262}};
    const std::string message = "RBA area exceeds device size.";
    for (const auto& s : schemes) {
        for (uint32_t rba_size : {1025u, 0x80000000u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(s.name) + ", RBA of " + std::to_string(rba_size) + " blocks");
            EXPECT_EXIT(
                {
                    test::LimitAddressSpace(uint64_t{1} << 30);
                    Begin(s.id, FamilySettings(rba_size));
                    SetImage(DeviceImage(48));
                    const std::string road = Road();
                    bool erased = true;
                    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
                        for (uint32_t b : {0u, 960u, 1000u, 1023u}) erased = erased && Erased(dut, b, 0);
                    const bool refused = road.rfind("Initialize: error 553 at ", 0) == 0 &&
                                         road.size() > message.size() &&
                                         road.compare(road.size() - message.size(), message.size(), message) == 0;
                    std::fprintf(stderr, "%s\n", road.c_str());
                    std::_Exit(refused && erased ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

}  // namespace
