// The Monahans relocation-table family (108, 201, 230, 233, 248, 225) in jobs
// on the simulated programmer: each socket's table in the last page of block
// 0 with the member's ECC, replacements from the pool at the top, the top
// blocks left unprogrammed; and the tables and refusals on other geometries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ecc/MonahansEcc.h"
#include "ecc/Monahans_BCH.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using test::Settings;
using test::operator+;

// The image covers blocks 0 to 11, so block 12 is the first block past it and serves below as a
// place that must stay erased.
constexpr uint32_t kImageBlocks = 12;
constexpr uint32_t kTablePage = 63;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;

// Selects how ApplyEcc() builds the expected spare bytes of a table page. kNone leaves them as the
// image has them; the other values differ in the code function used, in the byte order of the
// stored codes, or in leaving room of 0xFF instead of codes.
enum class Ecc { kNone, kSixByte, kTwoThree, kTwoThreeInOrder, kOnChipRoom, kBootRomByteView, kBootRomAsBuffer };

// One row of the job tests: a scheme with its settings and what they should lead to. `reserved`
// must equal the pool size given in `settings`, because the expected table length, the pool range
// and the overflow count are worked out from it.
struct Member {
    const char* name;
    uint32_t id;
    Settings settings;
    Ecc ecc;
    uint32_t reserved;
};

// gtest builds test names from this, so names must be unique within kMembers and hold only
// letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<Member>& info) { return info.param.name; }

const Settings kMon16 = {{"MON: Number of Reserved blocks", 16}};
// Kept apart from kMon16 because scheme 108 is run with and without it: with it the table page is
// expected to carry codes, without it the image's spare bytes stay.
const Settings kSpare = {{"Spare area", 1}};

// These rows add up kMon16 and kSpare, which are initialised at run time, so both must stay
// defined above this array in the same file. Schemes 201 and 233 appear twice because one extra
// setting changes the expected spare bytes.
const Member kMembers[] = {
    {"Monahans", 108, kMon16 + kSpare, Ecc::kSixByte, 16},
    {"MonahansWithoutSpareArea", 108, kMon16, Ecc::kNone, 16},
    {"AtmelEcc", 201, kMon16 + kSpare, Ecc::kTwoThree, 16},
    {"AtmelEccByteSwap", 201, kMon16 + kSpare + Settings{{"ECC Byte Swap Enable", 1}}, Ecc::kTwoThreeInOrder, 16},
    {"InternalEcc", 230, kMon16 + kSpare, Ecc::kOnChipRoom, 16},
    {"InternalEccV2", 233, kMon16 + kSpare, Ecc::kSixByte, 16},
    {"InternalEccV2NoSoftwareEcc", 233, kMon16 + kSpare + Settings{{"OMAP ECC Block Cnt", 0}}, Ecc::kOnChipRoom, 16},
    {"BchEcc", 248, kMon16 + kSpare, Ecc::kBootRomByteView, 16},
    {"BootRom", 225, {{"RBA area: Number of blocks", 20}}, Ecc::kBootRomAsBuffer, 20},
};

// The table of an x16 device: 16-bit values high byte first.
Bytes Table16(uint32_t reserved, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    // Two 16-bit header values and one four-byte entry per reserved block: 68 bytes for a pool of
    // 16, 84 for a pool of 20. Entries not in use stay 0xFF, so the table has the same length
    // however many blocks are bad.
    Bytes t(4 + 4 * reserved, 0xFF);
    // Writes one value high byte first: 1020 (0x03FC) becomes 03 FC.
    auto put = [&](size_t at, uint32_t v) {
        t[at] = static_cast<uint8_t>(v >> 8);
        t[at + 1] = static_cast<uint8_t>(v);
    };
    put(0, 0x524E);
    put(2, static_cast<uint32_t>(pairs.size()));
    // Each entry is the bad block followed by its replacement. Entry 0 takes bytes 4 to 7, entry 1
    // bytes 8 to 11. A replacement of 0xFFFF stands for a bad block that lies in the pool itself
    // and gets none.
    for (size_t k = 0; k < pairs.size(); ++k) {
        put(4 + 4 * k, pairs[k].first);
        put(6 + 4 * k, pairs[k].second);
    }
    return t;
}

