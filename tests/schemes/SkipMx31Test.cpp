// "Skip_MX31" (134): the body skipped from the bottom, the four top blocks
// counted down from the device's end, the header block patched per socket
// with its sector codes, the work-space need and the header checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/ControllerHamming.h"
#include "base/ByteOrder.h"
#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMx31 = 134;
constexpr uint32_t kHeaderBytes = 8 * 2112;

// Page offset of header entry j: data offset 96 + 48j, past the first sector's spare beyond byte 512.
size_t EntryAt(uint32_t j) {
    const size_t d = 96 + 48 * j;
    return d <= 512 ? d : d + 16;
}

class SkipMx31Test : public bbtest::SchemeFixture {
protected:
    // 1024 blocks of 8 pages of 2112 bytes, 20 bad blocks allowed.
    static Geometry Device(uint8_t bus = 8) {
        return (bus == 8 ? Geometry::X8LargePage() : Geometry::BuildDevice()).Pages(8);
    }
    // An image with a boot header in block 1020: entries 0 to 2 name blocks 5, 1000 and 1023, the rest unused.
    void MakeImage(const Geometry& g, uint32_t magic = 0x400DB1B1, uint32_t entry2 = 1023) {
        Bytes image(size_t{g.image_blocks} * g.BlockBytes());
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
        const size_t header = size_t{g.blocks - 4} * g.BlockBytes();
        StoreLE32(image.data() + header, magic);
        for (uint32_t j = 0; j < 16; ++j) StoreLE32(image.data() + header + EntryAt(j) + 4, 255);
        const uint32_t blocks[3] = {5, 1000, entry2};
        for (uint32_t j = 0; j < 3; ++j) {
            StoreLE32(image.data() + header + EntryAt(j) + 4, 1);
            StoreLE32(image.data() + header + EntryAt(j) + 8, blocks[j]);
        }
        m_header.assign(image.begin() + header, image.begin() + header + kHeaderBytes);
        SetImage(std::move(image));
    }
    // The header block as a socket gets it: the patched values, then the codes of sectors 0 to 11.
    Bytes ExpectedCopy(uint32_t body_block, uint32_t bad_count, const uint32_t entries[3]) const {
        Bytes copy = m_header;
        StoreLE32(copy.data() + 52, body_block);
        StoreLE32(copy.data() + 68, bad_count);
        for (uint32_t j = 0; j < 3; ++j) StoreLE32(copy.data() + EntryAt(j) + 8, entries[j]);
        for (size_t n = 0; n < 12; ++n) {
            uint8_t* sector = copy.data() + 528 * n;
            const uint32_t data_code = make_ecc_512byte(sector);
            const uint32_t spare_code = make_ecc_3byte(sector + 512);
            sector[518] = static_cast<uint8_t>(data_code);
            sector[519] = static_cast<uint8_t>(data_code >> 8);
            sector[520] = static_cast<uint8_t>(data_code >> 16);
            sector[521] = static_cast<uint8_t>(spare_code);
            sector[522] = static_cast<uint8_t>(spare_code >> 8);
        }
        return copy;
    }
    Bytes HandedOut(int dut, uint32_t block) {
        Bytes copy;
        for (uint32_t page = 0; page < 8; ++page) {
            const Bytes bytes = PageBytes(dut, block, page);
            copy.insert(copy.end(), bytes.begin(), bytes.end());
        }
        return copy;
    }

    Bytes m_header;
};

