// The kernel stand-in: processes, signals, selections, virtual time, debug sink.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/ose.h"
#include "sim/kernel/SimKernel.h"

namespace {

// Tests the simulated kernel through the ose calls that algorithm code uses. The fixture installs
// its kernel behind those calls and attaches the test thread as the process "host", so a test can
// send, receive and be sent to like any other process. Signals are owned buffers: sending hands
// one over, receiving takes one, and the live-buffer count shows whether all were released. Time
// moves only on the virtual clock.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ose::InstallKernel(&kernel);
        host = kernel.AttachCurrentThread("host");
    }
    // Undoes SetUp in reverse, before the kernel member is destroyed, so the ose calls never keep
    // a pointer to a dead kernel.
    void TearDown() override {
        kernel.DetachCurrentThread();
        ose::InstallKernel(nullptr);
    }
    // A signal's buffer begins with its number, which is what makes this cast work.
    SIGSELECT SigNo(union SIGNAL* sig) { return *reinterpret_cast<SIGSELECT*>(sig); }

    sim::SimClock clock;
    sim::SimKernel kernel{clock};
    PROCESS host = 0;
};

// A process that answers every signal with its number + 100, to its sender.
void Echo() {
    // A selection starts with the count of numbers that follow; a count of 0 accepts any signal.
    static const SIGSELECT any[] = {0};
    for (;;) {
        union SIGNAL* sig = ose::receive(any);
        SIGSELECT no = *reinterpret_cast<SIGSELECT*>(sig);
        union SIGNAL* answer = ose::alloc(4, no + 100);
        // The sender is read from the received buffer, so this has to come before the buffer is
        // freed.
        ose::send(&answer, ose::sender(&sig));
        ose::free_buf(&sig);
    }
}

TEST_F(KernelTest, SignalsGoBothWaysWithTheirSender) {
    PROCESS echo = kernel.CreateProcess("echo", &Echo);
    union SIGNAL* sig = ose::alloc(16, 7);
    ose::send(&sig, echo);
    // Sending passes ownership to the receiver and nulls the caller's pointer, which prevents
    // reuse.
    EXPECT_EQ(sig, nullptr);
    const SIGSELECT sel[] = {1, 107};
    union SIGNAL* answer = ose::receive(sel);
    EXPECT_EQ(SigNo(answer), 107u);
    EXPECT_EQ(ose::sender(&answer), echo);
    ose::free_buf(&answer);
    EXPECT_EQ(answer, nullptr);
    // Echo loops without end, so the test has to end it.
    kernel.Kill(echo);
    EXPECT_FALSE(kernel.IsAlive(echo));
    EXPECT_EQ(kernel.LiveBuffers(), 0u);
    EXPECT_TRUE(kernel.Anomalies().empty());
}

TEST_F(KernelTest, SelectionTakesTheFirstMatchingSignalAndLeavesTheRest) {
    for (SIGSELECT no : {5u, 6u, 5u, 9u}) {
        union SIGNAL* s = ose::alloc(4, no);
        ose::send(&s, host);
    }
    // Mailbox order decides, not the order of the selection: 9 is named first, but 6 was sent
    // earlier and is returned.
    const SIGSELECT six_or_nine[] = {2, 9, 6};
    union SIGNAL* a = ose::receive(six_or_nine);
    EXPECT_EQ(SigNo(a), 6u);
    const SIGSELECT any[] = {0};
    union SIGNAL* b = ose::receive(any);
    EXPECT_EQ(SigNo(b), 5u);
    // Two buffers held in a and b plus two still queued.
    EXPECT_EQ(kernel.LiveBuffers(), 4u);  // the test sees what is still held
    for (union SIGNAL* s : {a, b}) ose::free_buf(&s);
    union SIGNAL* rest[] = {ose::receive(any), ose::receive(any)};
    EXPECT_EQ(SigNo(rest[0]), 5u);
    EXPECT_EQ(SigNo(rest[1]), 9u);
    for (union SIGNAL* s : rest) ose::free_buf(&s);
    EXPECT_EQ(kernel.LiveBuffers(), 0u);
}

TEST_F(KernelTest, WaitingForAnAnswerThatCannotComeReturnsNull) {
    std::atomic<int> seen{0};
    // The process entry is a lambda without captures, so it reaches the test's counter through
    // this static pointer.
    static std::atomic<int>* counter;
    counter = &seen;
    // Receives only signal 1; anything else stays in its mailbox for ever.
    PROCESS picky = kernel.CreateProcess("picky", [] {
        const SIGSELECT one[] = {1, 1};
        for (;;) {
            union SIGNAL* s = ose::receive(one);
            ++*counter;
            ose::free_buf(&s);
        }
    });
    union SIGNAL* s = ose::alloc(4, 2);
    ose::send(&s, picky);
    const SIGSELECT any[] = {0};
    // Returns null once no process can run any further, where a plain receive would have nothing
    // to wait for.
    EXPECT_EQ(kernel.ReceiveOrIdle(any), nullptr);
    EXPECT_EQ(seen.load(), 0);
    kernel.Kill(picky);  // the queued buffer goes with the process
    EXPECT_EQ(kernel.LiveBuffers(), 0u);
}

TEST_F(KernelTest, ExceptionEndsTheProcessAndIsKept) {
    PROCESS failing = kernel.CreateProcess("failing", [] { throw std::runtime_error("boom"); });
    const SIGSELECT any[] = {0};
    // Waiting here gives the failing process its turn to run and throw.
    EXPECT_EQ(kernel.ReceiveOrIdle(any), nullptr);
    EXPECT_FALSE(kernel.IsAlive(failing));
    ASSERT_TRUE(kernel.EndedWith(failing));
    EXPECT_THROW(std::rethrow_exception(kernel.EndedWith(failing)), std::runtime_error);
    union SIGNAL* s = ose::alloc(4, 1);
    ose::send(&s, failing);  // to a dead process: dropped and recorded
    EXPECT_EQ(kernel.LiveBuffers(), 0u);
    EXPECT_EQ(kernel.Anomalies().size(), 1u);
}

TEST_F(KernelTest, MisuseIsRecordedNotFatal) {
    // The address of an ordinary variable, not a buffer from alloc.
    union SIGNAL* bogus = reinterpret_cast<union SIGNAL*>(&host);
    ose::free_buf(&bogus);
    union SIGNAL* none = nullptr;
    ose::send(&none, host);
    EXPECT_EQ(kernel.Anomalies().size(), 2u);
}

TEST_F(KernelTest, DelayAndClockRunOnTheVirtualClock) {
    clock.AdvanceUs(1500);
    EXPECT_EQ(ose::clock(), 1500u);
    // Delays are in milliseconds and ose::clock counts microseconds: 1500 us + 20 ms = 21500 us.
    ose::delay(20);
    EXPECT_EQ(clock.NowNs(), 21'500'000u);
    EXPECT_EQ(ose::clock(), 21'500u);
}

TEST_F(KernelTest, DebugOutputCollectsInLines) {
    dbgprintf("one %d\n", 1);
    dbgprintf("two");
    dbgprintf(" halves\nthree");
    // Pieces join until a newline arrives, and an unfinished tail counts as a line of its own.
    EXPECT_EQ(kernel.DebugLines(), (std::vector<std::string>{"one 1", "two halves", "three"}));
    kernel.ClearDebug();
    EXPECT_TRUE(kernel.DebugText().empty());
}

}  // namespace