// The member's ECC over a table page built as an x16 page buffer.
void ApplyEcc(Ecc ecc, Bytes& page) {
    // Room for the code of one 512-byte sector; it is filled anew for each sector.
    uint8_t code[6];
    for (uint32_t j = 0; j < kMain / 512; ++j) {
        // Sector j has its six code bytes at offset 40 + 6 * j of the spare area, so sector 1 uses
        // offsets 46 to 51.
        uint8_t* at = page.data() + kMain + 40 + 6 * j;
        switch (ecc) {
            case Ecc::kSixByte:
            case Ecc::kTwoThree:
            case Ecc::kTwoThreeInOrder:
                if (ecc == Ecc::kSixByte)
                    ECC_Monahans_6BYTE(page.data() + 512 * j, code, 2);
                else
                    ECC_Monahans_2_3BByte(page.data() + 512 * j, code);
                // b ^ 1 swaps the two bytes of each 16-bit word: code[0] goes to at[1] and code[1]
                // to at[0]. With the byte swap setting of scheme 201 the code bytes are expected
                // in plain order instead.
                for (int b = 0; b < 6; ++b) at[ecc == Ecc::kTwoThreeInOrder ? b : b ^ 1] = code[b];
                break;
            case Ecc::kOnChipRoom:
                // Here no code is computed. Eight bytes in each 16-byte part of the spare area are
                // expected as 0xFF: offsets 8 to 15 for sector 0, 24 to 31 for sector 1.
                std::fill_n(page.data() + kMain + 8 + 16 * j, 8, 0xFF);
                break;
            // kNone needs no change, and the boot ROM variants have a single parity block for the
            // page, which is added after the loop.
            default:
                break;
        }
    }
    if (ecc == Ecc::kBootRomByteView || ecc == Ecc::kBootRomAsBuffer) {
        // The parity is taken from a copy, because the byte-swapped view is only an input to the
        // calculation and the page itself must keep its order.
        Bytes view = page;
        if (ecc == Ecc::kBootRomByteView)
            for (size_t w = 0; w + 1 < view.size(); w += 2) std::swap(view[w], view[w + 1]);
        uint8_t parity[30];
        CalBootRomEcc(view.data(), parity);
        // The 30 parity bytes are stored last byte first and also swapped within each word: k = 0
        // puts parity[29] at spare offset 33, k = 1 puts parity[28] at offset 32.
        for (int k = 0; k < 30; ++k) page[kMain + 32 + (k ^ 1)] = parity[29 - k];
    }
}

// Runs a whole job for each row of kMembers and compares the simulated flash with pages built here
// from the image, Table16() and ApplyEcc().
class MonahansJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<Member> {
protected:
    // Bad blocks must be set with BadBlocks() before this call, since the job looks for them while
    // it runs. An ASSERT in here ends only this function, so the calling test still goes on to its
    // own checks.
    void Run(const Settings& extra = {}) {
        Begin(GetParam().id, GetParam().settings + extra);
        SetImage(RandomImage(kImageBlocks));
        ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    }
    // The table has to be copied in before ApplyEcc(), because the codes cover the table bytes.
    // Past the table, the main area remains the image's.
    Bytes TablePage(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
        Bytes page = ImagePage(0, kTablePage);
        const Bytes table = Table16(GetParam().reserved, pairs);
        std::copy(table.begin(), table.end(), page.begin());
        ApplyEcc(GetParam().ecc, page);
        return page;
    }
};

