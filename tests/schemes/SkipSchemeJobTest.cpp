// Skip-style schemes in jobs on the simulated programmer: the module's own
// set-up, power-up scan, erase, program and verify, with the scheme's twist
// checked on each socket's flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/host/ImageWindow.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"
#include "support/HostErrors.h"
#include "support/JobImage.h"
#include "support/ProgrammerFixture.h"

namespace {

using Blocks = std::vector<uint32_t>;

// This build's device: x16, 64 pages of 1024 + 32 words.
constexpr uint32_t PAGES = 64;
constexpr uint32_t PAGE_BYTES = 2112;
constexpr uint32_t MAIN_BYTES = 2048;
constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;
constexpr uint32_t IMAGE_BLOCKS = 8;
constexpr uint32_t WINDOW_BLOCKS = 3;

class SkipSchemeJobTest : public test::LinkedTest {
protected:
    SkipSchemeJobTest() { config.fpga_version = sim::fpga::FPGA_STANDARD; }
    AlgoCreator Creator() override { return &AlgoCreate; }
    StdNand& Alg() { return *dynamic_cast<StdNand*>(test::LinkedTest::Alg()); }
    void BadBlocks(int dut, Blocks blocks) { config.nand.duts[dut].faults.bad_blocks = std::move(blocks); }

    // A programmer with the sockets as configured now, scheme `id`, a
    // pseudo-random image of IMAGE_BLOCKS blocks whose mark words (spare word
    // 0 of pages 0 and 1) read 0xFFFF, Initialize and PowerUp.
    void StartJob(uint32_t id, const std::map<std::string, uint32_t>& settings = {}) {
        TearDown();
        SetUp();
        Host().SetSetting("Bad block handling type", id);
        for (const auto& [name, value] : settings) Host().SetSetting(name, value);
        m_image = test::RandomJobImage(IMAGE_BLOCKS, 11);
        Host().SetImage(m_image);
        auto error = test::HostErrorOf([&] {
            Alg().Initialize();
            ASSERT_EQ(Alg().PowerUp(), ALG_OK);
        });
        ASSERT_FALSE(error) << error->what();
    }

    // Program or verify the image, WINDOW_BLOCKS blocks per call, as the host walks it.
    int Windows(bool program) {
        Host().SetCurrentOp(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
        for (uint32_t first = 0; first < IMAGE_BLOCKS; first += WINDOW_BLOCKS) {
            const uint32_t count = std::min(WINDOW_BLOCKS, IMAGE_BLOCKS - first);
            std::vector<uint8_t> window = sim::ImageBytes(m_image, size_t{first} * BLOCK_BYTES, size_t{count} * BLOCK_BYTES);
            ImagePageInfo impi = sim::WindowInfo(window, size_t{first} * BLOCK_BYTES, first, count);
            const int result = program ? Alg().Program(impi) : Alg().Verify(impi);
            if (result != ALG_OK) return result;
        }
        return ALG_OK;
    }

    void EraseProgramVerify() {
        ASSERT_EQ(Alg().Erase(), ALG_OK);
        ASSERT_EQ(Windows(true), ALG_OK);
        ASSERT_EQ(Windows(false), ALG_OK);
    }

    // DUT `dut`'s block `phys` holds image block `logical`, except the pages
    // in `erased`, which were left unprogrammed.
    void ExpectBlock(int dut, uint32_t phys, uint32_t logical, const std::set<uint32_t>& erased = {}) {
        for (uint32_t page = 0; page < PAGES; ++page) {
            if (erased.count(page) != 0) {
                ASSERT_TRUE(Prog().Device(dut).PageErased(phys, page)) << "DUT " << dut << " block " << phys << " page " << page;
                continue;
            }
            const auto at = m_image.begin() + Offset(logical, page);
            ASSERT_EQ(Prog().Device(dut).PageBytes(phys, page), std::vector<uint8_t>(at, at + PAGE_BYTES))
                << "DUT " << dut << " block " << phys << " page " << page << " should hold image block " << logical;
        }
    }
    void ExpectErased(int dut, uint32_t phys) {
        for (uint32_t page = 0; page < PAGES; ++page)
            ASSERT_TRUE(Prog().Device(dut).PageErased(phys, page)) << "DUT " << dut << " block " << phys;
    }

private:
    static size_t Offset(uint32_t block, uint32_t page) { return size_t{block} * BLOCK_BYTES + size_t{page} * PAGE_BYTES; }

    std::vector<uint8_t> m_image;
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
