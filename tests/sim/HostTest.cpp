// The host of a job: what it answers and what it records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/fpga/FpgaAddressMap.h"
#include "sim/host/SimHost.h"

namespace {

// Checks the simulated host's answers to an algorithm's calls, and the records a test can read
// afterwards: settings asked for, live heap, exceptions, socket failures, block changes, notices
// and anomalies. Every test gets its own clock and host, so no record carries over. The clock is
// declared before the host because members are built in that order and the host is built on the
// clock. Misuse such as freeing a foreign pointer shows up as an anomaly entry while the call
// itself returns.
class HostTest : public ::testing::Test {
protected:
    sim::SimClock clock;
    sim::SimHost host{clock};
};

// A getter returns nonzero when the name is found and 0 when it is not, in which case the caller's
// variable keeps its value. Names are case-sensitive: "verify level" misses and v stays 7.
TEST_F(HostTest, SettingsByDisplayNameKeepThePresetWhenMissing) {
    host.SetSetting("Verify Level", 50);
    host.SetText("Name", "abc");
    uint32_t v = 7;
    EXPECT_NE(host.SFValueGet("Verify Level", &v), 0);
    EXPECT_EQ(v, 50u);
    v = 7;
    EXPECT_EQ(host.SFValueGet("verify level", &v), 0);
    EXPECT_EQ(v, 7u);
    char* text = nullptr;
    ASSERT_NE(host.SFStringGet("Name", &text), 0);
    EXPECT_STREQ(text, "abc");
    host.Free(text);  // a caller may hand the text back
    char preset[] = "keep";
    text = preset;
    EXPECT_EQ(host.SFStringGet("Other", &text), 0);
    // Compares the pointers, not the characters: a miss must leave the caller's own pointer in
    // place.
    EXPECT_EQ(text, preset);
    // Misses are listed as well, in the order of the calls.
    EXPECT_EQ(host.SettingsAsked(), (std::vector<std::string>{"Verify Level", "verify level", "Name", "Other"}));
    EXPECT_TRUE(host.Anomalies().empty());
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

TEST_F(HostTest, HeapIsTrackedAndCanBeMadeToFail) {
    void* a = host.Malloc(100);
    // A zero-byte request still counts as a live allocation, though it adds nothing to the live
    // bytes.
    void* b = host.Malloc(0);
    EXPECT_EQ(host.LiveAllocations(), 2u);
    EXPECT_EQ(host.LiveBytes(), 100u);
    host.Free(a);
    int local;
    host.Free(&local);
    EXPECT_EQ(host.Anomalies().size(), 1u);
    // One more allocation succeeds, then the next returns null; b, taken earlier, is unaffected
    // and still has to be freed.
    host.FailMallocAfter(1);
    void* c = host.Malloc(8);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(host.Malloc(8), nullptr);
    host.Free(b);
    host.Free(c);
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

TEST_F(HostTest, ExceptionThrowRaisesAnOrdinaryCatchableException) {
    bool caught = false;
    try {
        host.ExceptionThrow(553, 12, "Scheme.cpp", "Missing parameter: x");
    } catch (...) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    try {
        // Without a message, what() is built from the code, file and line, and the record notes
        // that no message was given.
        host.ExceptionThrow(40, 99, "B.cpp", nullptr);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "error 40 at B.cpp line 99");
    }
    ASSERT_EQ(host.Exceptions().size(), 2u);
    EXPECT_EQ(host.Exceptions()[0].message, "Missing parameter: x");
    EXPECT_FALSE(host.Exceptions()[1].has_message);
}

// DUT numbers run opposite to sockets, DUT = 4 - socket, so sockets 1 to 3 are DUTs 3 to 1 and
// give the mask 0xE. SocketFailSet returns 1 while the job still has a socket and 0 once the last
// one has failed.
TEST_F(HostTest, FailedSocketsLeaveTheJobUntilNoneIsLeft) {
    host.SetJobSockets({{true, true, true, false}});  // socket 4 (DUT 0) not in the job
    EXPECT_EQ(host.JobDutMask(), 0xE);
    EXPECT_EQ(host.SocketStateGet(4), SOCKET_OFF);
    EXPECT_EQ(host.SocketFailSet(AlgorithmTypes::ERASE, 0x2, 5 << 12, 0), 1);  // DUT 1 = socket 3
    EXPECT_TRUE(host.SocketFailed(3));
    EXPECT_EQ(host.SocketStateGet(3), SOCKET_OFF);
    host.SocketStateSet(SOCKET_ACTIVE, 3);
    EXPECT_EQ(host.SocketStateGet(3), SOCKET_OFF);  // stays out of the job
    // Switching a socket off is not a failure, so unlike socket 3 it can be made active again.
    host.SocketStateSet(SOCKET_OFF, 1);
    host.SocketStateSet(SOCKET_ACTIVE, 1);
    EXPECT_EQ(host.SocketStateGet(1), SOCKET_ACTIVE);
    // 0xC is DUTs 2 and 3, sockets 2 and 1, the last two in the job.
    EXPECT_EQ(host.SocketFailSet(AlgorithmTypes::PROGRAM, 0xC, 7, 1), 0);
    ASSERT_EQ(host.SocketFailures().size(), 2u);
    EXPECT_EQ(host.SocketFailures()[1].op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(host.SocketFailures()[1].mask, 0xC);
    EXPECT_EQ(host.SocketFailures()[1].address, 7u);
    EXPECT_EQ(host.SocketFailures()[1].data, 1);
    // A preset answer overrides the computed one: no socket is left here, yet the result is 1.
    host.SetSocketFailAnswer(1);
    EXPECT_EQ(host.SocketFailSet(AlgorithmTypes::READ, 0x1, 0, 1), 1);
}

// A block nobody has set is enabled, and the erase and program lists are separate. A set is
// visible to the next get even before the commit, which only clears the pending count and adds to
// the number of commits.
TEST_F(HostTest, BlockListsShowSetsAtOnceAndCountCommits) {
    EXPECT_EQ(host.BlockEnableGet(BLOCK_ERASE, 9), 1);
    host.BlockEnableSet(BLOCK_ERASE, 9, 0);
    EXPECT_EQ(host.BlockEnableGet(BLOCK_ERASE, 9), 0);
    EXPECT_EQ(host.BlockEnableGet(BLOCK_PROGRAM, 9), 1);
    EXPECT_EQ(host.UncommittedBlockChanges(), 1u);
    host.BlockEnableCommit();
    EXPECT_EQ(host.BlockEnableCommits(), 1);
    EXPECT_EQ(host.UncommittedBlockChanges(), 0u);
}

TEST_F(HostTest, ImageAndItsSize) {
    host.SetImage({1, 2, 3, 4, 5});
    EXPECT_STREQ(host.InfoStringGet(INFO_IMAGE_SIZE), "5");
    uint8_t buf[4] = {};
    uint8_t* p = buf;
    // Only 5 - 3 = 2 bytes remain, so the count returned is smaller than the 4 asked for.
    EXPECT_EQ(host.ImageBufGet(3, &p, 4), 2u);  // clipped at the end
    EXPECT_EQ(p, buf);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(host.ImageBufGet(5, &p, 1), 0u);
    uint8_t* none = nullptr;
    EXPECT_EQ(host.ImageBufGet(1, &none, 2), 2u);  // without a buffer: points into the image
    EXPECT_EQ(none[0], 2);
}

// With an area of 9 over a 5-byte image, offsets 5 to 8 read as 0xFF while the reported image size
// stays 5. Buffer reads, pointer reads and the stream must all agree on this.
TEST_F(HostTest, AnImageAreaPresentsErasedBytesPastTheImageAndKeepsItsSize) {
    host.SetImage({1, 2, 3, 4, 5});
    host.SetImageArea(9);
    EXPECT_STREQ(host.InfoStringGet(INFO_IMAGE_SIZE), "5");
    uint8_t buf[6] = {};
    uint8_t* p = buf;
    EXPECT_EQ(host.ImageBufGet(3, &p, 6), 6u);  // clipped at the area's end
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 6), (std::vector<uint8_t>{4, 5, 0xFF, 0xFF, 0xFF, 0xFF}));
    uint8_t* none = nullptr;
    EXPECT_EQ(host.ImageBufGet(6, &none, 8), 3u);  // the host's own erased bytes
    EXPECT_EQ(std::vector<uint8_t>(none, none + 3), (std::vector<uint8_t>(3, 0xFF)));
    EXPECT_EQ(host.ImageBufGet(9, &p, 1), 0u);
    // From position 4 the stream has 9 - 4 = 5 bytes left: the last image byte and four erased
    // ones.
    uint64_t state = 0, position = 4, extra = 0;
    host.QZStreamCtrl(QZ_STREAM_SEEK, &state, &position, &extra);
    uint8_t streamed[8] = {};
    EXPECT_EQ(host.ReadStream(streamed, 8), 5u);
    EXPECT_EQ(std::vector<uint8_t>(streamed, streamed + 5), (std::vector<uint8_t>{5, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Disables three blocks from block 2 on, that is 2 to 4, on the program list only. A preset is
    // not a change by the algorithm, so it leaves nothing uncommitted.
    host.PresetBlockList(BLOCK_PROGRAM, 2, 3, false);
    EXPECT_EQ(host.BlockEnableGet(BLOCK_PROGRAM, 1), 1);
    EXPECT_EQ(host.BlockEnableGet(BLOCK_PROGRAM, 4), 0);
    EXPECT_EQ(host.BlockEnableGet(BLOCK_PROGRAM, 5), 1);
    EXPECT_EQ(host.BlockEnableGet(BLOCK_ERASE, 3), 1);
    EXPECT_EQ(host.UncommittedBlockChanges(), 0u);
}

TEST_F(HostTest, AddressesComeFromTheAddressMap) {
    EXPECT_EQ(host.BaseAddrGet(), sim::fpga::FPGA_BASE);
    EXPECT_EQ(host.GangSktBaseAddrGet(), sim::fpga::GANG_PORT_ADDR);
    EXPECT_EQ(host.CompareAddrGet(), sim::fpga::COMPARE_ADDR);
    EXPECT_EQ(host.AuxPortAddrGet(), sim::fpga::AUX_PORT_ADDR);
    EXPECT_EQ(host.SingleSktBaseAddrGet(), sim::fpga::SINGLE_PORT_ADDR);
    EXPECT_EQ(host.RegAddrGet(HWREG_DUT_CTRL), sim::fpga::Addr(sim::fpga::DUT_CTRL));
    // An id outside the known registers gives 0 and the single anomaly; the lookups above add
    // none.
    EXPECT_EQ(host.RegAddrGet(static_cast<HW_RES_ID_E>(99)), 0u);
    EXPECT_EQ(host.Anomalies().size(), 1u);
}

TEST_F(HostTest, DelaysStopRequestsAndNotices) {
    host.DelayUS(5);
    host.DelayMS(2);
    EXPECT_EQ(clock.NowNs(), 2'005'000u);
    // The stop request shows from the third call on and stays set.
    host.RequestStopAtCall(3);
    EXPECT_EQ(host.SysEvtChk(), 0);
    EXPECT_EQ(host.SysEvtChk(), 0);
    EXPECT_EQ(host.SysEvtChk(), 1);
    EXPECT_EQ(host.SysEvtChk(), 1);
    host.PinSet(8, PIN_LOW, 0, 0);
    EXPECT_EQ(host.PinLevel(8), PIN_LOW);
    EXPECT_EQ(host.PinLevel(9), -1);
    host.PowerStateSet(1);
    host.NandPinsSet(16, 186, 187, 188, 189);
    host.SktAccessModeSet(SKT_ACCESS_SINGLE);
    // Notices keep call order. The socket access mode is not among them; it has its own value and
    // counter.
    EXPECT_EQ(host.Notices(), (std::vector<std::string>{"PinSet(8,0,0,0)", "PowerStateSet(1)", "NandPinsSet(16,186,187,188,189)"}));
    EXPECT_EQ(host.SktAccessMode(), SKT_ACCESS_SINGLE);
    EXPECT_EQ(host.SktAccessModeSets(), 1u);
    EXPECT_EQ(host.CurrentOpGet()[0], HOST_OP_PROGRAM);
    EXPECT_EQ(host.JobTypeGet(), 1);
    void* space = nullptr;
    EXPECT_GT(host.WorkSpaceGet(&space), 0u);
    EXPECT_NE(space, nullptr);
}

}  // namespace