TEST_P(MonahansJobTest, EachSocketGetsItsTableAndItsBadBlocksGoToThePool) {
    // Four situations in one job: no bad block, a bad block in the middle of the pool, a bad block
    // at the very top of the pool, and two bad data blocks.
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {5, 1020}, {5, 1023}, {7, 11}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Run();
    EXPECT_TRUE(Host().SocketFailures().empty());
    const uint32_t top = 1024;
    // Replacements are given from the top down. DUT 1's block 1020 lies in the pool, so its entry
    // has 0xFFFF. DUT 2's block 1023 is bad itself, so block 5 moves on to 1022.
    const std::vector<std::pair<uint32_t, uint32_t>> pairs[MAX_SOCKET_NUM] = {
        {}, {{5, top - 1}, {1020, 0xFFFF}}, {{5, top - 2}, {1023, 0xFFFF}}, {{7, top - 1}, {11, top - 2}}};
    // The first moved block of each DUT and its new place. A zero marks a DUT without a move; that
    // is unambiguous because block 0 is bad on none of them.
    const uint32_t moved[MAX_SOCKET_NUM][2] = {{0, 0}, {5, top - 1}, {5, top - 2}, {7, top - 1}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        EXPECT_EQ(Flash(dut, 0, kTablePage), TablePage(pairs[dut]));
        // Only the last page of block 0 may change. Pages 39 and 40 are looked at because the fill
        // setting, which is off here, starts to take effect between them.
        for (uint32_t page : {0u, 39u, 40u, 62u}) EXPECT_EQ(Flash(dut, 0, page), ImagePage(0, page)) << page;
        // Starts at 1, as block 0 has its table page and was compared above. Bad blocks are left
        // out because their data is looked for at the replacement.
        for (uint32_t l = 1; l < kImageBlocks; ++l) {
            const bool replaced = std::find(bad[dut].begin(), bad[dut].end(), l) != bad[dut].end();
            if (replaced) continue;
            EXPECT_EQ(Flash(dut, l, 0), ImagePage(l, 0)) << l;
        }
        if (moved[dut][0] != 0) {
            EXPECT_EQ(Flash(dut, moved[dut][1], 0), ImagePage(moved[dut][0], 0));
            EXPECT_EQ(Flash(dut, moved[dut][1], 63), ImagePage(moved[dut][0], 63));
        }
        EXPECT_TRUE(Erased(dut, kImageBlocks, 0));
        // At most two replacements are taken here, 1023 and 1022, so 1021 must be untouched on
        // each socket.
        EXPECT_TRUE(Erased(dut, top - 3, 0));
    }
    // The second replacement of DUT 3, which `moved` has no place for.
    EXPECT_EQ(Flash(3, top - 2, 5), ImagePage(11, 5));
    // The image's own blocks from the pool on are never programmed.
    for (uint32_t b = top - GetParam().reserved; b < top; ++b) EXPECT_FALSE(Host().BlockEnabled(1, b)) << b;
}

TEST_P(MonahansJobTest, OneSocketOverThePoolFailsAloneAndTheOthersFinish) {
    Blocks too_many;
    // One bad block more than the pool holds: 100 to 116 for a pool of 16.
    for (uint32_t b = 100; b < 101 + GetParam().reserved; ++b) too_many.push_back(b);
    if (too_many.size() > 20) too_many.resize(20);  // the device's own limit, so that the base check stays quiet
    BadBlocks(1, too_many);
    // An ordinary bad block on another socket shows that replacing goes on there while DUT 1
    // fails.
    BadBlocks(2, {3});
    Run();
    // With 20 reserved blocks the list was cut from 21 to 20 entries, which fit the pool. No
    // failure is expected, and the checks for one below do not apply.
    if (GetParam().reserved >= 20) {
        // The pool is as large as the device's limit: the base check fails the socket first.
        EXPECT_TRUE(Host().SocketFailures().empty());
        return;
    }
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    const std::string line = "Found too many bad blocks: 17, on DUT3, max allowed is 16 \n";
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
    // DUT 2 got its replacement at the top of the pool, and DUT 0, without bad blocks, has block 3
    // in its own place.
    EXPECT_EQ(Flash(2, 1023, 0), ImagePage(3, 0));
    EXPECT_EQ(Flash(0, 3, 0), ImagePage(3, 0));
}

INSTANTIATE_TEST_SUITE_P(Members, MonahansJobTest, ::testing::ValuesIn(kMembers), CaseName);

class MonahansJobFillTest : public test::SchemeJobTest {};

