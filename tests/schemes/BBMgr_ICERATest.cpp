// "BBM ICERA" (152) and "BBM ICERA 4bit ECC" (240): header copies with the
// boot code's physical blocks, bad-block bitmaps read back at the next
// power-up, boot code and file-system partitions skipping bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/BchM13T4Chunk.h"
#include "ecc/ChecksumI4.h"
#include "ecc/MphalnandEcc.h"
#include "bbm/families/BBMgr_IceraBase.h"
#include "support/SchemeFixture.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using bbtest::Blocks;
using bbtest::Geometry;

constexpr uint32_t kIcera = 152;
constexpr uint32_t kIcera4 = 240;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;
constexpr uint32_t kImageBlocks = 24;

void Swap(Bytes& page) {
    for (size_t j = 0; j + 1 < page.size(); j += 2) std::swap(page[j], page[j + 1]);
}
void PutLE32(Bytes& p, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) p[at + b] = static_cast<uint8_t>(v >> (8 * b));
}

// A generated page from its little-endian byte view: the run codes, then the
// device's word order.
Bytes Coded(Bytes le, uint32_t id) {
    if (id == kIcera) {
        for (uint32_t j = 0; j < 4; ++j) {
            le[kMain + 16 * j + 8] = le[kMain + 16 * j + 9] = 0;
            const uint16_t code = mphalnand_ECCCalculate(le.data() + 528 * j);
            le[kMain + 16 * j + 8] = static_cast<uint8_t>(code);
            le[kMain + 16 * j + 9] = static_cast<uint8_t>(code >> 8);
        }
        Swap(le);
        return le;
    }
    Swap(le);
    Calculate4bitECC(le.data(), static_cast<uint32_t>(le.size()), kMain, true);
    return le;
}

class IceraJobTest : public test::ReserveRoadJobTest {
protected:
    void Road(uint32_t id, test::Settings settings = {}) {
        settings["bad block detection"] = 2;  // the bitmaps first, the marks when they fail
        Begin(id, settings);
        SetImage(RandomImage(kImageBlocks));
        ReserveRoadJobTest::Road({{0, kImageBlocks}});
    }
    Bytes Header(uint32_t id, uint32_t copy, const std::vector<uint32_t>& boot, uint32_t tail = 0) {
        Bytes le = ImagePage(copy, 0);
        Swap(le);
        PutLE32(le, 16, DEV_BLOCKS);
        PutLE32(le, 20, copy);
        for (uint32_t c = 0; c < 4; ++c) PutLE32(le, 24 + 4 * c, boot[c]);
        if (id == kIcera4) PutLE32(le, 56, tail);
        PutLE32(le, 0, CalculateChecksumI4(le.data() + 4, 56));
        return Coded(le, id);
    }
    static Bytes BitmapView(const Blocks& bad) {
        Bytes le(PAGE_BYTES, 0x00);
        std::fill(le.begin() + kMain, le.end(), 0xFF);
        for (uint32_t b : bad) le[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
        return le;
    }
    void ExpectHeaderBlocks(uint32_t id, int dut, const Blocks& copies, const std::vector<uint32_t>& boot,
                            const Blocks& bad, uint32_t tail = 0) {
        for (uint32_t copy : copies) {
            EXPECT_EQ(Flash(dut, copy, 0), Header(id, copy, boot, tail)) << "DUT " << dut << " copy " << copy;
            EXPECT_EQ(Flash(dut, copy, 1), Coded(BitmapView(bad), id)) << "DUT " << dut << " copy " << copy;
            EXPECT_EQ(Flash(dut, copy, 2), ImagePage(copy, 2));
        }
    }
};

TEST_F(IceraJobTest, HeadersBitmapsAndTheirReadBack) {
    BadBlocks(1, {5});
    BadBlocks(2, {20});
    BadBlocks(3, {2});  // a bad header block, none allowed: this socket fails alone
    Road(kIcera);
    ExpectHeaderBlocks(kIcera, 0, {0, 1, 2, 3}, {4, 5, 6, 7}, {});
    ExpectHeaderBlocks(kIcera, 1, {0, 1, 2, 3}, {4, 6, 7, 8}, {5});
    ExpectHeaderBlocks(kIcera, 2, {0, 1, 2, 3}, {4, 5, 6, 7}, {20});
    ExpectImageBlock(1, 5, 6);
    ExpectImageBlock(1, 7, 8);
    for (uint32_t b = 8; b < 16; ++b) EXPECT_TRUE(Erased(0, b, 0)) << "boot spare " << b;
    ExpectImageBlock(0, 16, 16);
    ExpectImageBlock(2, 20, 21);
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 3}));
    EXPECT_EQ(EventLines("There are"),
              (std::vector<std::string>{
                  "There are too many bad blocks(1) within header copy area on DUT1, only #0 BB allowed\n"}));

    // A bitmap copy with a right code counts (block 40 on DUT 2); one with a
    // wrong code is left out and the copies after it are still read (block
    // 30 on DUT 1).
    Bytes extra = Flash(2, 1, 1);
    Swap(extra);
    extra[5] |= 0x01;
    WriteFlash(2, 1, 1, Coded(extra, kIcera));
    Bytes damaged = Flash(1, 0, 1);
    Swap(damaged);
    damaged[3] |= 0x40;
    Swap(damaged);
    WriteFlash(1, 0, 1, damaged);
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(0), Blocks{});
    EXPECT_EQ(ListedBad(1), Blocks{5});
    EXPECT_EQ(ListedBad(2), (Blocks{20, 40}));
}

