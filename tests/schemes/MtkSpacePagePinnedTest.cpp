// The MediaTek layouts that write a FOTA space page ("MTK NAND FDM 4.5",
// "MTK KBF/RU7/GV3 Style" in formats 1 and 2, its revisions V306 and V310)
// held byte for byte by digests of whole jobs: bad blocks on every socket,
// among them blocks of the partitions and images the space page names, so
// that each socket's space page differs.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "MtkPartitionImage.h"
#include "support/MtkKbfImages.h"
#include "support/MtkV310Image.h"
#include "support/PinnedRoad.h"

namespace {

using test::Digests;
using test::Settings;
using test::mtk_kbf::Part;
using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using Runs = std::vector<test::SchemeJobTest::BlockRun>;

struct PinnedCase {
    const char* name;
    uint32_t scheme;
    const char* device;  // nullptr: this build's device
    std::function<Settings()> settings;
    std::function<Bytes()> image;
    Runs runs;
    Blocks bad[MAX_SOCKET_NUM];
    // The marks a bad block carries (none: the one mark word the module checks).
    std::vector<sim::NandMark> marks;
    Digests expected;
};

// Failure messages name the case.
void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }

// Format 1, FMD 5: the FOTA block at 6; partition 3 with a table and a
// reserved window of four blocks, partition 4 with a table, the file system
// at 13.
Settings Fmd5Layout() {
    return test::mtk_kbf::Fmd5Settings(
        {{2, 2}, {4, 2}, {6, 1}, {7, 2, 0x01, 4}, {11, 2, 0x01}, {13, 10, 0x04}});
}
// The same with a U-image closing the code partitions (11, 12).
Settings Fmd5UImageLayout() {
    return test::mtk_kbf::Fmd5Settings(
        {{2, 2}, {4, 2}, {6, 1}, {7, 2, 0x01, 4}, {11, 2, 0x10}, {13, 10, 0x04}});
}
// V306: the same with a U-image (10, 11), a rotated partition with a table
// (12..14) and the B-image (15) closing the code partitions.
Settings V306Layout() {
    return test::mtk_kbf::Fmd5Settings({{2, 2},
                                        {4, 2},
                                        {6, 1},
                                        {7, 2, 0x01, 3},
                                        {10, 2, 0x10},
                                        {12, 3, 0x41},
                                        {15, 1, 0x80},
                                        {16, 10, 0x04}});
}

// FDM 4.5, FOTA layout: partition 3 with a window of 10 blocks, partition 4
// tagged RESB, partition 5 with a table; the file system at 24.
const std::vector<mtktest::Partition> kFdm45Parts = {
    {0, 2, 1, 0, 0}, {2, 2, 1, 0, 0}, {4, 3, 1, 1, 10}, {14, 2, 1, 2, 0}, {16, 3, 1, 1, 0}, {24, 512, 0, 0, 20},
};
Settings Fdm45Layout() {
    Settings s = mtktest::PartitionSettings(kFdm45Parts, "MRFlag", true);
    s["Version"] = 2;
    s["Feature set"] = 0;
    return s;
}
Bytes Fdm45Image() {
    std::vector<uint32_t> table;
    for (uint32_t j = 0; j < 20; ++j) table.push_back(j * 20);
    return mtktest::Image(47, 2112, 2048, 64, uint64_t{46} * 64 * 2112, table);
}

// The marks of a bad block where both the module's scan and V310's page check look.
const std::vector<sim::NandMark> kV310Marks = {{256, 0x0000}, {1024, 0x0000}};
const std::vector<sim::NandMark> kV310MarksX8 = {{512, 0x00}, {513, 0x00}, {2048, 0x00}, {2053, 0x00}};
Bytes V310ImageX8() {
    test::mtk_kbf::v310::Layout layout;
    layout.header[2] = 8;
    return layout.Image(true);
}

const Settings kV310Job = {{"Check BB Marker In DataFile", 0}, {"bad block detection", 2}};

