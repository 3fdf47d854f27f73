// Settings that size a scheme's table or bad-block allowance, at the ends of
// the 32-bit range, in the families outside the Samsung control-page schemes
// that read one: each is refused with 553 before anything is allocated, in a
// child process whose address space is limited.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/AddressSpaceLimit.h"
#include "support/SchemeFixture.h"

namespace {

struct SizingCase {
    const char* name;
    uint32_t id;
    std::vector<std::pair<std::string, uint32_t>> settings;
    std::string message;
};

class SizingSettingsTest : public bbtest::SchemeFixture {};

TEST_F(SizingSettingsTest, SizesBeyondTheDeviceAreRefusedBeforeAllocation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SizingCase cases[] = {
        {"TQD table of all ones", 148, {{"Bad Block Table Size", 0xFFFFFFFF}, {"Bit Mask Table Size", 8}},
         "Bad Block Table Size 4294967295 exceeds the device"},
        {"TQD table of 2^31", 148, {{"Bad Block Table Size", 0x80000000}, {"Bit Mask Table Size", 8}},
         "Bad Block Table Size 2147483648 exceeds the device"},
        {"Nalvo copies of all ones", 163, {{"Nalvo Version", 0xFFFFFFFF}, {"BootCode SizeBlock", 4}},
         "Nalvo Version: the reserved area does not fit the device."},
        {"Yorvent reserve of all ones", 222,
         {{"Yor: Manufactory ID", 1}, {"Yor: Device ID", 1}, {"Yor: Number of Reserved blocks", 0xFFFFFFFF}},
         "the value of 'Yor: Number of Reserved blocks' is over range!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                test::LimitAddressSpace(uint64_t{1} << 30);
                for (const auto& [name, value] : c.settings) Setting(name, value);
                const auto error = ErrorOf([&] { Build(c.id, bbtest::Geometry::X8LargePage()); });
                std::_Exit(error && error->code == 553 && error->message == c.message ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
