// Factory bad blocks marked anywhere on their mark pages: the power-up scan
// of schemes whose special-mark templates judge several spare positions finds
// a block marked at every position the template judges, and not a block that
// carries only the one default mark word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeJob.h"

namespace {

constexpr uint32_t UNUSED = 0xFFFFFFFF;

struct MarkCase {
    const char* name;
    uint32_t id;
    const char* device;
    test::Settings settings;
    std::vector<uint32_t> mark_words;  // page words (bytes on x8), main area first
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

// Two partitions of the numbered family `prefix` ("QMP Partition", "IMP Partition").
test::Settings TwoPartitions(const std::string& prefix) {
    test::Settings settings;
    for (const auto& [name, value] : test::QmpPartitions({{0, 99, 90}, {100, 1023, 900}}))
        settings[prefix + name.substr(std::string("QMP Partition").size())] = value;
    return settings;
}

class FactoryMarksJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(FactoryMarksJobTest, TemplateFindsBlocksMarkedAtEveryPositionItJudges) {
    const MarkCase& c = GetParam();
    UseDevice(c.device);
    BadBlocks(1, {7});
    for (uint32_t word : c.mark_words) Faults(1).bad_marks.push_back({word, 0x0000});
    BadBlocks(2, {9});  // the one mark word where the module looks without a template
    Begin(c.id, c.settings);
    SetImage(DeviceImage(2));
    auto error = InitializeError();
    ASSERT_FALSE(error) << error->what();
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_TRUE(Scheme().HasSpecialBBmark());
    EXPECT_EQ(ListedBad(1), (Blocks{7}));
    EXPECT_EQ(ListedBad(2), (Blocks{})) << "one mark word does not satisfy the template";
    // The marks are where the case put them, on both mark pages.
    for (uint32_t p : {0u, 1u})
        for (uint32_t word : c.mark_words)
            EXPECT_EQ(Prog().Device(1).PageWords(7, p)[word], 0x0000) << "page " << p << " word " << word;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, FactoryMarksJobTest,
    ::testing::Values(
        // Spare positions 0, 5 and "Bad Block Marker Offset".
        MarkCase{"SkipBBMarkX8", 60, "X8_2048_64", {{"Bad Block Marker Offset", 1}}, {2048, 2053, 2049}},
        MarkCase{"SkipBBMarkX8SmallPage", 60, "X8_512_16", {{"Bad Block Marker Offset", 1}}, {512, 517, 513}},
        MarkCase{"SkipBBMarkX16", 60, "SAM_K521Hxxx_BGA", {{"Bad Block Marker Offset", 2}}, {1024, 1029, 1026}},
        // Spare byte 0 and the controller's byte 53 (x8), spare words 0 and 5 (x16).
        MarkCase{"NfcMpfX16", 129, "SAM_K521Hxxx_BGA", TwoPartitions("QMP Partition"), {1024, 1029}},
        MarkCase{"NfcMpfX8", 129, "X8_2048_64", TwoPartitions("QMP Partition"), {2048, 2101}},
        // Spare bytes 0, 52, 53 (x8), words 0, 26, 27 (x16).
        MarkCase{"InfinionMpfX8", 136, "X8_2048_64", TwoPartitions("IMP Partition"), {2048, 2100, 2101}},
        MarkCase{"InfinionMpfX16", 136, "SAM_K521Hxxx_BGA", TwoPartitions("IMP Partition"), {1024, 1050, 1051}},
        // Spare positions 0, 1 and 5, low byte judged, on both widths.
        MarkCase{"QojX8", 146, "X8_2048_64", {}, {2048, 2049, 2053}},
        MarkCase{"QojX16", 146, "SAM_K521Hxxx_BGA", {}, {1024, 1025, 1029}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

}  // namespace