const PinnedCase kCases[] = {
    {"Fdm45",
     157,
     "X8_2048_64",
     Fdm45Layout,
     Fdm45Image,
     {{0, 7}, {14, 5}, {24, 22}},
     {{1, 5}, {6, 15, 300}, {3, 17}, {7, 18}},
     {},
     {{0x245C9742EF0C9F4F, 0x3A349BB279A9D427, 0x892D02AB5E57FF24, 0x61EF2C0164B26673},
      0xDA68957B8886E737,
      0x6879D3F92A40F702}},
    {"KbfFmd4FormatTwo",
     178,
     nullptr,
     test::mtk_kbf::Fmd4Settings,
     test::mtk_kbf::Fmd4Image,
     {{2, 13}, {20, 22}},
     {{1, 7}, {5, 11}, {12, 45}, {9, 14, 300}},
     {},
     {{0x3FB0CDF574DD3582, 0xB161845B715FAB8A, 0x7E4EE67D25C429D6, 0x5B4E03DBFB4520F0},
      0x14C9A5424E91DEFA,
      0x2400C715C8BBC4B6}},
    {"KbfFmd5FormatOne",
     178,
     nullptr,
     Fmd5Layout,
     [] { return test::mtk_kbf::Fmd5Image(13); },
     {{2, 11}, {14, 9}},
     {{8}, {3, 101}, {12, 13}, {7, 114}},
     {},
     {{0x7CC41274D56132B8, 0x007643B8F8CD236A, 0x635718365589F475, 0xEA57FADF6FBA6CF5},
      0xEDADB495F8E25FD5,
      0xD1278CBDB4978FB7}},
    {"KbfFmd5FormatOneUImage",
     178,
     nullptr,
     Fmd5UImageLayout,
     [] { return test::mtk_kbf::Fmd5Image(13); },
     {{2, 11}, {14, 9}},
     {{11}, {3, 12}, {8, 101}, {5, 9}},
     {},
     {{0x3A4F2559A4A22B34, 0x63C3A8AEB3B9104F, 0xBEE03F6E13645F43, 0x15F9570D953AFE68},
      0xE0091FF909177631,
      0xAB057339B7C81256}},
    {"V306",
     185,
     nullptr,
     V306Layout,
     [] { return test::mtk_kbf::Fmd5Image(16); },
     {{2, 14}, {17, 9}},
     {{12}, {9, 16}, {14, 101}, {17, 18}},
     {},
     {{0x858A248D644CC813, 0x32B63BA9D4D14AF9, 0x27F1E93E0876711F, 0x4877748522A70A44},
      0x0AA2D33B46DAB59A,
      0x6115A135BFB71A12}},
    {"V310",
     232,
     nullptr,
     [] { return kV310Job; },
     [] { return test::mtk_kbf::v310::Layout().Image(); },
     {{0, 9}, {11, 9}, {21, 9}},
     {{22, 28}, {3, 23, 1023}, {7, 29, 201}, {24, 32}},
     kV310Marks,
     {{0x293659F939802B7A, 0xA5E3A8152167625A, 0x388BD98B3BF4C4D9, 0x4B3250672A4499E5},
      0x2DC50DCF21054777,
      0x7B8AD5021A763E20}},
    {"V310X8",
     232,
     "X8_2048_64",
     [] { return kV310Job; },
     V310ImageX8,
     {{0, 9}, {11, 9}, {21, 9}},
     {{27}, {22, 30}, {24, 1023}, {6, 31}},
     kV310MarksX8,
     {{0x187CC03C66E034F6, 0xD4319FA7EAAAD70F, 0x055E88878D2C2C50, 0x72BEED0B826833B2},
      0x15E16D7C1C89AF2A,
      0x610247BCDCD65D81}},
};

class MtkSpacePagePinnedTest : public test::PinnedRoadTest, public ::testing::WithParamInterface<PinnedCase> {};

TEST_P(MtkSpacePagePinnedTest, FlashReadAndLogMatchTheFormats) {
    const PinnedCase& c = GetParam();
    if (c.device != nullptr) UseDevice(c.device);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        BadBlocks(dut, c.bad[dut]);
        Faults(dut).bad_marks = c.marks;
    }
    Begin(c.scheme, c.settings());
    SetImage(c.image());
    ExpectPinnedRoad(c.name, c.runs, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MtkSpacePagePinnedTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PinnedCase>& info) { return std::string(info.param.name); });

}  // namespace
