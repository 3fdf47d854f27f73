// "Skip MPF QKLL" (237) in jobs on the simulated programmer: each socket's
// bad-block list page (pages 0 to 2 of block 0) and status page (page 3) with
// their CRC-16 and BCH-8 parities, the skip inside the partitions, and the
// settings and work spaces it refuses.
#include <gtest/gtest.h>

#include "ecc/BchM13T8.h"
#include "ecc/Crc16_8005.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using test::QmpPart;
using test::QmpPartitions;
using test::operator+;
using Bytes = test::SchemeJobTest::Bytes;

constexpr uint32_t kQkll = 237;
constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;

Bytes Slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

class QkllTest : public test::SchemeJobTest {
protected:
    void Start(const test::Settings& extra = {}) {
        Begin(kQkll, QmpPartitions({{0, 9, 8}, {10, 29, 15}}, true) + extra);
        SetImage(RandomImage(25));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK);
        ASSERT_EQ(EraseProgramVerify({{0, 25}}), ALG_OK);
    }

    // Spare bytes 4 + 14 s: the BCH-8 parity of main sector s; every other spare byte 0xFF.
    static void ExpectParities(const Bytes& page) {
        codeparams code;
        decparams unused;
        initialize_BCH(&code, &unused);
        Bytes spare(64, 0xFF);
        for (int s = 0; s < 4; ++s) bch_compute_checks(&code, page.data() + 512 * s, spare.data() + 4 + 14 * s);
        EXPECT_EQ(Slice(page, kMain, 64), spare);
    }
    static void ExpectCrc(const Bytes& page, size_t length) {
        const uint16_t crc = Crc16_8005(page.data(), length);
        EXPECT_EQ(page[length], crc & 0xFF);
        EXPECT_EQ(page[length + 1], crc >> 8);
    }
};

TEST_F(QkllTest, ListAndStatusPagesOfEachSocket) {
    BadBlocks(1, {5, 300});
    Start();
    // DUT 1: BA DD B1 0C, two blocks, 5 and 300 big-endian, the CRC, 0xFF to the main end.
    const Bytes list = Flash(1, 0, 0);
    EXPECT_EQ(Slice(list, 0, 10), (Bytes{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x05, 0x01, 0x2C}));
    ExpectCrc(list, 10);
    EXPECT_EQ(Slice(list, 12, kMain - 12), Bytes(kMain - 12, 0xFF));
    ExpectParities(list);
    EXPECT_EQ(Flash(1, 0, 1), list);
    EXPECT_EQ(Flash(1, 0, 2), list);
    // A socket without bad blocks: the magic, count 0 and the CRC of those six bytes.
    const Bytes clean = Flash(0, 0, 0);
    EXPECT_EQ(Slice(clean, 0, 6), (Bytes{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00}));
    ExpectCrc(clean, 6);
    EXPECT_EQ(Slice(clean, 8, kMain - 8), Bytes(kMain - 8, 0xFF));
    ExpectParities(clean);

    for (int dut : {0, 1}) {
        const Bytes status = Flash(dut, 0, 3);
        EXPECT_EQ(Slice(status, 0, 16), (Bytes{'S', 'T', 'A', 'T', 0x00, static_cast<uint8_t>(dut == 1 ? 2 : 0), 0x00,
                                               0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Slice(status, 16, 1266 - 16), Bytes(1266 - 16, 0xFF));
        EXPECT_EQ(Slice(status, 1266, 4), Bytes(4, 0x00));
        EXPECT_EQ(Slice(status, 1270, 2020 - 1270), Bytes(2020 - 1270, 0xFF));
        ExpectCrc(status, 2020);
        EXPECT_EQ(Slice(status, 2022, kMain - 2022), Bytes(kMain - 2022, 0xFF));
        ExpectParities(status);
        EXPECT_EQ(Flash(dut, 0, 4), ImagePage(0, 4));
    }
}

TEST_F(QkllTest, SkipsInsidePartitionsAndProgramsOnlyTheData) {
    BadBlocks(1, {5});
    BadBlocks(3, {12});
    Start();
    EXPECT_TRUE(Host().SocketFailures().empty());
    // DUT 1: logical 5 .. 7 one block up; block 9, beyond the data, stays erased.
    EXPECT_EQ(Flash(1, 6, 7), ImagePage(5, 7));
    EXPECT_EQ(Flash(1, 8, 0), ImagePage(7, 0));
    EXPECT_TRUE(Erased(1, 9, 0));
    EXPECT_EQ(Flash(0, 7, 0), ImagePage(7, 0));
    EXPECT_TRUE(Erased(0, 8, 0));
    // DUT 3: partition 1's data moves past block 12.
    EXPECT_EQ(Flash(3, 11, 0), ImagePage(11, 0));
    EXPECT_EQ(Flash(3, 13, 0), ImagePage(12, 0));
    EXPECT_EQ(Flash(3, 25, 5), ImagePage(24, 5));
    EXPECT_EQ(Flash(2, 24, 5), ImagePage(24, 5));
}

TEST_F(QkllTest, SocketWithTooManyBadBlocksInAPartitionFails) {
    BadBlocks(2, {1, 2, 3});
    Begin(kQkll, QmpPartitions({{0, 9, 8}}, true));
    SetImage(RandomImage(8));
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x04);
    EXPECT_TRUE(test::Contains(Host().EventLog(), "Not enough blocks in partition 0 on DUT2 \n"));
}

struct RefusedCase {
    const char* name;
    std::vector<QmpPart> parts;
    uint32_t work_space;
    int code;
    const char* message;
};

class QkllRefusedTest : public QkllTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(QkllRefusedTest, RefusesBeforeAnythingIsWritten) {
    const RefusedCase& c = GetParam();
    Begin(kQkll, QmpPartitions(c.parts, true));
    Host().SetWorkSpaceSize(c.work_space);
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QkllRefusedTest,
    ::testing::Values(
        RefusedCase{"EndBeyondDevice", {{0, 1024, 8}}, 0x4200, 553, "Partition End Address exceeds device size."},
        RefusedCase{"StartBeyondDevice", {{2000, 10, 1}}, 0x4200, 553, "Partition Start Address is invalid value."},
        RefusedCase{"LengthBeyondDevice", {{1000, 1023, 30}}, 0x4200, 553, "Partition Length is invalid value."},
        RefusedCase{"Overlap", {{0, 9, 8}, {9, 20, 8}}, 0x4200, 553,
                    "Partition overlap: QMP Partition 1 (blocks 0-9) and QMP Partition 2 (blocks 9-20) share blocks."},
        RefusedCase{"WorkSpaceForSmallerPages", {{0, 9, 8}}, 0x41FF, 545,
                    "Work Space not large enough, check Database !!!"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(QkllTest, MissingAttributeIsNamed) {
    auto settings = QmpPartitions({{0, 9, 8}}, true);
    settings.erase("QMP Partition 3 Attribute");
    Begin(kQkll, settings);
    Host().RemoveSetting("QMP Partition 3 Attribute");
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, "Missing parameter: QMP Partition 3 Attribute");
}

}  // namespace
