// "TQD NAND Training" (148): bad data blocks replaced upward from the reserve,
// and the table pages (next free block, bit mask, list, chunk codes) in the
// two highest good blocks of each socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecc/TqdChunkEcc.h"
#include "base/ByteOrder.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Slice;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr uint32_t kTqd = 148;

// The spare codes of a table page in the byte view of an 8-bit device.
void StoreChunkCodes(Bytes& page, uint32_t main) {
    for (uint32_t j = 0; j < 8; ++j) {
        const uint32_t at = main + 16 * (j / 2) + 8 + 4 * (j % 2);
        StoreLE16(&page[at], calculate_ecc1(&page[256 * j]));
        StoreLE16(&page[at + 2], calculate_ecc2(&page[256 * j]));
    }
}
void SwapWords(Bytes& page) {
    for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
}

class TqdTest : public bbtest::SchemeFixture {
protected:
    void BuildTqd(uint32_t bbt = 40, uint32_t mask = 128, const Geometry& g = Geometry::X8LargePage()) {
        Setting("Bad Block Table Size", bbt);
        Setting("Bit Mask Table Size", mask);
        Build(kTqd, g);
    }
};

TEST_F(TqdTest, ReserveAndTableBlocksWithoutBadBlocks) {
    BuildTqd();
    Blocks expected;
    for (uint32_t b = 0; b < 982; ++b) expected.push_back(b);
    expected.push_back(1022);
    expected.push_back(1023);
    EXPECT_EQ(ProgramList(), expected);
    ASSERT_FALSE(ReportBadBlocks({}));
    EXPECT_EQ(Translate(1023), (Blocks{1023, 1023, 1023, 1023}));
    EXPECT_EQ(Translate(1022), (Blocks{1022, 1022, 1022, 1022}));
    const Bytes page0 = PageBytes(0, 1023, 0);
    EXPECT_EQ(LoadLE16(&page0[12]), 982u);
    EXPECT_EQ(Slice(PageBytes(0, 1022, 3), 0, 128), Bytes(128, 0xFF));
    EXPECT_EQ(Slice(PageBytes(0, 1022, 4), 0, 40), Bytes(40, 0xFF));
    // The list fits on page 4: pages 1, 2 and 5 on are the image's.
    for (uint32_t page : {1u, 2u, 5u, 63u}) EXPECT_EQ(Page(1023, page).mode, BadBlockMgr::DATA_MODE_COMMON) << page;
}

