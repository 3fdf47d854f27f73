// The module's process and its signal link, driven as the host drives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/LM_Phapi.h"
#include "frame/LmAlgSignals.h"
#include "sim/host/SimProgrammer.h"
#include "support/TinyAlgorithm.h"

namespace {

using test::TinyAlg;

// The defaults of ProgrammerConfig stay in force except for the creator, so a test that needs
// more, such as the board error one, changes the returned copy before it builds the programmer.
sim::ProgrammerConfig WithCreator(AlgoCreator creator) {
    sim::ProgrammerConfig config;
    config.creator = creator;
    return config;
}

// The single algorithm the creator built, as the creator returned it.
CVAlgorithm* g_created = nullptr;
// The creator's result goes to the module and not to the test, so it is also kept in g_created,
// where the test can compare it with the pointer in the link answer.
CVAlgorithm* RememberingCreator() {
    g_created = test::CreateTinyAlgInPool();
    return g_created;
}

// Lines match only as a whole, so the two spaces after the colon in some messages count. The cast
// makes the signed result of std::count comparable with the unsigned literals in the checks.
size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(LinkTest, LinkIsAnsweredWithTheCVAlgorithmViewAndRegistersTheHost) {
    sim::SimProgrammer prog(WithCreator(&RememberingCreator));
    prog.Load();
    sim::LinkResult link = prog.Link();
    ASSERT_TRUE(link.answered) << link.Describe();
    EXPECT_EQ(link.algorithm, g_created);
    // The downcast goes through FlashAlg, and each static_cast may shift the address by the offset
    // of the base. The comparison that follows uses void* because typed pointers would first be
    // converted to a common base and then compare equal.
    auto* full = static_cast<TinyAlg*>(static_cast<FlashAlg*>(link.algorithm));
    // The view is the FlashAlg part, behind the AlgImagePaging part.
    EXPECT_NE(static_cast<void*>(link.algorithm), static_cast<void*>(full));
    EXPECT_EQ(full->FlashApi(), &prog.Host());
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &prog.Host());
    EXPECT_TRUE(LM_Phapi::m_initialized);
    // The complete log is compared, in order, so an extra or swapped debug line fails here too.
    EXPECT_EQ(prog.Kernel().DebugLines(),
              (std::vector<std::string>{"CVAlgorithm Constructed", "LmAlgInit():  Received ptr to ProgAPI",
                                        "LmAlgInit():  Sent ptr to CVAlgorithm."}));
    EXPECT_TRUE(prog.Destroy());
    prog.Unload();
    EXPECT_EQ(prog.Kernel().LiveBuffers(), 0u);
    EXPECT_TRUE(prog.Kernel().Anomalies().empty());
}

TEST(LinkTest, CreationFailureLeavesTheLinkUnansweredAndLogsItAsUnknown) {
    sim::SimProgrammer prog(WithCreator(&test::CreateNothing));
    prog.Load();
    sim::LinkResult link = prog.Link();
    // Neither an answer nor a module error means that the process dropped the request and lives
    // on. In the board error test module_error is true instead.
    EXPECT_FALSE(link.answered);
    EXPECT_FALSE(link.module_error);
    auto lines = prog.Kernel().DebugLines();
    // One failed creation logs two lines, and the second is the same text a stray signal gets.
    // That text alone therefore doesn't prove that a foreign signal arrived.
    EXPECT_EQ(lines, (std::vector<std::string>{"LmAlgInit():  Unable to create algorithm.",
                                               "LmAlgInit(): Received unknown signal"}));
    EXPECT_FALSE(LM_Phapi::m_initialized);
    // Destroy is still answered.
    EXPECT_TRUE(prog.Destroy());
    prog.Unload();
    EXPECT_EQ(prog.Kernel().LiveBuffers(), 0u);
}

