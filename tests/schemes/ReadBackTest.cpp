// "BBM_ReadBack" (140): a range of chip blocks read into the image, at the
// same place or moved to the image's start, with the chip's bad blocks left
// out unless they are read too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/BlockRanges.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Range;

constexpr uint32_t kReadBack = 140;

class ReadBackTest : public bbtest::SchemeFixture {
protected:
    // Where a read of page `page` of logical block `block` is stored (NULL: not stored).
    uint8_t* ReadTarget(uint32_t block, uint32_t page = 0) {
        ImagePageInfo window = Window(block, 1);
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        Scheme()->PageDataGetRead(block, page, data, window);
        return data;
    }
    // Logical blocks below `end` whose reads are not stored.
    Blocks Unstored(uint32_t end) {
        Blocks blocks;
        for (uint32_t b = 0; b < end; ++b)
            if (ReadTarget(b) == nullptr) blocks.push_back(b);
        return blocks;
    }
    bool Logged(const std::string& line) { return test::Contains(EventLog(), line); }
};

TEST_F(ReadBackTest, ReadsTheWholeChipInPlaceLeavingBadBlocksOut) {
    Build(kReadBack);
    EXPECT_FALSE(ReportBadBlocks({{1, {0, 17}}, {2, Range(100, 130)}}));
    EXPECT_TRUE(SocketFailures().empty());  // bad blocks never fail a socket here
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1024u);
    EXPECT_EQ(Translate(17), (Blocks{17, 0, 17, 17}));
    EXPECT_EQ(Translate(18), (Blocks(4, 18)));
    EXPECT_EQ(Unstored(30), (Blocks{0, 17}));
    EXPECT_NE(ReadTarget(18, 63), nullptr);
    // Programming leaves the same pages out on every socket.
    EXPECT_EQ(Page(17, 0).data[3], nullptr);
    EXPECT_EQ(PageBytes(0, 18, 5), ImagePage(18, 5));
    EXPECT_TRUE(Logged("Only blocks #0th ~ #1023th of the chip will be read and other location of the image file is "
                       "meaningless\n"));
    EXPECT_TRUE(Logged("#0th ~ #1023th blocks of the chip will located at the same location of the image file.\n"));
}

TEST_F(ReadBackTest, MovedRangeGoesToTheImagesStart) {
    Setting("BBM RB: Move Read Blocks", 1);
    Setting("BBM RB: Read Chip Blocks From", 100);
    Setting("BBM RB: Total Read Blocks", 50);
    Build(kReadBack);
    ReportBadBlocks({{0, {120}}});
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 50u);
    EXPECT_EQ(Translate(0), Blocks(4, 100));
    EXPECT_EQ(Translate(49), Blocks(4, 149));
    EXPECT_EQ(Translate(20), (Blocks{0, 120, 120, 120}));
    Blocks unstored = Range(50, 59);
    unstored.insert(unstored.begin(), 20);
    EXPECT_EQ(Unstored(60), unstored);
    EXPECT_TRUE(Logged("#100th ~ #149th blocks of the chip will located from 0th ~ #49th blocks of the image file.\n"));
}

TEST_F(ReadBackTest, RangeSettingsAreClampedToChipAndImage) {
    struct Case {
        int move;
        int from;
        int total;  // -1: no setting
        uint32_t first, last;  // the chip blocks read
        uint32_t read_blocks;
    };
    const Case cases[] = {
        {0, 100, -1, 100, 1023, 1024},  // a missing total reads up to the end, as 0 does
        {0, 10, 0, 10, 1023, 1024},
        {0, 10, 2000, 10, 1023, 1024},
        {0, 1500, 20, 0, 19, 1024},     // a start beyond the chip reads from 0
        {1, 100, -1, 100, 1023, 924},   // never past the chip's last block
        {1, 100, 0, 100, 1023, 924},
        {1, 1000, 50, 1000, 1023, 24},
    };
    for (const Case& c : cases) {
        Setting("BBM RB: Move Read Blocks", c.move);
        Setting("BBM RB: Read Chip Blocks From", c.from);
        if (c.total >= 0)
            Setting("BBM RB: Total Read Blocks", c.total);
        else
            Host().RemoveSetting("BBM RB: Total Read Blocks");
        Build(kReadBack);
        ReportBadBlocks({});
        const std::string trace = std::to_string(c.move) + " " + std::to_string(c.from) + " " + std::to_string(c.total);
        EXPECT_EQ(Scheme()->NumBlocksReadGet(), c.read_blocks) << trace;
        const uint32_t count = c.last - c.first + 1;
        const uint32_t first_image_block = c.move ? 0 : c.first;
        EXPECT_EQ(Translate(first_image_block)[0], c.first) << trace;
        EXPECT_EQ(Translate(first_image_block + count - 1)[0], c.last) << trace;
        if (!c.move) {
            // Blocks outside the range are not stored.
            Blocks outside;
            for (uint32_t b = 0; b < 1024; ++b)
                if (b < c.first || b > c.last) outside.push_back(b);
            EXPECT_EQ(Unstored(1024), outside) << trace;
        }
    }
}

