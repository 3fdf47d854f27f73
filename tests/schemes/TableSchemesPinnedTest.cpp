// The on-flash formats of the table schemes (RBAQGN14, RBAQGN25, RBAQGN22,
// TESSARK, Mixed style Multiple Partition) held byte for byte: each case runs
// the whole road on its geometry with bad blocks on every socket, in the
// data area and in the reserve or table area, then a new job that powers up
// on the programmed devices and verifies. What the sockets hold, what Read
// returned and what the host saw (results, socket failures, event log) are
// compared as 64-bit FNV-1a digests with the ones this code gave when the
// case was written; a digest that moves means a format or a message moved.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/PinnedRoad.h"

namespace {

using test::operator+;
using Blocks = test::SchemeJobTest::Blocks;
using Runs = std::vector<test::SchemeJobTest::BlockRun>;
using test::Digests;

struct PinnedCase {
    const char* name;
    uint32_t scheme;
    const char* device;
    test::Settings settings;
    uint32_t image_blocks;
    Runs runs;
    Blocks bad[MAX_SOCKET_NUM];
    Digests expected;
};

// Failure messages name the case.
void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }

// Skip (0..9, 8 blocks), none (10..19, 10 blocks), map without skip (20..29, 2
// blocks).
test::Settings MixedLayout() {
    return test::QmpPartitions({{0, 9, 8, 0xFFFF0001}, {10, 19, 10, 0xFFFF0000}, {20, 29, 2, 0xFFFF0003}}, true) +
           test::Settings{{"bad block detection", 2}};
}

const PinnedCase kCases[] = {
    {"Qgn14",
     277,
     "SAM_K521Hxxx_BGA",
     {{"Check BB Marker In DataFile", 0}},
     12,
     {{0, 12}, {959, 1}},
     {{5}, {7, 1023}, {300, 961}, {3, 1000, 1022}},
     {{0xCDD9B3544C68BEBC, 0xC1C7A30DEDE5923A, 0x2133FA43E4F28598, 0xD6EBFD2C51D92131},
      0x74DB28CF7AD6F597,
      0x32A5A5CB91E87229}},
    {"Qgn14TableBlockBad",
     277,
     "SAM_K521Hxxx_BGA",
     {{"Check BB Marker In DataFile", 0}},
     12,
     {{0, 12}, {959, 1}},
     {{}, {2}, {0}, {960, 4}},
     {{0x472FBA488484C907, 0x152798B69DA5C6F7, 0x4E6DAE6C9FD1E808, 0x4CFF65AA1608179F},
      0x74DB28CF7AD6F597,
      0xDB8955B177C70F35}},
    {"Qgn25",
     275,
     "X16_4096B_3ROW",
     {},
     12,
     {{0, 12}, {1976, 2}},
     {{2}, {1976, 4000}, {1983, 9}, {4095, 4094, 11}},
     {{0x8A6D035D55AF15C6, 0xEB24A00CD117BB7B, 0x41E2547D188CAB1B, 0x06B3E6923BDAECD6},
      0x74DB28CF7AD6F597,
      0x0C2214CF858E7C7E}},
    {"Qgn22",
     280,
     "X16_4096B_3ROW",
     {},
     12,
     {{0, 12}, {3952, 2}},
     {{4}, {3952, 3953}, {3967, 4090}, {1, 4095}},
     {{0xC0B85186A8482DF2, 0xF126260F52A1D5F7, 0x23AD1BE7C73BF41B, 0x65245C59D35CA5DB},
      0x74DB28CF7AD6F597,
      0x51510850CDE3692C}},
    {"Tessark",
     218,
     "SAM_K521Hxxx_BGA",
     {},
     12,
     {{0, 12}, {1022, 2}},
     {{6}, {1021, 8}, {1010, 1003}, {2, 1023}},
     {{0xEB3F8C21183C6AA6, 0x4F50B2D2DA22EB63, 0x2931B9BFC54FBB7F, 0x2D69B90638B0B8BD},
      0x74DB28CF7AD6F597,
      0xC988F7B2E7EBE6A0}},
    {"TessarkLargeDevice",
     218,
     "X16_4096B_3ROW",
     {},
     12,
     {{0, 12}, {4094, 2}},
     {{1}, {4013, 4020}, {4093}, {5, 4020}},
     {{0x6CE376CA6E3C5436, 0x7947E12B2AD12677, 0x1AFEC943B0112FE2, 0x584DF50AD1BB5193},
      0x74DB28CF7AD6F597,
      0x69C809138248A579}},
    {"MixedStyle",
     156,
     "SAM_K521Hxxx_BGA",
     MixedLayout(),
     30,
     {{0, 30}},
     {{3}, {12}, {25, 500}, {1, 15, 700}},
     {{0x526579EA57BF9E93, 0xCEF6A60979994C97, 0xC52F27F83D23308A, 0x78D656FAEB4744F3},
      0x7E4A0B43B1497FF8,
      0xE368A44CEDECF064}},
    {"MixedStyleX8",
     156,
     "X8_2048_64",
     MixedLayout(),
     30,
     {{0, 30}},
     {{}, {5, 11}, {21}, {2, 18, 1000}},
     {{0xA8D167F00C1102DD, 0xEC17E7C6318DA342, 0x0D7C54AA72FBDCFD, 0xD37083AC6BCB1F2E},
      0xA93D108B1C9ECE4D,
      0xE374F8362D25DF29}},
};

class TableSchemesPinnedTest : public test::PinnedRoadTest, public ::testing::WithParamInterface<PinnedCase> {};

TEST_P(TableSchemesPinnedTest, FlashReadAndLogMatchTheFormats) {
    const PinnedCase& c = GetParam();
    UseDevice(c.device);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, c.bad[dut]);
    Begin(c.scheme, c.settings);
    SetImage(DeviceImage(c.image_blocks));
    ExpectPinnedRoad(c.name, c.runs, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Schemes, TableSchemesPinnedTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PinnedCase>& info) { return std::string(info.param.name); });

}  // namespace