TEST_F(IceraJobTest, FourBitCodeAndTheLastBootBlockInTheHeader) {
    BadBlocks(1, {5});
    Road(kIcera4);
    ExpectHeaderBlocks(kIcera4, 0, {0, 3}, {4, 5, 6, 7}, {}, 7);
    ExpectHeaderBlocks(kIcera4, 1, {0, 3}, {4, 6, 7, 8}, {5}, 8);
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(1), Blocks{5});
    EXPECT_EQ(ListedBad(0), Blocks{});
}

TEST_F(IceraJobTest, ABadHeaderBlockThatIsAllowedIsLeftOutAndSkippedOnReadBack) {
    BadBlocks(2, {2});
    Road(kIcera, {{"ICERA: Max BB in Header Area", 1}});
    ExpectHeaderBlocks(kIcera, 2, {0, 1, 3}, {4, 5, 6, 7}, {2});
    EXPECT_TRUE(Erased(2, 2, 2));
    EXPECT_TRUE(FailedMasks().empty());
    // Block 2's bitmap cannot be read on DUT 2; the other three copies give the table.
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(2), Blocks{2});
    EXPECT_EQ(EventLines("Use BBMARK_DEFAULT").size(), 1u);  // the fresh devices only
}

TEST_F(IceraJobTest, AWrongLastCopyFallsBackToTheMarks) {
    BadBlocks(1, {5});
    Road(kIcera);
    Bytes damaged = Flash(1, 3, 1);
    damaged[0] ^= 0x01;
    WriteFlash(1, 3, 1, damaged);
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(EventLines("Use BBMARK_DEFAULT").size(), 2u);  // the fresh devices, and now
    EXPECT_EQ(ListedBad(1), Blocks{5});
}

// "ICERA: Filesystem Start Block" must lie on the device: a start past it
// would leave every file-system block unwritten, and a start near 2^32 would
// switch off the program list up to it. A start from V (1004 here: 1024
// blocks less 20 bad) up to the device's end only names image blocks that
// are never programmed, and runs. Both members share the check.
struct FsStartCase {
    const char* name;
    uint32_t id;
    uint32_t start;
    bool refused;
};

class IceraFsStartTest : public IceraJobTest, public ::testing::WithParamInterface<FsStartCase> {};

TEST_P(IceraFsStartTest, AStartPastTheDeviceIsRefused) {
    const FsStartCase& c = GetParam();
    BadBlocks(1, {5});
    Begin(c.id, {{"bad block detection", 2}, {"ICERA: Filesystem Start Block", c.start}});
    SetImage(RandomImage(kImageBlocks));
    const std::string road = SchemeJobTest::Road({{0, kImageBlocks}, {1003, 1}});
    if (c.refused) {
        EXPECT_EQ(road.rfind("Initialize: error 553", 0), 0u) << road;
        ASSERT_TRUE(LastError());
        EXPECT_EQ(LastError()->message, "ICERA: Filesystem Start Block " + std::to_string(c.start) +
                                            " lies at or beyond the device's 1024 blocks.");
        EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 8));  // nothing was switched
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_TRUE(Erased(dut, 0, 0));
        return;
    }
    ASSERT_EQ(road, "");
    if (c.start >= 1004) {
        // No file-system block is programmed; the boot spare runs up to V.
        EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 1003));
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(Flash(dut, dut == 1 ? 8 : 7, 0), ImagePage(7, 0));
        ASSERT_EQ(NextJobPowerUp(), "");
        return;
    }
    // The last programmed block is the file system's only one; the boot spare runs up to it.
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 1003));
    EXPECT_FALSE(Host().BlockEnabled(BLOCK_PROGRAM, 1002));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        EXPECT_EQ(Flash(dut, dut == 1 ? 8 : 7, 0), ImagePage(7, 0)) << dut;
        for (uint32_t b = 8 + (dut == 1); b < kImageBlocks; ++b) EXPECT_TRUE(Erased(dut, b, 0)) << dut << " " << b;
    }
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), Blocks{5});
}