// With the fill setting, block 0 keeps the image up to page 39, pages 40 to 62 stay erased
// although the image has data for them, and page 63 still gets the table. This holds for sockets
// without bad blocks too.
TEST_F(MonahansJobFillTest, TheFillSettingLeavesThePagesBeforeTheTableErased) {
    BadBlocks(0, {6});
    Begin(108, kMon16 + Settings{{"MON: Force filling FF to reserved bad block tables", 1}});
    SetImage(RandomImage(kImageBlocks));
    ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(Flash(dut, 0, 39), ImagePage(0, 39));
        for (uint32_t page = 40; page < 63; ++page) EXPECT_TRUE(Erased(dut, 0, page)) << dut << " " << page;
        EXPECT_FALSE(Erased(dut, 0, 63));
    }
    // Byte 3 is the low byte of the entry count, which is stored high byte first in bytes 2 and 3.
    EXPECT_EQ(Flash(0, 0, 63)[3], 1);  // one entry on DUT 0
}

// Settings that move the pool: a pool on the programmed blocks (0 .. P - 1)
// would leave a bad block there with no replacement in the table while its
// data went to another programmed block, and one whose allocation starts past
// the device has no block to give; both are refused before anything is
// switched. A pool above the programmed blocks runs the whole road.
struct PoolCase {
    const char* name;
    uint32_t id;
    Settings settings;
    Blocks replacements;  // of bad blocks 5 and 1000 on DUT 1 (the job runs)
    const char* message;   // or the refusal
};

// Covers both outcomes with one test body: a case with a message must be refused, and one with a
// null message must run through and use the listed replacements.
class MonahansPoolTest : public test::SchemeJobTest, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(MonahansPoolTest, APoolOnTheProgrammedBlocksOrPastTheDeviceIsRefused) {
    const PoolCase& c = GetParam();
    // Block 1000 is outside the image but below the pool in the cases that run. It therefore gets
    // a real replacement in the table, unlike a bad block inside the pool.
    BadBlocks(1, {5, 1000});
    Begin(c.id, c.settings);
    SetImage(RandomImage(kImageBlocks));
    // The result is kept rather than asserted empty, because a refusal is the expected result for
    // part of the cases.
    const std::string road = Road({{0, kImageBlocks}});
    if (c.message != nullptr) {
        // rfind() with position 0 tests for a prefix, so the text after the error number is free;
        // the exact message is compared below.
        EXPECT_EQ(road.rfind("Initialize: error 553", 0), 0u) << road;
        ASSERT_TRUE(LastError());
        EXPECT_EQ(LastError()->message, c.message);
        EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 1023));  // nothing was switched
        // A refused job must not have written a table on any socket.
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_TRUE(Erased(dut, 0, kTablePage));
        return;
    }
    ASSERT_EQ(road, "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        // Only DUT 1 has bad blocks; on the others block 5 stays where it is.
        const uint32_t at5 = dut == 1 ? c.replacements[0] : 5;
        for (uint32_t page : {0u, 63u}) EXPECT_EQ(Flash(dut, at5, page), ImagePage(5, page));
        // The header alone: the fixed first value, then the count, which is 2 on DUT 1 and 0
        // elsewhere.
        EXPECT_EQ(bbtest::Slice(Flash(dut, 0, kTablePage), 0, 4), (Bytes{0x52, 0x4E, 0, dut == 1 ? uint8_t{2} : uint8_t{0}}));
    }
    // The two entries after the header, in ascending order of the bad block: 00 05 with its
    // replacement, then 03 E8 (1000) with its own. Replacement 1023 reads 03 FF.
    const Bytes entries = bbtest::Slice(Flash(1, 0, kTablePage), 4, 8);
    const uint32_t r5 = c.replacements[0], r1000 = c.replacements[1];
    EXPECT_EQ(entries, (Bytes{0, 5, static_cast<uint8_t>(r5 >> 8), static_cast<uint8_t>(r5), 0x03, 0xE8,
                              static_cast<uint8_t>(r1000 >> 8), static_cast<uint8_t>(r1000)}));
    // Read hands back the image; the last page of block 0 as the socket holds it, with its table.
    EXPECT_TRUE(std::equal(Image().begin(), Image().begin() + Offset(0, kTablePage), ReadBack().begin()));
    // Goes on from block 1, which leaves out just the table page between the two ranges.
    EXPECT_TRUE(std::equal(Image().begin() + Offset(1, 0), Image().end(), ReadBack().begin() + Offset(1, 0)));
    // Another power-up after the job must still find the same two bad blocks, so writing the table
    // and the replacements has not disturbed how they are recognised.
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), (Blocks{5, 1000}));
}