TEST_F(SkipMx31Test, BodyFromTheBottomTopBlocksFromTheEnd) {
    MakeImage(Device());
    Build(kMx31, Device());
    EXPECT_FALSE(ReportBadBlocks({{1, {1023}}, {2, {3}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(Translation(1, 1020, 4), (Blocks{1019, 1020, 1021, 1022}));
    EXPECT_EQ(Translation(0, 1020, 4), (Blocks{1020, 1021, 1022, 1023}));
    EXPECT_EQ(Translation(2, 2, 3), (Blocks{2, 4, 5}));
    Blocks programmed = Range(0, 999);
    for (uint32_t b = 1020; b < 1024; ++b) programmed.push_back(b);
    EXPECT_EQ(ProgramList(), programmed);
}

TEST_F(SkipMx31Test, HeaderPagesPatchedPerSocket) {
    MakeImage(Device());
    Build(kMx31, Device());
    ReportBadBlocks({{1, {1023}}, {2, {3, 700}}});
    const uint32_t clean[3] = {5, 1000, 1023};
    const uint32_t top_bad[3] = {5, 1000, 1022};
    const uint32_t low_bad[3] = {6, 1002, 1023};
    EXPECT_EQ(HandedOut(0, 1020), ExpectedCopy(1000, 0, clean));
    EXPECT_EQ(HandedOut(1, 1021), ExpectedCopy(1000, 1, top_bad));
    EXPECT_EQ(HandedOut(2, 1023), ExpectedCopy(1002, 2, low_bad));
    // Unused entries keep their block fields.
    const Bytes copy = HandedOut(3, 1022);
    EXPECT_EQ(Bytes(copy.begin() + EntryAt(3), copy.begin() + EntryAt(3) + 12),
              Bytes(m_header.begin() + EntryAt(3), m_header.begin() + EntryAt(3) + 12));
    // Body pages are the image's.
    EXPECT_EQ(PageBytes(0, 5, 0), ImagePage(5, 0));
}

TEST_F(SkipMx31Test, SixteenBitDevicesWithTheSamePageBytesWork) {
    MakeImage(Device(16));
    Build(kMx31, Device(16));
    ReportBadBlocks({});
    const uint32_t clean[3] = {5, 1000, 1023};
    EXPECT_EQ(HandedOut(1, 1020), ExpectedCopy(1000, 0, clean));
}

TEST_F(SkipMx31Test, ZeroSectorsCarryTheInvertedCodes) {
    Bytes image(size_t{32} * 16 * 2112, 0x00);
    const size_t header = size_t{28} * 16 * 2112;
    image[header] = 0xB1;
    image[header + 1] = 0xB1;
    image[header + 2] = 0x0D;
    image[header + 3] = 0x40;
    for (uint32_t j = 0; j < 16; ++j) image[header + EntryAt(j) + 4] = 255;
    SetImage(image);
    const Geometry g = Geometry::X8LargePage().Blocks(32).Pages(16).BadMax(4);
    Build(kMx31, g);
    ReportBadBlocks({});
    const Bytes page = PageBytes(0, 28, 1);
    // Sector 4 (page 1, first sector) is all zero: FF FF FF for its data, FF 03 for its spare bytes.
    EXPECT_EQ(Bytes(page.begin() + 518, page.begin() + 523), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x03}));
    // Pages 8 on of the top blocks are the image's.
    EXPECT_EQ(PageBytes(0, 28, 8), ImagePage(28, 8));
}

TEST_F(SkipMx31Test, HeaderChecks) {
    MakeImage(Device(), 0x12345678);
    auto error = ErrorOf([&] { Build(kMx31, Device()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "Skip_MX31 boot header without its signature");

    for (uint32_t block : {1024u, 0xFFFFFFFFu, 1010u}) {
        MakeImage(Device(), 0x400DB1B1, block);
        error = ErrorOf([&] { Build(kMx31, Device()); });
        ASSERT_TRUE(error) << block;
        EXPECT_EQ(error->code, ERR_ADDR_RANGE);
        EXPECT_EQ(error->message, "Boot header entry 2 names block " + std::to_string(block) + " outside the layout");
    }

    SetImage(Bytes(1000, 0xFF));
    error = ErrorOf([&] { Build(kMx31, Device()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Skip_MX31 boot header block missing from the image");
}

TEST_F(SkipMx31Test, WorkSpaceFollowsThePageSize) {
    MakeImage(Device());
    Host().SetWorkSpaceSize(5 * kHeaderBytes);
    EXPECT_TRUE(Build(kMx31, Device()));
    Host().SetWorkSpaceSize(5 * kHeaderBytes - 1);
    auto error = ErrorOf([&] { Build(kMx31, Device()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_WORKSPACE);
    EXPECT_EQ(error->message, "Work Space not large enough, check Database !!!");
}

TEST_F(SkipMx31Test, RefusesPagesOtherThan2112Bytes) {
    auto error = ErrorOf([&] { Build(kMx31, Geometry::X8SmallPage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Skip_MX31 boot header needs 2112-byte pages");
}

TEST_F(SkipMx31Test, MarkerOffsetSetting) {
    MakeImage(Device());
    Setting("Bad Block Marker Offset", 1);
    EXPECT_EQ(Construct(kMx31, Geometry::X8LargePage().Pages(8))->GetBadBlockMarkOffset(), 48u);
    auto error = ErrorOf([&] { Construct(kMx31, Device(16)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Invalid setting for \"BB Marker Offset\"");
}

TEST_F(SkipMx31Test, DestructorReturnsTheMaps) {
    MakeImage(Device());
    Build(kMx31, Device());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip_MX31: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

}  // namespace
