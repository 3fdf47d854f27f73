// Skip-style schemes in jobs on the simulated programmer: the module's own
// set-up, power-up scan, erase, program and verify, with the scheme's twist
// checked on each socket's flash.
#include <gtest/gtest.h>

#include <set>

#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

constexpr uint32_t IMAGE_BLOCKS = 8;
constexpr uint32_t WINDOW_BLOCKS = 3;

class SkipSchemeJobTest : public test::SchemeJobTest {
protected:
    // A programmer with the sockets as configured now, scheme `id`, a
    // pseudo-random image of IMAGE_BLOCKS blocks whose mark words (spare word
    // 0 of pages 0 and 1) read 0xFFFF, Initialize and PowerUp.
    void StartJob(uint32_t id, const test::Settings& settings = {}) {
        Begin(id, settings);
        SetImage(RandomImage(IMAGE_BLOCKS, 11));
        auto error = test::HostErrorOf([&] {
            Alg().Initialize();
            ASSERT_EQ(Alg().PowerUp(), ALG_OK);
        });
        ASSERT_FALSE(error) << error->what();
    }

    // Erase, then program and verify the image, WINDOW_BLOCKS blocks per call, as the host walks it.
    void EraseProgramVerify() {
        ASSERT_EQ(SchemeJobTest::EraseProgramVerify({{0, IMAGE_BLOCKS}}, WINDOW_BLOCKS), ALG_OK) << LastErrorText();
    }

    // DUT `dut`'s block `phys` holds image block `logical`, except the pages
    // in `erased`, which were left unprogrammed.
    void ExpectBlock(int dut, uint32_t phys, uint32_t logical, const std::set<uint32_t>& erased = {}) {
        for (uint32_t page = 0; page < PAGES; ++page) {
            if (erased.count(page) != 0) {
                ASSERT_TRUE(Erased(dut, phys, page)) << "DUT " << dut << " block " << phys << " page " << page;
                continue;
            }
            ASSERT_EQ(Flash(dut, phys, page), ImagePage(logical, page))
                << "DUT " << dut << " block " << phys << " page " << page << " should hold image block " << logical;
        }
    }
    void ExpectErased(int dut, uint32_t phys) {
        for (uint32_t page = 0; page < PAGES; ++page)
            ASSERT_TRUE(Erased(dut, phys, page)) << "DUT " << dut << " block " << phys;
    }
};

TEST_F(SkipSchemeJobTest, MlcLeavesPagesOfLogicalBlockZeroUnprogrammed) {
    BadBlocks(1, {0});
    BadBlocks(2, {3});
    StartJob(98);  // "Skip Bad Blocks for MLC"
    EraseProgramVerify();
    // DUT 1's bad block 0 fails its socket by the base rule; the others hold the image.
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x02);
    for (int dut : {0, 2, 3}) {
        ExpectBlock(dut, 0, 0, {2, 3, 4, 5});
        ExpectBlock(dut, 1, 1);
    }
    // The bad block keeps its factory mark; the image skips it.
    EXPECT_EQ(Prog().Device(2).PageBytes(3, 0)[MAIN_BYTES], 0x00);
    ExpectBlock(2, 4, 3);
    ExpectBlock(2, 8, 7);
    ExpectBlock(0, 7, 7);
}

TEST_F(SkipSchemeJobTest, CheckImageEccKeepsImageBlockZeroOnABadBlockZero) {
    BadBlocks(3, {0});
    BadBlocks(1, {4});
    StartJob(254);  // "Skip with Check image ECC"
    EraseProgramVerify();
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Block 0 is bad"));
    // Block 0 is erased and programmed as logical block 0; the later blocks
    // still skip it, so block 1 stays unused on that socket.
    ExpectBlock(3, 0, 0);
    ExpectErased(3, 1);
    ExpectBlock(3, 2, 1);
    ExpectBlock(3, 8, 7);
    ExpectBlock(1, 3, 3);
    ExpectBlock(1, 5, 4);
    ExpectBlock(0, 4, 4);
}

TEST_F(SkipSchemeJobTest, MarkTemplateJudgesSpareWordsZeroAndFiveTogether) {
    // Factory marks in spare word 0 only: the template's AND of words 0 and 5
    // (and the offset's) does not call such a block bad.
    BadBlocks(1, {3});
    StartJob(60, {{"Bad Block Marker Offset", 0}});  // "Skip with Specail Bad Block Mark"
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Skt3 bad blocks= < 1>"));
    EraseProgramVerify();
    ExpectBlock(1, 3, 3);

    // Without the template (plain skip), the same mark makes block 3 bad.
    StartJob(1);
    EraseProgramVerify();
    ExpectBlock(1, 4, 3);
}

}  // namespace