TEST_F(ReadBackTest, MarkStyleBuildsATemplate) {
    Setting("BBM RB: BB Mark Style", 3);
    Setting("BBM RB: BB Mark Location", 5);
    const auto heap_before = Host().LiveAllocations();
    Build(kReadBack, Geometry::X8LargePage());
    EXPECT_TRUE(Scheme()->HasSpecialBBmark());
    std::vector<uint16_t> expected(65, SBM_END);
    std::fill(expected.begin(), expected.begin() + 5, SBM_SKIP);
    expected[5] = SBM_AND_FF00;
    const uint16_t* codes = Scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 65), expected);
    EXPECT_TRUE(Logged("BB mark located at #5th of spare area, style is 0x3\n"));
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), heap_before);

    Setting("BBM RB: BB Mark Style", 0);
    Build(kReadBack);
    EXPECT_FALSE(Scheme()->HasSpecialBBmark());
}

TEST_F(ReadBackTest, MarkSettingChecks) {
    struct Case {
        uint32_t style;
        int location;  // -1: no setting
        const char* message;
    };
    const Case cases[] = {
        {3, 64, "'BBM RB: BB Mark Location' has bad value"},
        {3, -1, "'BBM RB: BB Mark Location' missed"},
        {16, 5, "'BBM RB: BB Mark Style' has bad value"},
    };
    for (const Case& c : cases) {
        Setting("BBM RB: BB Mark Style", c.style);
        if (c.location >= 0)
            Setting("BBM RB: BB Mark Location", c.location);
        else
            Host().RemoveSetting("BBM RB: BB Mark Location");
        auto error = ErrorOf([&] { Build(kReadBack, Geometry::X8LargePage()); });
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, c.message);
    }
}

TEST_F(ReadBackTest, ReadingBadBlocksStoresThemLikeGoodOnes) {
    Setting("BBM RB: Read Bad Blocks", 1);
    Build(kReadBack);
    ReportBadBlocks({{1, {17}}});
    EXPECT_EQ(Translate(17), Blocks(4, 17));
    EXPECT_EQ(Unstored(30), Blocks{});
    EXPECT_TRUE(Logged("___2nd, Verify may have errors because of the error-bits;\n\n"));
}

TEST_F(ReadBackTest, WarnsThatItServesMasterReads) {
    Build(kReadBack);
    ASSERT_GE(EventLog().size(), 8u);
    EXPECT_EQ(EventLog()[1], "BBMgr_ReadBack::Initialize()\n");
    EXPECT_EQ(EventLog()[3], "This BBM can only be used for 'Load Master' or 'Read Job'\n");
    EXPECT_EQ(EventLog().back(),
              "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

TEST_F(ReadBackTest, APageOutsideTheWindowIsErrorForty) {
    Build(kReadBack);
    ReportBadBlocks({});
    for (uint32_t block : {4u, 6u}) {
        ImagePageInfo window = Window(5, 1);
        uint8_t* data = nullptr;
        auto error = ErrorOf([&] { Scheme()->PageDataGetRead(block, 0, data, window); });
        ASSERT_TRUE(error) << block;
        EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    }
}

class ReadBackJobTest : public test::SchemeJobTest {
protected:
    ReadBackJobTest() { UseDevice("X8_512_16"); }
};

TEST_F(ReadBackJobTest, ReadStoresEachChipBlockWhereTheImageHasIt) {
    Begin(kReadBack);
    SetImage(DeviceImage(12));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    ExpectReadIsFlash(0, {{0, 12}});
    EXPECT_EQ(ReadBack(), Image());
}

}  // namespace