INSTANTIATE_TEST_SUITE_P(
    Starts, IceraFsStartTest,
    ::testing::Values(FsStartCase{"LastProgrammedBlock", kIcera, 1003, false},
                      FsStartCase{"LastProgrammedBlock4bit", kIcera4, 1003, false},
                      FsStartCase{"EndOfTheProgrammedBlocks", kIcera, 1004, false},
                      FsStartCase{"LastBlockOfTheDevice4bit", kIcera4, 1023, false},
                      FsStartCase{"DeviceEnd", kIcera, 1024, true},
                      FsStartCase{"PastTheDevice4bit", kIcera4, 1025, true},
                      FsStartCase{"HighBit", kIcera, 0x80000000, true},
                      FsStartCase{"AllOnes4bit", kIcera4, 0xFFFFFFFF, true}),
    [](const ::testing::TestParamInfo<FsStartCase>& info) { return std::string(info.param.name); });

// ---- set-up and codes ----

TEST(IceraCodes, ChecksumAndRunCodeVectors) {
    Bytes header(56, 0x00);
    EXPECT_EQ(CalculateChecksumI4(header.data(), 56), 0xFFFFFFFFu);
    header[0] = 1, header[1] = 2, header[2] = 3, header[3] = 4;
    EXPECT_EQ(CalculateChecksumI4(header.data(), 56), 0xFFFFFEFCu);
    Bytes run(528, 0x00);
    EXPECT_EQ(mphalnand_ECCCalculate(run.data()), 0);
    run[5] = 0x01;
    EXPECT_EQ(mphalnand_ECCCalculate(run.data()), 0x005D);
    EXPECT_EQ(mphalnand_ECCCalculate(Bytes(528, 0xFF).data()), 0);
}

struct RefusalCase {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    const char* message;
};

class IceraRefusalTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(IceraRefusalTest, IsRefusedAtInitialize) {
    for (const auto& [name, value] : GetParam().settings) Setting(name, value);
    auto error = ErrorOf([&] { Build(kIcera); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, IceraRefusalTest,
    ::testing::Values(
        RefusalCase{"TooManyHeaderBadBlocks", {{"ICERA: Max BB in Header Area", 3}}, "Too many BB allowed in header area!"},
        RefusalCase{"NoHeaderCopies", {{"ICERA: Header Copies", 0}}, "ICERA: Header Copies must be at least 1."},
        RefusalCase{"SecondPartitionInsideTheFirst", {{"ICERA: Filesystem 2nd Partition Start Block", 500}},
                    "FS partition settings overlapped!"},
        RefusalCase{"FileSystemInsideTheBootCode", {{"ICERA: Boot Code Copies", 8}, {"ICERA: Filesystem Start Block", 10}},
                    "Filesystem start block error"},
        // Sizes whose 32-bit sum or product would wrap below the file-system start.
        RefusalCase{"BootCodeSizeWrapping", {{"ICERA: Boot Code Blocks", 0x10000}, {"ICERA: Boot Code Copies", 0x10000}},
                    "Filesystem start block error"},
        RefusalCase{"HeaderCopiesAllOnes", {{"ICERA: Header Copies", 0xFFFFFFFF}, {"ICERA: Boot Code Copies", 1}},
                    "Filesystem start block error"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

class IceraTest : public bbtest::SchemeFixture {};

TEST_F(IceraTest, PartitionsTheirReservesAndTheProgramList) {
    Setting("ICERA: Filesystem 1st Partition Blocks", 100);
    Setting("ICERA: Filesystem 2nd Partition Start Block", 200);
    Setting("ICERA: Filesystem 2nd Partition Blocks", 50);
    Setting("ICERA: Filesystem 3rd Partition Start Block", 150);  // not above the 2nd start: unused
    Build(kIcera);
    auto* s = dynamic_cast<BBMgr_IceraBase*>(Scheme());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_dwFSPartBBMax[0], 84);  // 200 - (16 + 100)
    EXPECT_EQ(s->m_dwFSPartBBMax[1], 20);
    EXPECT_EQ(s->FindFSPartition(150), -1);
    EXPECT_EQ(s->FindFSPartition(210), 1);
    const Blocks list = ProgramList();
    auto listed = [&](uint32_t b) { return std::binary_search(list.begin(), list.end(), b); };
    EXPECT_TRUE(listed(7));
    EXPECT_FALSE(listed(8));
    EXPECT_TRUE(listed(115));
    EXPECT_FALSE(listed(116));
    EXPECT_TRUE(listed(249));
    EXPECT_FALSE(listed(250));
    ReportBadBlocks({{0, {116}}});
    EXPECT_EQ(Translate(115)[0], 115u);
    EXPECT_EQ(Translate(200)[0], 200u);
}

TEST_F(IceraTest, LifeOfIcera) { ExpectNamedLifetime(kIcera, "BBM ICERA", "BBMgr_ICERA: dtor"); }
TEST_F(IceraTest, LifeOfIcera4bitEcc) {
    ExpectNamedLifetime(kIcera4, "BBM ICERA 4bit ECC", "BBMgr_ICERA_4bitECC: dtor");
}

}  // namespace