const Settings kMon4 = {{"MON: Number of Reserved blocks", 4}};
const Settings kRba20 = {{"RBA area: Number of blocks", 20}};
const Settings kUp = {{"Reserved block direction", 0}};
const Settings kDown = {{"Reserved block direction", 1}};
// The pool starts at the setting minus the pool size: 1010 - 16 = 994, which is below 1008, the
// first block not programmed.
const char kNextOverlap[] =
    "MON: Next Block of Reserved Area: the reserved blocks from 994 must lie above the programmed blocks 0-1007 and "
    "start on the device (1024 blocks).";
// 1025 - 16 = 1009 is above the programmed blocks, but blocks are handed out downward from 1025 -
// 1 = 1024, which is no longer on a device of 1024 blocks.
const char kNextPastTheEnd[] =
    "MON: Next Block of Reserved Area: the reserved blocks from 1009 must lie above the programmed blocks 0-1007 and "
    "start on the device (1024 blocks).";
// 0xFFFFFFFF - 16 = 4294967279: the value must be reported in full and must not wrap round into a
// block number that looks valid.
const char kNextWrapping[] =
    "MON: Next Block of Reserved Area: the reserved blocks from 4294967279 must lie above the programmed blocks "
    "0-1007 and start on the device (1024 blocks).";
// For scheme 225 the setting is the pool's start itself, so nothing is subtracted. The same text
// is expected for both directions. With 20 reserved blocks the programmed ones end at 1024 - 20 -
// 1 = 1003.
const char kStartOverlap[] =
    "RBA area: Start block: the reserved blocks from 990 must lie above the programmed blocks 0-1003 and start on "
    "the device (1024 blocks).";
// Block 1024 is the first one past the device, so an upward pool has no first block to give.
const char kStartPastTheEnd[] =
    "RBA area: Start block: the reserved blocks from 1024 must lie above the programmed blocks 0-1003 and start on "
    "the device (1024 blocks).";
const char kStartWrapping[] =
    "RBA area: Start block: the reserved blocks from 4294967295 must lie above the programmed blocks 0-1003 and "
    "start on the device (1024 blocks).";