TEST_F(TqdTest, DataBlocksAreReplacedFromTheReserveAndListed) {
    BuildTqd();
    ASSERT_FALSE(ReportBadBlocks({{0, {7, 9}}, {1, {7, 982, 1023}}}));
    EXPECT_EQ(Translation(0, 6, 5), (Blocks{6, 982, 8, 983, 10}));
    // A bad reserve block is stepped over; a bad top block moves the tables down.
    EXPECT_EQ(Translation(1, 7, 1), (Blocks{983}));
    EXPECT_EQ(Translate(1023)[1], 1022u);
    EXPECT_EQ(Translate(1022)[1], 1021u);
    const Bytes image = ImagePage(1023, 0);
    Bytes page = PageBytes(0, 1023, 0);
    Bytes expected = image;
    StoreLE16(&expected[12], 984);
    StoreChunkCodes(expected, 2048);
    EXPECT_EQ(page, expected);
    const Bytes mask = PageBytes(0, 1023, 3);
    EXPECT_EQ(Slice(mask, 0, 3), (Bytes{0x7F, 0xFD, 0xFF}));
    const Bytes list = PageBytes(0, 1022, 4);
    EXPECT_EQ(Slice(list, 0, 6), (Bytes{0x07, 0x00, 0x09, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(list, 40, 8), Slice(ImagePage(1022, 4), 40, 8));  // the rest of the page is the image's
    EXPECT_EQ(Slice(PageBytes(1, 1023, 4), 0, 4), (Bytes{0x07, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(LoadLE16(&PageBytes(1, 1023, 0)[12]), 984u);
}

TEST_F(TqdTest, ListMaskAndReserveOverflowFailTheSocketAlone) {
    // Six list bytes hold three blocks; the mask covers blocks 0..15.
    BuildTqd(6, 2);
    const struct {
        const char* name;
        Blocks bad;
        bool fails;
    } cases[] = {
        {"three replaced blocks fill the list", {1, 2, 3}, false},
        {"a fourth does not fit", {1, 2, 3, 4}, true},
        {"block 16 has no mask bit", {16}, true},
        {"bad reserve blocks stepped over", {1, 2, 3, 1016, 1017, 1018}, false},
        {"more bad blocks than the list size: failed once", {1, 2, 3, 4, 5, 6, 7}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = SocketFailures().size();
        ReportBadBlocks({{2, c.bad}, {3, {5}}});
        std::vector<uint8_t> failed;
        for (size_t k = before; k < SocketFailures().size(); ++k) failed.push_back(SocketFailures()[k].mask);
        EXPECT_EQ(failed, c.fails ? std::vector<uint8_t>{1u << 2} : std::vector<uint8_t>{});
        if (c.fails && c.bad.size() <= 6) {
            EXPECT_EQ(EventLog().back(),
                      "Bad block Table overflow : " + std::to_string(c.bad.size()) + " bad blocks on DUT3 \n");
        }
    }
}

TEST_F(TqdTest, SettingsOutOfRangeAreRefused) {
    const struct {
        uint32_t bbt, mask;
        std::string error;
    } cases[] = {
        {1022, 8, "Bad Block Table Size 1022 exceeds the device"},
        {40, 2049, "Bit Mask Table Size 2049 exceeds a page"},
        {61 * 1024, 8, "Bad Block Table Size 62464 exceeds the device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Setting("Bad Block Table Size", c.bbt);
        Setting("Bit Mask Table Size", c.mask);
        auto error = ErrorOf([&] { Build(kTqd, Geometry::X8LargePage()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.error);
        Destroy();
    }
    // A list longer than the block's pages: 61 list pages of 1024 bytes after page 3.
    Setting("Bad Block Table Size", 61 * 1024);
    Setting("Bit Mask Table Size", 8);
    auto error = ErrorOf([&] { Build(kTqd, Geometry::X8LargePage().Blocks(70000)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Bad Block Table Size 62464: the list exceeds a block");
    Destroy();
    Host().RemoveSetting("Bit Mask Table Size");
    error = ErrorOf([&] { Build(kTqd, Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Missing parameter: Bit Mask Table Size");
}

TEST_F(TqdTest, PrintsItsLifeToTheDebugOutput) {
    ExpectNamedLifetime(kTqd, "TQD NAND Training", "BBMgr_MTK_TQD: dtor");
}

// The whole road on this build's device (x16, 1024 blocks).
class TqdJobTest : public test::SchemeJobTest {
protected:
    static constexpr uint32_t kDataBlocks = 12;
    void Start() {
        Begin(kTqd, {{"Bad Block Table Size", 40}, {"Bit Mask Table Size", 128}});
        Bytes image = RandomImage(1024 - 42);
        SetImage(image);
    }
    // The table page of DUT `dut` as it should lie on the flash (image order).
    Bytes ExpectedTablePage(uint32_t block, uint32_t page, uint32_t next_free, const Bytes& mask, const Bytes& list) {
        Bytes p = ImagePage(block, page);
        SwapWords(p);
        if (page == 0) StoreLE16(&p[12], static_cast<uint16_t>(next_free));
        if (page == 3) std::copy(mask.begin(), mask.end(), p.begin());
        if (page == 4) std::copy(list.begin(), list.end(), p.begin());
        StoreChunkCodes(p, MAIN_BYTES);
        SwapWords(p);
        return p;
    }
};

TEST_F(TqdJobTest, WholeRoadReplacesBadBlocksAndWritesTheTablesOnEachSocket) {
    BadBlocks(0, {3, 983});
    BadBlocks(1, {1023});
    // 21 data blocks to replace: the 40-byte list holds 20.
    BadBlocks(2, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25});
    Start();
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(EraseProgramVerify({{0, kDataBlocks}, {1022, 2}}), ALG_OK) << LastErrorText();

    // DUT 2 (socket 2) has more bad blocks than the list holds and fails alone.
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    EXPECT_NE(std::find(Host().EventLog().begin(), Host().EventLog().end(),
                        "Bad block Table overflow : 21 bad blocks on DUT3 \n"),
              Host().EventLog().end());
    // DUT 0: block 3 replaced by 982; the next free block is 983 (bad, stepped over when used).
    EXPECT_EQ(Flash(0, 982, 0), ImagePage(3, 0));
    EXPECT_EQ(Flash(0, 982, 63), ImagePage(3, 63));
    EXPECT_EQ(Flash(0, 4, 7), ImagePage(4, 7));
    Bytes mask(128, 0xFF);
    mask[0] = 0xF7;
    Bytes list(40, 0xFF);
    list[0] = 3;
    list[1] = 0;
    for (uint32_t block : {1023u, 1022u}) {
        EXPECT_EQ(Flash(0, block, 0), ExpectedTablePage(block, 0, 983, {}, {})) << block;
        EXPECT_EQ(Flash(0, block, 3), ExpectedTablePage(block, 3, 0, mask, {})) << block;
        EXPECT_EQ(Flash(0, block, 4), ExpectedTablePage(block, 4, 0, {}, list)) << block;
        EXPECT_EQ(Flash(0, block, 1), ImagePage(block, 1)) << block;
    }
    // DUT 1: the bad top block moves the tables to 1022 and 1021.
    EXPECT_EQ(Flash(1, 1021, 0), ExpectedTablePage(1022, 0, 982, {}, {}));
    EXPECT_EQ(Flash(1, 1022, 3), ExpectedTablePage(1023, 3, 0, Bytes(128, 0xFF), {}));
    EXPECT_EQ(Flash(1, 3, 0), ImagePage(3, 0));
    // The reserve beyond the replacements stays erased; the factory bad block keeps its mark.
    EXPECT_TRUE(Erased(0, 984, 0));
    EXPECT_FALSE(Erased(0, 983, 0));

    // Read back from the first socket that passed: the data blocks as in the image.
    EXPECT_EQ(Bytes(ReadBack().begin(), ReadBack().begin() + kDataBlocks * BLOCK_BYTES),
              Bytes(Image().begin(), Image().begin() + kDataBlocks * BLOCK_BYTES));

    // The next power-up finds the same bad blocks: the table pages keep the marks erased.
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_EQ(ListedBad(0), (Blocks{3, 983}));
    EXPECT_EQ(ListedBad(1), (Blocks{1023}));
}

}  // namespace
