// "VORSK UBI Style" (250) in whole jobs on the simulated programmer: the
// layout from the partitioned image header, data skipped inside each
// partition's extent, UBI erase-counter header pages on the free blocks of
// UBI partitions and on their data blocks whose page 0 is erased, and
// malformed headers refused before anything is switched or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReserveRoadJob.h"
#include "ecc/BchM14T4.h"
#include "support/PartitionedImage.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using test::ImagePartition;

constexpr uint32_t kVorskUbi = 250;

// Independent bit-serial CRC-32, reflected 0xEDB88320, no final complement.
uint32_t BitSerialCrc(const uint8_t* data, size_t len, uint32_t reg) {
    for (size_t i = 0; i < len; ++i) {
        reg ^= data[i];
        for (int b = 0; b < 8; ++b) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return reg;
}

// Partition 0: UBI, image blocks 1-4 on device blocks 0-7; partition 1:
// plain, image blocks 5-7 on 8-12; partition 2: UBI, image blocks 8-9 on
// 13-16; the fourth entry is empty. The header-only blocks follow the data:
// logical 10-13 for partition 0, 14-15 for partition 2.
const std::vector<ImagePartition> kPartitions = {
    {0, 4, 0, 8, true}, {4, 3, 8, 5, false}, {7, 2, 13, 4, true}, {0, 0, 0, 0, false}};
constexpr uint32_t kImageBlocks = 17;

class VorskUbiJobTest : public test::ReserveRoadJobTest {
protected:
    bool Wide() const { return Device().WordBytes() == 2; }
    Bytes HeaderImage(uint32_t count, const std::vector<ImagePartition>& entries) {
        Bytes image = DeviceImage(kImageBlocks, 5);
        std::fill(image.begin(), image.begin() + BlockBytes(), 0x00);
        // On a 16-bit device the table's bytes lie swapped in pairs.
        test::WritePartitionedHeader(image, count, entries, Wide());
        return image;
    }
    // Partition p's header page: the erase-counter header (32-bit fields byte
    // reversed) with the sequence bytes of its first data block, the BCH
    // spare code, and every word's bytes exchanged on a 16-bit device.
    Bytes HeaderPage(const Bytes& image, uint32_t first_data_block) const {
        Bytes page(PageBytes(), 0xFF);
        const uint8_t fixed[24] = {0x23, 0x49, 0x42, 0x55, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x10, 0, 0};
        std::copy(std::begin(fixed), std::end(fixed), page.begin());
        std::copy_n(image.begin() + At(first_data_block, 0) + 24, 4, page.begin() + 24);
        std::fill(page.begin() + 28, page.begin() + 60, 0x00);
        Bytes copy(page.begin(), page.begin() + 60);
        for (size_t j = 0; j < 60; j += 4) std::reverse(copy.begin() + j, copy.begin() + j + 4);
        const uint32_t crc = BitSerialCrc(copy.data(), copy.size(), 0xFFFFFFFF);
        for (int k = 0; k < 4; ++k) page[60 + k] = static_cast<uint8_t>(crc >> (8 * k));
        CalculateSpareData(page.data(), page.data() + MainBytes(), MainBytes());
        if (Wide())
            for (size_t j = 0; j < page.size(); j += 2) std::swap(page[j], page[j + 1]);
        return page;
    }
};

TEST_F(VorskUbiJobTest, PartitionsHeaderPagesAndHeaderOnlyBlocksPerSocket) {
    Bytes image = HeaderImage(4, kPartitions);
    const uint8_t sequence[4] = {0x78, 0x56, 0x34, 0x12};
    std::copy(std::begin(sequence), std::end(sequence), image.begin() + Offset(1, 0) + 24);
    std::fill_n(image.begin() + Offset(2, 0), PAGE_BYTES, 0xFF);  // an erased page 0 in partition 0's data
    std::fill(image.begin() + Offset(10, 0), image.end(), 0xFF);   // the header-only blocks
    std::fill_n(image.begin() + Offset(15, 0), 8, 0x00);           // ... but one whose page 0 holds data
    BadBlocks(0, {100});
    BadBlocks(1, {2});            // partition 0: the data step over it, the last header-only block has none
    BadBlocks(2, {9, 10});        // partition 1 at its limit
    BadBlocks(3, {13, 14, 15});   // partition 2 one over its limit
    Begin(kVorskUbi);
    SetImage(image);
    Road({{0, kImageBlocks}});

    const Bytes header0 = HeaderPage(image, 1);
    const Bytes header2 = HeaderPage(image, 8);
    EXPECT_EQ(header0[25], 0x78);  // as the image holds them, words exchanged

    // DUT 0: data in place, block 2's page 0 replaced by the header and its
    // other pages left erased; header-only blocks 4-7 and 15; logical 15's
    // page 0 is not erased, so device block 16 stays erased.
    ExpectFlash(0, {{1, 0}, {3, 2}, {4, 3}, {5, 8}, {6, 9}, {7, 10}, {8, 13}, {9, 14}},
                {{{1, 0}, header0}, {{4, 0}, header0}, {{5, 0}, header0}, {{6, 0}, header0}, {{7, 0}, header0},
                 {{15, 0}, header2}});
    // DUT 1: block 2 bad; data on 0, 1, 3, 4; header-only on 5, 6, 7, the fourth finds no block.
    ExpectFlash(1, {{1, 0}, {3, 3}, {4, 4}, {5, 8}, {6, 9}, {7, 10}, {8, 13}, {9, 14}},
                {{{1, 0}, header0}, {{5, 0}, header0}, {{6, 0}, header0}, {{7, 0}, header0}, {{15, 0}, header2}});
    // DUT 2: partition 1's data on 8, 11, 12.
    ExpectFlash(2, {{1, 0}, {3, 2}, {4, 3}, {5, 8}, {6, 11}, {7, 12}, {8, 13}, {9, 14}},
                {{{1, 0}, header0}, {{4, 0}, header0}, {{5, 0}, header0}, {{6, 0}, header0}, {{7, 0}, header0},
                 {{15, 0}, header2}});
    EXPECT_EQ(FailedMasks(), (std::vector<unsigned>{1u << 3}));
    EXPECT_EQ(EventLines("Not enough"), (std::vector<std::string>{"Not enough blocks in partition 2 on SKT 1 \n"}));
    EXPECT_TRUE(Erased(3, 0, 0));
    EXPECT_TRUE(std::equal(image.begin() + Offset(3, 0), image.begin() + Offset(10, 0), ReadBack().begin() + Offset(3, 0)));
}

TEST_F(VorskUbiJobTest, HeaderPageCrcOverTheReversedWords) {
    // The CRC of the header of sequence bytes 78 56 34 12 runs over a copy in which they read 12 34 56 78.
    Bytes image = HeaderImage(1, {{0, 2, 0, 4, true}});
    const uint8_t sequence[4] = {0x78, 0x56, 0x34, 0x12};
    std::copy(std::begin(sequence), std::end(sequence), image.begin() + Offset(1, 0) + 24);
    std::fill(image.begin() + Offset(3, 0), image.end(), 0xFF);
    Begin(kVorskUbi);
    SetImage(image);
    Road({{0, 6}});
    const Bytes header = HeaderPage(image, 1);
    ExpectFlash(0, {{1, 0}, {2, 1}}, {{{2, 0}, header}, {{3, 0}, header}});
    uint8_t words[60] = {0x55, 0x42, 0x49, 0x23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0x10, 0,
                         0x12, 0x34, 0x56, 0x78};
    const uint32_t crc = BitSerialCrc(words, sizeof words, 0xFFFFFFFF);
    const Bytes on_flash = Flash(0, 2, 0);
    // Bytes 60-63, low byte first, words exchanged on the device.
    EXPECT_EQ(on_flash[61], static_cast<uint8_t>(crc));
    EXPECT_EQ(on_flash[60], static_cast<uint8_t>(crc >> 8));
    EXPECT_EQ(on_flash[63], static_cast<uint8_t>(crc >> 16));
    EXPECT_EQ(on_flash[62], static_cast<uint8_t>(crc >> 24));
}

// An empty entry (LSize 0) in the middle of the table holds nothing; the
// partition after it is laid out as any other: its data follow partition 0's
// (logical 5-7), and the header-only blocks of both UBI partitions come
// after all the data (logical 8-11 and 12-14).
TEST_F(VorskUbiJobTest, EmptyEntryLeavesThePartitionsAfterItInPlace) {
    Bytes image = HeaderImage(3, {{0, 4, 0, 8, true}, {4, 0, 20, 4, false}, {4, 3, 8, 6, true}});
    std::fill(image.begin() + Offset(8, 0), image.end(), 0xFF);  // the header-only blocks
    BadBlocks(1, {9});
    Begin(kVorskUbi);
    SetImage(image);
    Road({{0, kImageBlocks}});
    const Bytes header0 = HeaderPage(image, 1);
    const Bytes header2 = HeaderPage(image, 5);
    ExpectFlash(0, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 8}, {6, 9}, {7, 10}},
                {{{4, 0}, header0}, {{5, 0}, header0}, {{6, 0}, header0}, {{7, 0}, header0},
                 {{11, 0}, header2}, {{12, 0}, header2}, {{13, 0}, header2}});
    // Block 9 bad: partition 2's data step over it, its last header-only block finds none.
    ExpectFlash(1, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 8}, {6, 10}, {7, 11}},
                {{{4, 0}, header0}, {{5, 0}, header0}, {{6, 0}, header0}, {{7, 0}, header0},
                 {{12, 0}, header2}, {{13, 0}, header2}});
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_TRUE(std::equal(image.begin() + Offset(1, 0), image.begin() + Offset(8, 0), ReadBack().begin() + Offset(1, 0)));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(1), (Blocks{9}));
}

