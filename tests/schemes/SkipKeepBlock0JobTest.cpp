// "Skip with Check image ECC" (254) in whole jobs: a socket with a bad block 0
// takes image block 0 there, and the job passes through power-down, although
// erasing and programming the block removes its factory mark; blocks that
// turn bad during the job are still reported there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

constexpr uint32_t kCheckImageEcc = 254;

class SkipKeepBlock0JobTest : public test::SchemeJobTest {};

TEST_F(SkipKeepBlock0JobTest, ASocketWithABadBlockZeroPassesTheWholeRoad) {
    BadBlocks(3, {0});  // operator socket 1
    BadBlocks(1, {4});  // operator socket 3
    Begin(kCheckImageEcc);
    SetImage(RandomImage(8));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Inconsistent Bad Block Info"));
    // Image block 0 on device block 0 (bad at power-up), the later blocks skipping it.
    BlockPlacement placement{{0, 0}};
    for (uint32_t L = 1; L < 8; ++L) placement[L] = L + 1;
    ExpectFlash(3, placement);
    for (uint32_t p : {0u, 1u, PAGES - 1}) EXPECT_EQ(Flash(3, 0, p), ImagePage(0, p)) << "page " << p;
    ExpectFlash(1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 8}});
    ExpectFlash(0, SkipPlacement(0, 8));
    EXPECT_EQ(ReadBack(), Image());
}

TEST_F(SkipKeepBlock0JobTest, BlocksThatTurnBadDuringTheJobAreStillReportedAtPowerDown) {
    BadBlocks(3, {0});
    Begin(kCheckImageEcc);
    SetImage(RandomImage(8));
    ASSERT_FALSE(InitializeError());
    ASSERT_EQ(PowerUp(), ALG_OK);
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(BlankCheck(), ALG_OK);
    ASSERT_EQ(Windows(true, {{0, 8}}), ALG_OK);
    ASSERT_EQ(Windows(false, {{0, 8}}), ALG_OK);
    ASSERT_EQ(ReadWindows({{0, 8}}), ALG_OK);
    // Marks that appear during the job: on block 0 of another socket and on block 9.
    Bytes marked(PAGE_BYTES, 0xFF);
    marked[MAIN_BYTES] = marked[MAIN_BYTES + 1] = 0x00;
    for (uint32_t p : {0u, 1u}) {
        WriteFlash(2, 0, p, marked);
        WriteFlash(3, 9, p, marked);
    }
    ASSERT_EQ(PowerDown(), ALG_OK);
    // Block 0 of DUT 3 lost its factory mark by design and is not reported.
    std::vector<std::string> lines;
    for (const std::string& line : Host().EventLog())
        if (line.find("Inconsistent") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Inconsistent Bad Block Info: Block 0 was 0x0, now it's 0x4\n",
                                               "Inconsistent Bad Block Info: Block 9 was 0x0, now it's 0x8\n"}));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 0x0Cu);
}

}  // namespace