TEST(LinkTest, DestroyIsAnsweredTwiceAndDestroysOnce) {
    // The counter is static and shared by every test in the process, so it must start from zero
    // here before the destructions are counted.
    TinyAlg::destructions = 0;
    sim::SimProgrammer prog(WithCreator(&test::CreateTinyAlgInPool));
    prog.Load();
    ASSERT_TRUE(prog.Link().answered);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    EXPECT_TRUE(prog.Destroy());
    EXPECT_EQ(TinyAlg::destructions, 1);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
    // The second request finds no algorithm left, yet the host still gets its answer. The
    // destruction count stays at 1 and the pool isn't released again.
    EXPECT_TRUE(prog.Destroy());
    EXPECT_EQ(TinyAlg::destructions, 1);
    auto lines = prog.Kernel().DebugLines();
    EXPECT_EQ(Count(lines, "CVAlg Destruct: manual delete from LM_Phapi buffer"), 1u);
    // Zero such lines shows that the repeated destroy is handled as a known signal and doesn't
    // fall through to the unknown case.
    EXPECT_EQ(Count(lines, "LmAlgInit(): Received unknown signal"), 0u);
    prog.Unload();
    EXPECT_EQ(prog.Kernel().LiveBuffers(), 0u);
}

TEST(LinkTest, SecondLinkRequestIsLoggedAndDropped) {
    sim::SimProgrammer prog(WithCreator(&test::CreateTinyAlgInPool));
    prog.Load();
    ASSERT_TRUE(prog.Link().answered);
    sim::LinkResult second = prog.Link();
    EXPECT_FALSE(second.answered);
    EXPECT_EQ(Count(prog.Kernel().DebugLines(), "LmAlgInit(): Received unknown signal"), 1u);
    EXPECT_EQ(Count(prog.Kernel().DebugLines(), "LmAlgInit():  Sent ptr to CVAlgorithm."), 1u);
    EXPECT_TRUE(prog.Destroy());
    prog.Unload();
    EXPECT_EQ(prog.Kernel().LiveBuffers(), 0u);
}

TEST(LinkTest, UnknownSignalBeforeTheLinkWaitsInTheMailbox) {
    // The link wait selects only the link signal; a stray signal is served by the loop later.
    sim::SimProgrammer prog(WithCreator(&test::CreateTinyAlgInPool));
    prog.Load();
    // This is sent before the link request, so it is already waiting when the module looks for its
    // link signal.
    prog.SendToModule(77, 4);
    ASSERT_TRUE(prog.Link().answered);
    EXPECT_TRUE(prog.Destroy());
    // The log is read only after Destroy has been answered, which gives the signal loop its turn
    // at the stray signal.
    EXPECT_EQ(Count(prog.Kernel().DebugLines(), "LmAlgInit(): Received unknown signal"), 1u);
    prog.Unload();
    EXPECT_EQ(prog.Kernel().LiveBuffers(), 0u);
}

TEST(LinkTest, BoardErrorDuringLinkEndsTheModuleProcessWithTheHostException) {
    sim::ProgrammerConfig config = WithCreator(&test::CreateTinyAlgInPool);
    config.board = 0;
    sim::SimProgrammer prog(config);
    prog.Load();
    sim::LinkResult link = prog.Link();
    EXPECT_FALSE(link.answered);
    ASSERT_TRUE(link.module_error);
    // This has to be an ASSERT, because the next lines index the first exception and would read
    // past an empty list.
    ASSERT_EQ(prog.Host().Exceptions().size(), 1u);
    EXPECT_EQ(prog.Host().Exceptions()[0].code, ERR_BOARD_UNKNOWN);
    EXPECT_EQ(prog.Host().Exceptions()[0].message, "unable to determine Controller Board type");
}

TEST(LinkTest, ReloadBringsTheModuleBackToLoadTime) {
    sim::SimProgrammer prog(WithCreator(&test::CreateTinyAlgInPool));
    prog.Load();
    ASSERT_TRUE(prog.Link().answered);
    prog.Unload();  // without destroy: the pool keeps its block
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    prog.Load();
    // The static members are checked after the new Load and before the new Link, so values left
    // from the first run would show here.
    EXPECT_FALSE(LM_Phapi::m_initialized);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    ASSERT_TRUE(prog.Link().answered);
    // The count is 1 and not 2 although the first block was never given back: loading starts the
    // pool's count afresh.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    EXPECT_TRUE(prog.Destroy());
    prog.Unload();
}

}  // namespace