struct HeaderCase {
    const char* name;
    uint32_t count;
    std::vector<ImagePartition> entries;
    const char* message;
};

class VorskUbiHeaderTest : public VorskUbiJobTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(VorskUbiHeaderTest, MalformedHeaderIsRefusedBeforeAnythingIsSwitched) {
    const HeaderCase& c = GetParam();
    Begin(kVorskUbi);
    SetImage(HeaderImage(c.count, c.entries));
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553);
    EXPECT_EQ(error->message, c.message);
    EXPECT_TRUE(Host().BlockEnabled(BLOCK_PROGRAM, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VorskUbiHeaderTest,
    ::testing::Values(
        HeaderCase{"NoPartition", 0, {}, "Image Error: Number of Partitions set to 0."},
        HeaderCase{"CountAboveTheTable", 16, kPartitions, "Image Error: Number of Partitions 16 above 15 is not supported."},
        HeaderCase{"BlocksBeyondTheDevice", 2, {{0, 4, 0, 8, true}, {4, 3, 1020, 8, false}},
                   "Image Error: Partition 1 lies beyond the device."},
        HeaderCase{"OverlappingDeviceRanges", 2, {{0, 4, 0, 8, true}, {4, 3, 6, 5, false}},
                   "Image Error: Partitions 0 and 1 overlap on the device."},
        HeaderCase{"DataNotFollowingOn", 2, {{0, 4, 0, 8, true}, {6, 3, 8, 5, false}},
                   "Image Error: Partition 1 data does not follow the data before it."},
        HeaderCase{"MoreDataThanBlocks", 1, {{0, 9, 0, 8, true}}, "Image Error: Partition 0 holds more data than blocks."},
        HeaderCase{"DataBeyondTheImage", 1, {{0, 1024, 0, 1024, false}}, "Image Error: Partition 0 data lies beyond the image."}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// On an 8-bit device the table and the header page are taken as they stand.
TEST_F(VorskUbiJobTest, ByteWideDeviceTakesTheHeaderUnswapped) {
    UseDevice("X8_2048_64");
    Bytes image = HeaderImage(1, {{0, 2, 0, 4, true}});
    std::fill(image.begin() + At(3, 0), image.end(), 0xFF);
    BadBlocks(1, {1});
    Begin(kVorskUbi);
    SetImage(image);
    Road({{0, 6}});
    const Bytes header = HeaderPage(image, 1);
    EXPECT_EQ(header[0], 0x23);
    ExpectFlash(0, {{1, 0}, {2, 1}}, {{{2, 0}, header}, {{3, 0}, header}});
    ExpectFlash(1, {{1, 0}, {2, 2}}, {{{3, 0}, header}});  // the second header-only block finds no block
}

}  // namespace
