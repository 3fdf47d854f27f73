// The MediaTek partition layouts ("MTK File Trans format" 99, "MTK NAND FDM
// 4.5" 157) in whole jobs on the x8 2048+64 device they are laid out for:
// code partitions, generated pages and file-system regions on each socket's
// flash, a socket over the bad-block limit failing alone, and the next
// power-up finding the same bad blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtkPartitionImage.h"
#include "sim/host/DeviceModels.h"
#include "support/HostErrors.h"
#include "stdnand/devices/DeviceFiles.h"
#include "support/SchemeJob.h"

namespace {

using mtktest::Partition;
using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using Placement = test::SchemeJobTest::BlockPlacement;

// Logical blocks first, first + 1, ... on the physical blocks given, in order.
Placement Laid(uint32_t first, const Blocks& phys) {
    Placement p;
    for (uint32_t k = 0; k < phys.size(); ++k) p[first + k] = phys[k];
    return p;
}
Placement operator+(Placement a, const Placement& b) {
    a.insert(b.begin(), b.end());
    return a;
}
// Blocks from, from + 1, ..., to.
Blocks Range(uint32_t from, uint32_t to) {
    Blocks b;
    for (uint32_t k = from; k <= to; ++k) b.push_back(k);
    return b;
}
Blocks operator+(Blocks a, const Blocks& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint32_t kMain = 2048;
constexpr uint32_t kSpare = 64;

// Twenty-one bad blocks: one over the device's limit of twenty.
Blocks TooManyBadBlocks() {
    Blocks b;
    for (uint32_t k = 0; k < 21; ++k) b.push_back(600 + k);
    return b;
}

class MtkJobTest : public test::SchemeJobTest {
protected:
    // The generated pages at these places as DUT `dut`'s flash holds them (their
    // contents are looked at by the tests of each page).
    PageMap AsFlashHolds(int dut, const std::vector<std::pair<uint32_t, uint32_t>>& places) {
        PageMap pages;
        for (const auto& at : places) pages[at] = Flash(dut, at.first, at.second);
        return pages;
    }
};

class MtkX8JobTest : public MtkJobTest {
protected:
    MtkX8JobTest() { sim::UseDeviceFile(config.nand, *FindDeviceFile("X8_2048_64")); }
    AlgoCreator Creator() override { return &X8_2048_64::AlgoCreate; }

    void Start(uint32_t id, const std::vector<Partition>& parts, const char* flag, bool max_blocks,
               const test::Settings& extra, uint32_t table_block, const std::vector<uint32_t>& table) {
        test::Settings settings = mtktest::PartitionSettings(parts, flag, max_blocks);
        for (const auto& [name, value] : extra) settings[name] = value;
        Begin(id, settings);
        SetImage(mtktest::Image(table_block + 1, PAGE_BYTES, kMain, PAGES, Offset(table_block, 0), table));
    }
    // The sockets that passed, DUT 0 on, find their bad blocks again.
    void ExpectSameBadBlocksAfterPowerUp(const std::vector<Blocks>& bad) {
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        for (size_t dut = 0; dut < bad.size(); ++dut) EXPECT_EQ(ListedBad(static_cast<int>(dut)), bad[dut]) << dut;
    }
    // Pages of data blocks read back as the image.
    void ExpectReadBack(uint32_t block, uint32_t page) {
        const size_t at = Offset(block, page);
        EXPECT_EQ(Bytes(ReadBack().begin() + at, ReadBack().begin() + at + PAGE_BYTES), ImagePage(block, page))
            << block << "/" << page;
    }
};

// File Trans format: partitions 1-3 code (2 and 3 with tables), the file
// system at 20 with two regions and 20 blocks, the map table in block 42.
const std::vector<Partition> kTransParts = {{0, 4, 1, 0}, {4, 3, 1, 1}, {8, 10, 1, 1}, {20, 512, 0, 20}};
std::vector<uint32_t> TransTable() {
    std::vector<uint32_t> t;
    for (uint32_t j = 0; j < 10; ++j) t.push_back(j);
    for (uint32_t j = 0; j < 10; ++j) t.push_back(240 + j);
    return t;
}

TEST_F(MtkX8JobTest, FileTransFormatWholeRoad) {
    BadBlocks(0, {2});
    BadBlocks(1, {25});
    BadBlocks(2, {20, 300});
    BadBlocks(3, TooManyBadBlocks());
    Start(99, kTransParts, "MFlag", false, {}, 42, TransTable());
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{0, 18}, {20, 22}}), ALG_OK) << LastErrorText();

    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);

    // DUT 0: code skips bad block 2; block 0's records and the tables name the moved blocks.
    EXPECT_EQ(Flash(0, 3, 9), ImagePage(2, 9));
    EXPECT_EQ(Flash(0, 18, 0), ImagePage(17, 0));
    const Bytes boot = Flash(0, 0, 0);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(Bytes(boot.begin() + 64 * k + 50, boot.begin() + 64 * k + 62),
                  (Bytes{1, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    mtktest::ExpectNormalSpare(boot, kMain, kSpare);
    const Bytes list = Flash(0, 5, 63);  // partition 2's first block moved to 5
    EXPECT_EQ(LoadLE32(&list[8]), 5u);
    EXPECT_EQ(LoadLE32(&list[16]), 9u);
    EXPECT_EQ(std::string(list.begin() + 12, list.begin() + 16), "ENFB");
    EXPECT_EQ(LoadLE16(&list[88]), 2u);
    const Bytes table = Flash(0, 9, 0);
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(LoadLE32(&table[4 * k]), 10 + k) << k;
    const Bytes table_image = ImagePage(8, 0);
    EXPECT_EQ(Bytes(table.begin() + 40, table.begin() + kMain), Bytes(table_image.begin() + 40, table_image.begin() + kMain));
    mtktest::ExpectNormalSpare(table, kMain, kSpare);
    EXPECT_EQ(Flash(0, 9, 1), ImagePage(8, 1));

    // File system: DUT 1's bad block 25 pushes region 0's data up; DUT 2's
    // bad first block moves the pattern block to 21.
    EXPECT_EQ(Flash(1, 26, 4), ImagePage(24, 4));
    EXPECT_EQ(Flash(1, 277, 0), ImagePage(33, 0));  // usable position 243: region 1 on DUT 1
    EXPECT_EQ(Flash(0, 277, 0), ImagePage(34, 0));
    EXPECT_EQ(LoadLE32(&Flash(1, 20, 0)[0x40]), 13u);
    EXPECT_EQ(LoadLE32(&Flash(1, 276, 0)[0x140]), 12u);
    EXPECT_EQ(LoadLE32(&Flash(2, 21, 0)[0x40]), 13u);
    EXPECT_EQ(LoadLE32(&Flash(2, 276, 0)[0x40]), 13u);
    EXPECT_EQ(Flash(2, 22, 0), ImagePage(20, 0));
    // Gaps, the map-table block and the rest of the regions stay erased.
    for (uint32_t block : {19u, 42u, 283u, 400u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    ExpectReadBack(2, 9);
    ExpectReadBack(30, 0);
    ExpectSameBadBlocksAfterPowerUp({{2}, {25}, {20, 300}});
}

// FDM 4.5, FOTA layout: partition 3 with a window of 10 blocks, partition 4 tagged RESB.
const std::vector<Partition> kFdmParts = {
    {0, 2, 1, 0, 0}, {2, 2, 1, 0, 0}, {4, 3, 1, 1, 10}, {14, 2, 1, 2, 0}, {20, 512, 0, 0, 20},
};

TEST_F(MtkX8JobTest, Fdm45FotaLayoutWholeRoad) {
    BadBlocks(0, {1});
    BadBlocks(1, {6, 300});
    BadBlocks(2, {5, 6, 7, 8, 9, 10, 11, 12});  // partition 3 outgrows its window
    BadBlocks(3, TooManyBadBlocks());
    std::vector<uint32_t> table;
    for (uint32_t j = 0; j < 20; ++j) table.push_back(j * 20);
    Start(157, kFdmParts, "MRFlag", true, {{"Version", 2}, {"Feature set", 0}}, 42, table);
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{0, 7}, {14, 2}, {20, 22}}), ALG_OK) << LastErrorText();

    ASSERT_EQ(Host().SocketFailures().size(), 2u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(Host().SocketFailures()[1].mask, 1u << 2);
    EXPECT_NE(std::find(Host().EventLog().begin(), Host().EventLog().end(),
                        "MTK Partition 3 exceeds its Max blocks on DUT2 \n"),
              Host().EventLog().end());

    // DUT 0: the FOTA block (logical 2) on 3, partition 3 on 5..7, partition 4 at 5 + 10.
    const Bytes header = Flash(0, 3, 0);
    Bytes expected = ImagePage(2, 0);
    std::memcpy(expected.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(header, expected);
    const Bytes space = Flash(0, 3, 1);
    EXPECT_EQ(LoadLE32(&space[4]), 2u);
    EXPECT_EQ((std::vector<uint32_t>{LoadLE32(&space[8]), LoadLE32(&space[12]), LoadLE32(&space[16])}),
              (std::vector<uint32_t>{5, 7, 14}));
    EXPECT_EQ(LoadLE32(&space[20]), 15u);
    uint32_t sum = 0;
    for (uint32_t w = 0; w < 67; ++w) sum += LoadLE32(&space[4 * w]);
    EXPECT_EQ(LoadLE32(&space[268]), sum);
    const Bytes list = Flash(0, 3, 2);
    EXPECT_EQ(LoadLE32(&list[8]), 5u);
    EXPECT_EQ(std::string(list.begin() + 28, list.begin() + 32), "RESB");
    EXPECT_EQ(LoadLE32(&list[160]), 2u);
    // Version-2 codes in every chunk of a normal page.
    for (uint32_t k = 0; k < 4; ++k) {
        Bytes code(3);
        make_ecc_256_ECC2(code.data(), &list[512 * k]);
        EXPECT_EQ(Bytes(list.begin() + kMain + 16 * k + 8, list.begin() + kMain + 16 * k + 11), code) << k;
    }
    EXPECT_EQ(Flash(0, 15, 0), ImagePage(14, 0));
    EXPECT_EQ(Flash(0, 6, 3), ImagePage(5, 3));
    // DUT 1: partition 3 on 4, 5, 7; partition 4 at 4 + 10.
    EXPECT_EQ(Flash(1, 7, 0), ImagePage(6, 0));
    EXPECT_EQ(Flash(1, 14, 8), ImagePage(14, 8));
    EXPECT_EQ(LoadLE32(&Flash(1, 276, 0)[0x40]), 13u);
    // The blocks between the windows and past the regions' data are not programmed.
    for (uint32_t block : {8u, 14u, 17u, 19u, 42u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    ExpectReadBack(5, 3);
    ExpectSameBadBlocksAfterPowerUp({{1}, {6, 300}});
}

// The file-system map table of the File Trans format: a value only picks its
// region, and the blocks of a region are handed out in table order, so the
// order of the values within a region changes nothing.
struct FsTableCase {
    const char* name;
    std::vector<uint32_t> table;
    Blocks fs_on_clean_dut;  // logical 20 .. 39 on DUT 3 (no bad block)
    Blocks fs_on_dut1;       // and on DUT 1 (bad 25: region 0 holds 243 values)
};

TEST_F(MtkX8JobTest, FileTransFsTableInAnyOrderWithinARegionWholeRoad) {
    auto swapped = [](std::vector<uint32_t> t, size_t a, size_t b) {
        std::swap(t[a], t[b]);
        return t;
    };
    std::vector<uint32_t> first_high = TransTable();
    first_high[0] = 19;
    const Blocks two_regions = Range(21, 34) + Range(277, 282);
    const Blocks two_regions_dut1 = Range(21, 24) + Range(26, 34) + Range(277, 283);
    const FsTableCase cases[] = {
        {"a high value first", first_high, two_regions, two_regions_dut1},
        {"all in one region", std::vector<uint32_t>(20, 0), Range(21, 40), Range(21, 24) + Range(26, 41)},
        {"two values swapped", swapped(TransTable(), 3, 4), two_regions, two_regions_dut1},
    };
    for (const FsTableCase& c : cases) {
        SCOPED_TRACE(c.name);
        BadBlocks(1, {25});
        Start(99, kTransParts, "MFlag", false, {}, 42, c.table);
        ASSERT_EQ(Road({{0, 18}, {20, 22}}), "");
        EXPECT_TRUE(Host().SocketFailures().empty());
        const Placement code = Laid(0, Range(0, 17));
        const Placement patterns = Laid(40, {20, 276});
        const std::vector<std::pair<uint32_t, uint32_t>> generated = {{0, 0}, {4, 0}, {4, 63}, {8, 0}, {20, 0}, {276, 0}};
        ExpectFlash(3, code + Laid(20, c.fs_on_clean_dut) + patterns, AsFlashHolds(3, generated));
        const Placement code1 = Laid(0, Range(0, 17));
        ExpectFlash(1, code1 + Laid(20, c.fs_on_dut1) + patterns, AsFlashHolds(1, generated));
        EXPECT_EQ(LoadLE32(&Flash(1, 20, 0)[0x40]), 13u);  // region 0's pattern page counts the bad block
        ExpectReadBack(30, 0);
        ASSERT_EQ(NextJobPowerUp(), "");
        EXPECT_EQ(ListedBad(1), (Blocks{25}));
    }
}

// FDM 4.5 places its file-system blocks as the File Trans format: region 0's
// values in descending order still fill region 0 from its pattern block up.
TEST_F(MtkX8JobTest, Fdm45FsTableDescendingWithinARegionWholeRoad) {
    BadBlocks(0, {1});
    std::vector<uint32_t> table;
    for (uint32_t j = 0; j < 13; ++j) table.push_back(240 - 20 * j);  // region 0, highest first
    for (uint32_t j = 13; j < 20; ++j) table.push_back(20 * j);      // region 1
    Start(157, kFdmParts, "MRFlag", true, {{"Version", 2}, {"Feature set", 0}}, 42, table);
    ASSERT_EQ(Road({{0, 7}, {14, 2}, {20, 22}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    // Code skips bad block 1; partition 3 (logical 4..6) in its window from 5, partition 4 at 5 + 10.
    const Placement code = Laid(0, {0, 2, 3, 4, 5, 6, 7}) + Laid(14, {15, 16});
    const Placement fs = Laid(20, Range(21, 33) + Range(277, 283)) + Laid(40, {20, 276});
    ExpectFlash(0, code + fs, AsFlashHolds(0, {{0, 0}, {3, 0}, {3, 1}, {3, 2}, {5, 0}, {20, 0}, {276, 0}}));
    ExpectFlash(3, Laid(0, Range(0, 6)) + Laid(14, {14, 15}) + Laid(20, Range(21, 33) + Range(277, 283)) +
                       Laid(40, {20, 276}),
                AsFlashHolds(3, {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {4, 0}, {20, 0}, {276, 0}}));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), (Blocks{1}));
}

// Partition ends worked out from Start and Size (and the FOTA layout's
// windows from Max blocks) that do not fit are refused before anything is
// programmed; those that fit run the whole road.
struct PartitionFitCase {
    const char* name;
    uint32_t id;
    std::vector<Partition> parts;
    test::Settings extra;
    std::string refusal;  // "": the job runs
    std::vector<std::pair<uint32_t, uint32_t>> placed = {};  // logical -> physical on every socket, when it runs
};

TEST_F(MtkX8JobTest, PartitionEndsAreWorkedOutWithoutWrapping) {
    auto with = [](std::vector<Partition> parts, size_t i, uint32_t Partition::*field, uint32_t value) {
        parts[i].*field = value;
        return parts;
    };
    std::vector<Partition> no_fs = kTransParts;
    no_fs[3].start = mtktest::UNUSED;
    const test::Settings fota = {{"Version", 1}, {"Feature set", 0}}, plain = {{"Version", 1}, {"Feature set", 1}};
    const PartitionFitCase cases[] = {
        {"File Trans: Size all ones", 99, with(kTransParts, 1, &Partition::size, 0xFFFFFFFF), {},
         "MTK File Trans format: MTK Partition 2 Size exceeds device size"},
        {"File Trans: Size one past the FS start", 99, with(kTransParts, 2, &Partition::size, 13), {},
         "MTK File Trans format: MTK Partition 3 Size: the partition runs into the FS partition"},
        {"File Trans: Size up to the FS start", 99, with(kTransParts, 2, &Partition::size, 12), {}, "",
         {{18, 18}, {19, 19}, {20, 21}}},
        {"File Trans without FS: Size all ones", 99, with(no_fs, 2, &Partition::size, 0xFFFFFFFE), {},
         "MTK File Trans format: MTK Partition 3 Size exceeds device size"},
        {"FDM 4.5: Size all ones", 157, with(kFdmParts, 2, &Partition::size, 0xFFFFFFFF), fota,
         "MTK NAND FDM 4.5: MTK Partition 3 Size exceeds device size"},
        {"FDM 4.5 FOTA: Max blocks all ones", 157, with(kFdmParts, 2, &Partition::max_blocks, 0xFFFFFFFF), fota,
         "MTK NAND FDM 4.5: MTK Partition 3 Max blocks exceeds device size"},
        {"FDM 4.5 FOTA: partition 1's Max blocks not used", 157, with(kFdmParts, 0, &Partition::max_blocks, 0xFFFFFFFF),
         fota, "", {{6, 6}, {14, 14}, {20, 21}}},
        {"FDM 4.5 FOTA: partition 2's window starts partition 3", 157,
         with(kFdmParts, 1, &Partition::max_blocks, 0xFFFFFFFF), fota,
         "MTK NAND FDM 4.5: MTK Partition 2 Max blocks exceeds device size"},
        {"FDM 4.5 plain: Max blocks not used", 157, with(kFdmParts, 2, &Partition::max_blocks, 0xFFFFFFFF), plain, "",
         {{6, 6}, {14, 14}, {20, 21}}},
    };
    for (const PartitionFitCase& c : cases) {
        SCOPED_TRACE(c.name);
        BadBlocks(0, {300});
        const bool fdm = c.id == 157;
        std::vector<uint32_t> table;
        for (uint32_t j = 0; j < 20; ++j) table.push_back(fdm ? 20 * j : TransTable()[j]);
        Start(c.id, c.parts, fdm ? "MRFlag" : "MFlag", fdm, c.extra, 42, table);
        const std::string road = Road({{0, 20}, {20, 22}});
        if (c.refusal.empty()) {
            EXPECT_EQ(road, "");
            EXPECT_TRUE(Host().SocketFailures().empty());
            for (int dut = 0; dut < 4; ++dut)
                for (const auto& [logical, phys] : c.placed)
                    EXPECT_EQ(Flash(dut, phys, 5), ImagePage(logical, 5)) << dut << ": " << logical;
            ExpectReadBack(30, 0);
            EXPECT_EQ(NextJobPowerUp(), "");
            continue;
        }
        EXPECT_EQ(road.substr(0, 21), "Initialize: error 553") << road;
        ASSERT_TRUE(LastError());
        EXPECT_EQ(LastError()->message, c.refusal);
        for (uint32_t block : {0u, 5u, 9u, 21u}) EXPECT_TRUE(Erased(0, block, 0)) << block;
    }
}

// Image blocks the layout places nowhere are not programmed (never onto the
// device's last block): an unused partition before the file system leaves
// the gap after the code partitions out, and an image longer than the layout
// has its tail left out.
TEST_F(MtkX8JobTest, FileTransUnusedPartitionAndImageLongerThanTheLayoutWholeRoad) {
    std::vector<Partition> parts = kTransParts;
    parts.insert(parts.begin() + 3, Partition{});  // partition 4 unused, the file system partition 5
    BadBlocks(0, {2});
    BadBlocks(2, {1023});
    Start(99, parts, "MFlag", false, {}, 42, TransTable());
    SetImage(mtktest::Image(50, PAGE_BYTES, kMain, PAGES, Offset(42, 0), TransTable()));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    const Placement fs = Laid(20, Range(21, 34) + Range(277, 282)) + Laid(40, {20, 276});
    // DUT 0: code skips bad block 2 up to 18; the gap 18, 19 stays out of the pattern block 20.
    ExpectFlash(0, Laid(0, Blocks{0, 1} + Range(3, 18)) + fs,
                AsFlashHolds(0, {{0, 0}, {5, 0}, {5, 63}, {9, 0}, {20, 0}, {276, 0}}));
    for (int dut : {1, 2, 3})
        ExpectFlash(dut, Laid(0, Range(0, 17)) + fs, AsFlashHolds(dut, {{0, 0}, {4, 0}, {4, 63}, {8, 0}, {20, 0}, {276, 0}}));
    for (uint32_t page = 2; page < PAGES; ++page) EXPECT_TRUE(Erased(2, 1023, page)) << page;
    ExpectReadBack(30, 0);
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(2), (Blocks{1023}));
}

// FDM 4.5's FOTA layout without a file-system area places the windowed
// partitions only: the image's blocks after them are not programmed.
TEST_F(MtkX8JobTest, Fdm45FotaLayoutWithoutFsAndImageLongerThanTheLayoutWholeRoad) {
    std::vector<Partition> parts = kFdmParts;
    parts[4].start = mtktest::UNUSED;
    BadBlocks(0, {1});
    BadBlocks(2, {1023});
    Start(157, parts, "MRFlag", true, {{"Version", 1}, {"Feature set", 0}}, 19, {});
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    ExpectFlash(0, Laid(0, {0, 2, 3, 4, 5, 6, 7}) + Laid(14, {15, 16}),
                AsFlashHolds(0, {{0, 0}, {3, 0}, {3, 1}, {3, 2}, {5, 0}}));
    for (int dut : {1, 2, 3})
        ExpectFlash(dut, Laid(0, Range(0, 6)) + Laid(14, {14, 15}),
                    AsFlashHolds(dut, {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {4, 0}}));
    for (uint32_t page = 2; page < PAGES; ++page) EXPECT_TRUE(Erased(2, 1023, page)) << page;
    ExpectReadBack(15, 7);
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(0), (Blocks{1}));
}

// A table whose values go back to an earlier region would give a block of
// that region a second time: refused before anything is programmed, and a
// socket whose bad blocks move a value back into an earlier region is failed.
TEST_F(MtkX8JobTest, FileTransFsTableSteppingBackToAnEarlierRegion) {
    std::vector<uint32_t> back = TransTable();
    back[19] = 3;  // after 249 in region 1
    Start(99, kTransParts, "MFlag", false, {}, 42, back);
    EXPECT_EQ(Road({{0, 18}, {20, 22}}).substr(0, 21), "Initialize: error 553");
    EXPECT_EQ(LastError()->message, "FS map table: entry 19 steps back to an earlier FS region");

    // 243 and 242 lie in region 0 of a clean device; DUT 1's bad block 25
    // leaves region 0 243 values, so 243 moves to region 1 and 242 stays.
    std::vector<uint32_t> shifted = Range(0, 8) + Blocks{243, 242} + Range(244, 252);
    BadBlocks(1, {25});
    Start(99, kTransParts, "MFlag", false, {}, 42, shifted);
    ASSERT_EQ(Road({{0, 18}, {20, 22}}), "");
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "FS map table entry 10 steps back to an earlier FS region on DUT3 \n"));
    ExpectFlash(0, Laid(0, Range(0, 17)) + Laid(20, Range(21, 31) + Range(277, 285)) + Laid(40, {20, 276}),
                AsFlashHolds(0, {{0, 0}, {4, 0}, {4, 63}, {8, 0}, {20, 0}, {276, 0}}));
}

// FDM 4.5 counts the bad blocks of its file-system area up to the block
// just past the regions, that block included: on the small-page device, one
// region at 4 with 230 blocks, 14 bad blocks allowed.
class MtkSmallPageJobTest : public MtkJobTest {
protected:
    MtkSmallPageJobTest() { UseDevice("X8_512_16"); }
};

TEST_F(MtkSmallPageJobTest, Fdm45FsBadBlockLimitCountsTheBlockPastTheRegions) {
    const std::vector<Partition> parts = {{0, 2, 1, 0, 0}, {2, 2, 1, 0, 0}, {4, 256, 0, 0, 230}};
    BadBlocks(0, Range(10, 23) + Blocks{260});  // 14 in the region and the block past it
    BadBlocks(1, Range(10, 23) + Blocks{261});  // 14 in the region and one further on
    BadBlocks(2, {259, 260});                   // the region's last block and the block past it
    test::Settings settings = mtktest::PartitionSettings(parts, "MRFlag", true);
    settings["Version"] = 1;
    settings["Feature set"] = 1;  // plain layout
    Begin(157, settings);
    Bytes image = DeviceImage(236);
    for (uint32_t j = 0; j < 230; ++j) StoreLE32(&image[At(235, 0) + 4 * j], j);  // the map table after the pattern block
    SetImage(image);
    ASSERT_EQ(Road(), "");

    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 0);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Found too many bad blocks in FS area: 15, on DUT4, max allowed is 14 \n"));
    // DUT 1: the file-system blocks after the pattern block at 4, past the bad run 10..23.
    const std::vector<std::pair<uint32_t, uint32_t>> generated = {{0, 0}, {2, 31}, {4, 0}};
    ExpectFlash(1, Laid(0, Range(0, 3)) + Laid(4, Range(5, 9) + Range(24, 248)) + Laid(234, {4}),
                AsFlashHolds(1, generated));
    EXPECT_EQ(LoadLE32(&Flash(1, 4, 0)[0x40]), 26u);
    ExpectFlash(2, Laid(0, Range(0, 3)) + Laid(4, Range(5, 234)) + Laid(234, {4}), AsFlashHolds(2, generated));
    EXPECT_EQ(LoadLE32(&Flash(2, 4, 0)[0x40]), 13u);
    for (uint32_t block : {0u, 4u, 100u}) EXPECT_TRUE(Erased(0, block, 0)) << block;

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), Range(10, 23) + Blocks{261});
    EXPECT_EQ(Host().SocketFailures().size(), 1u);
}

}  // namespace