// The cases lie on both sides of each limit. A next block of 1024 is accepted and gives 1023
// first, while 1025 is refused. An upward start at 1010 is accepted although 20 blocks would reach
// to 1029, because its first blocks exist; a start at 1024 is refused.
INSTANTIATE_TEST_SUITE_P(
    Settings, MonahansPoolTest,
    ::testing::Values(
        PoolCase{"NextBlockOverTheImage", 108, kMon16 + Settings{{"MON: Next Block of Reserved Area", 1010}}, {},
                 kNextOverlap},
        PoolCase{"NextBlockOverTheImageBch", 248, kMon16 + Settings{{"MON: Next Block of Reserved Area", 1010}}, {},
                 kNextOverlap},
        PoolCase{"NextBlockNearTheStart", 201, kMon4 + Settings{{"MON: Next Block of Reserved Area", 12}}, {},
                 "MON: Next Block of Reserved Area: the reserved blocks from 8 must lie above the programmed blocks "
                 "0-1019 and start on the device (1024 blocks)."},
        PoolCase{"NextBlockBelowThePoolSize", 230, kMon16 + Settings{{"MON: Next Block of Reserved Area", 5}}, {},
                 "MON: Next Block of Reserved Area: the reserved blocks from -11 must lie above the programmed "
                 "blocks 0-1007 and start on the device (1024 blocks)."},
        PoolCase{"NextBlockPastTheDevice", 233, kMon16 + Settings{{"MON: Next Block of Reserved Area", 1025}}, {},
                 kNextPastTheEnd},
        PoolCase{"NextBlockAllOnes", 108, kMon16 + Settings{{"MON: Next Block of Reserved Area", 0xFFFFFFFF}}, {},
                 kNextWrapping},
        PoolCase{"NextBlockAtTheDeviceEnd", 248, kMon16 + Settings{{"MON: Next Block of Reserved Area", 1024}}, {1023, 1022},
                 nullptr},
        PoolCase{"StartDownwardOverTheImage", 225, kRba20 + kDown + Settings{{"RBA area: Start block", 990}}, {},
                 kStartOverlap},
        PoolCase{"StartUpwardOverTheImage", 225, kRba20 + kUp + Settings{{"RBA area: Start block", 990}}, {},
                 kStartOverlap},
        PoolCase{"StartUpwardPastTheDevice", 225, kRba20 + kUp + Settings{{"RBA area: Start block", 1024}}, {},
                 kStartPastTheEnd},
        PoolCase{"StartUpwardAllOnes", 225, kRba20 + kUp + Settings{{"RBA area: Start block", 0xFFFFFFFF}}, {},
                 kStartWrapping},
        PoolCase{"StartUpwardAtThePool", 225, kRba20 + kUp + Settings{{"RBA area: Start block", 1004}}, {1004, 1005}, nullptr},
        PoolCase{"StartUpwardReachingPastTheEnd", 225, kRba20 + kUp + Settings{{"RBA area: Start block", 1010}}, {1010, 1011},
                 nullptr},
        PoolCase{"StartDownwardAllOnesKeepsTheDeviceEnd", 225,
                 kRba20 + kDown + Settings{{"RBA area: Start block", 0xFFFFFFFF}}, {1023, 1022}, nullptr}),
    [](const ::testing::TestParamInfo<PoolCase>& info) { return std::string(info.param.name); });

// An x8 device: the table's values low byte first, the sector codes in order.
class MonahansX8JobTest : public test::SchemeJobTest {
protected:
    // The device is chosen in the constructor, so that it is in place before the test body sets
    // bad blocks and begins the job.
    MonahansX8JobTest() { UseDevice("X8_2048_64"); }
};

TEST_F(MonahansX8JobTest, TheWholeRoadWithLowByteFirstTables) {
    BadBlocks(1, {5, 1020});
    BadBlocks(3, {9});
    Begin(108, kMon16 + kSpare);
    SetImage(DeviceImage(kImageBlocks));
    ASSERT_EQ(Road({{0, kImageBlocks}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    // The expected page begins as the image's page 63 of block 0; table, filling and codes are
    // then laid over it in that order.
    Bytes expected(Image().begin() + At(0, 63), Image().begin() + At(0, 64));
    // Low byte first, 0x524E is 4E 52 and the count 2 is 02 00. Block 5 goes to 1023 (FF 03);
    // block 1020 (FC 03) is in the pool and has FF FF.
    const Bytes table = {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x03, 0xFC, 0x03, 0xFF, 0xFF};
    std::copy(table.begin(), table.end(), expected.begin());
    // The entries not in use: the two used ones end at 4 + 2 * 4 = 12, and the table for 16
    // reserved blocks ends at 4 + 16 * 4 = 68.
    std::fill(expected.begin() + 12, expected.begin() + 68, 0xFF);
    // Must come after the table and the filling, since the codes are computed over them. The code
    // bytes go straight into the spare area, without the word swap that ApplyEcc() makes for x16.
    for (uint32_t j = 0; j < 4; ++j) ECC_Monahans_6BYTE(expected.data() + 512 * j, expected.data() + kMain + 40 + 6 * j, 1);
    EXPECT_EQ(Flash(1, 0, 63), expected);
    EXPECT_EQ(Flash(1, 1023, 1), Bytes(Image().begin() + At(5, 1), Image().begin() + At(5, 2)));
    EXPECT_EQ(Flash(3, 1023, 0), Bytes(Image().begin() + At(9, 0), Image().begin() + At(9, 1)));
    EXPECT_TRUE(Erased(0, kImageBlocks, 0));
}

class MonahansSchemeTest : public bbtest::SchemeFixture {};

// Checks the table without a job, on the page the scheme hands out for programming. The bytes
// after offset 68 have to come from the image, so the table must not spread past its own length.
TEST_F(MonahansSchemeTest, X8TableIsLowByteFirstAndAPoolBlockShowsNoReplacement) {
    Setting("MON: Number of Reserved blocks", 16);
    Build(108, bbtest::Geometry::X8LargePage());
    ASSERT_FALSE(ReportBadBlocks({{1, {5, 1020}}, {2, {5, 1023}}}));
    const Bytes table = {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x03, 0xFC, 0x03, 0xFF, 0xFF};
    const Bytes page = PageBytes(1, 0, 63);
    EXPECT_EQ(bbtest::Slice(page, 0, 12), table);
    EXPECT_EQ(bbtest::Slice(page, 12, 56), Bytes(56, 0xFF));
    EXPECT_EQ(bbtest::Slice(page, 68, 100), bbtest::Slice(ImagePage(0, 63), 68, 100));
    // A socket without bad blocks still gets a table: the header with count 0 and unused entries.
    EXPECT_EQ(bbtest::Slice(PageBytes(0, 0, 63), 0, 8), (Bytes{0x4E, 0x52, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    // One value per socket: DUT 2 skips its bad block 1023 and uses 1022, and DUTs 0 and 3 keep
    // block 5.
    EXPECT_EQ(Translate(5), (Blocks{5, 1023, 1022, 5}));
    EXPECT_EQ(Translate(6), (Blocks{6, 6, 6, 6}));
    // The read side sees the image page.
    ImagePageInfo window = Window(0, 1);
    uint8_t* read = nullptr;
    Scheme()->PageDataGetRead(0, 63, read, window);
    // The pointer must lead into the image window itself, at page 63, and not to a page with a
    // socket's table in it.
    EXPECT_EQ(read, window.beg_data_p + 63 * Geo().PageBytes());
}

// The direction decides which end of the pool is used first. Without a start, the pool of 20 is
// 1004 to 1023. With start 900 it is 900 to 919, so downward gives 919 first. Downward from 1010
// would need blocks up to 1029, so the device end is used instead.
TEST_F(MonahansSchemeTest, BootRomTakesItsPoolFromItsOwnSettings) {
    struct Case {
        const char* name;
        Settings settings;
        Blocks replacements;  // of bad blocks 5 and 9
    };
    // Settings stay with the host from case to case: those without a start come first.
    const Case cases[] = {
        {"downward from the device end", {{"Reserved block direction", 1}}, {1023, 1022}},
        {"upward from the pool start", {{"Reserved block direction", 0}}, {1004, 1005}},
        {"upward from a given start", {{"Reserved block direction", 0}, {"RBA area: Start block", 900}}, {900, 901}},
        {"downward below a given start's pool", {{"Reserved block direction", 1}, {"RBA area: Start block", 900}},
         {919, 918}},
        {"a start too close to the end keeps the device end",
         {{"Reserved block direction", 1}, {"RBA area: Start block", 1010}}, {1023, 1022}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setting("RBA area: Number of blocks", 20);
        for (const auto& [name, value] : c.settings) Setting(name, value);
        Build(225, bbtest::Geometry().ImageBlocks(100));  // a pool at 900 lies past the image
        ASSERT_FALSE(ReportBadBlocks({{0, {5, 9}}}));
        EXPECT_EQ(Translation(0, 5, 1), Blocks{c.replacements[0]});
        EXPECT_EQ(Translation(0, 9, 1), Blocks{c.replacements[1]});
        // The scheme must be gone before the next case, which builds a new one from changed
        // settings.
        Destroy();
    }
}

// The messages also show the order of the checks: 1025 reserved blocks would need a table of 4104
// bytes, yet the range error is expected, not the one about table space.
TEST_F(MonahansSchemeTest, InitializeRefusesWhatTheFamilyCannotServe) {
    struct Case {
        const char* name;
        uint32_t id;
        bbtest::Geometry geometry;
        Settings settings;
        const char* message;
    };
    const bbtest::Geometry dev;
    // Settings stay with the host from case to case: the missing ones come first.
    const Case cases[] = {
        {"no reserve setting", 201, dev, {}, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"no reserve setting, boot rom", 225, dev, {}, "Missed Special Feature 'RBA area: Number of blocks'"},
        {"small pages", 108, bbtest::Geometry::X8SmallPage(), kMon16, "Only Large page devices supportted by this BBM now"},
        {"small pages, boot rom", 225, bbtest::Geometry::X8SmallPage(), {{"RBA area: Number of blocks", 4}},
         "Only Large page devices supportted by this BBM now"},
        {"reserve over the device", 230, dev, {{"MON: Number of Reserved blocks", 1025}},
         "the value of 'MON: Number of Reserved blocks' is over range!"},
        {"reserve over the device, boot rom", 225, dev, {{"RBA area: Number of blocks", 1025}},
         "the value of 'RBA area: Number of blocks' is over range!"},
        {"table of 511 entries", 248, dev, {{"MON: Number of Reserved blocks", 511}}, "No Enough space for the BB table\n"},
        {"boot rom table past the page", 225, dev, {{"RBA area: Number of blocks", 600}},
         "No Enough space for the BB table\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, value] : c.settings) Setting(name, value);
        auto error = ErrorOf([&] { Build(c.id, c.geometry); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 553u);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    // The largest accepted pool: 510 entries need 4 + 4 * 510 = 2044 bytes, while the 511 refused
    // above need 2048.
    Setting("MON: Number of Reserved blocks", 510);
    EXPECT_FALSE(ErrorOf([&] { Build(233); }));
}

// The expectation depends on the block. Scheme 230 gives 15 for the blocks tried, scheme 233 gives
// 0 for block 0 and 15 for block 1. This agrees with kMembers, where the table page in block 0 has
// software codes for 233 but not for 230.
TEST_F(MonahansSchemeTest, OnChipEccExpectation) {
    Setting("MON: Number of Reserved blocks", 16);
    Build(230);
    for (int block : {0, 1, 1000}) EXPECT_EQ(Scheme()->QueryExpOnChipECCState(block), 15);
    Destroy();
    Build(233);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(1), 15);
    Destroy();
    // With a count of 0 block 0 loses its exception in scheme 233. The setting stays with the host
    // afterwards, and scheme 108 must still answer 0.
    Setting("OMAP ECC Block Cnt", 0);
    Build(233);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(0), 15);
    Destroy();
    Build(108);
    EXPECT_EQ(Scheme()->QueryExpOnChipECCState(0), 0);
}

// The name a scheme must report and the line its destructor must print; schemes 108 and 248 are
// expected to print the same line.
struct Named {
    uint32_t id;
    const char* name;
    const char* dtor_line;
};

class MonahansNameTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<Named> {};

TEST_P(MonahansNameTest, NameAndLifetime) {
    // Both pool settings are given because the schemes read different ones, and a missing one
    // makes the build fail.
    Setting("MON: Number of Reserved blocks", 16);
    Setting("RBA area: Number of blocks", 20);
    ExpectNamedLifetime(GetParam().id, GetParam().name, GetParam().dtor_line);
}

// The test names are made from the ids because the scheme names contain spaces, which gtest does
// not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Members, MonahansNameTest,
                         ::testing::Values(Named{108, "Monahans BBM", "BBMgr_Monahans: dtor"},
                                           Named{201, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC: dtor"},
                                           Named{230, "Monahans with InternalECC", "BBMgr_Monahans_InternalECC: dtor"},
                                           Named{233, "Monahans with InternalECC V2",
                                                 "BBMgr_Monahans_InternalECC_V2: dtor"},
                                           Named{248, "Monahans with BCH ECC", "BBMgr_Monahans: dtor"},
                                           Named{225, "Boot Rom", "BBMgr_BootRom: dtor"}),
                         [](const ::testing::TestParamInfo<Named>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
