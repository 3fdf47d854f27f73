// The whole road of a job on this build's device for the reserved-area
// schemes: Initialize, PowerUp, Erase, BlankCheck, Program and Verify over the
// runs of logical blocks the host hands over, Read over the same runs, and
// PowerDown; the windows that Read filled are kept for the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/ImageWindow.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace test {

class ReserveRoadJobTest : public SchemeJobTest {
protected:
    // Runs the road; a failing step ends it with a test failure.
    void Road(const std::vector<BlockRun>& runs) {
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        ASSERT_EQ(Step([&] { return Alg().Erase(); }), ALG_OK);
        ASSERT_EQ(Step([&] { return Alg().BlankCheck(); }), ALG_OK);
        ASSERT_EQ(Windows(true, runs), ALG_OK) << LastErrorText() << (LastError() ? " line " + std::to_string(LastError()->line) + " " + LastError()->file : "");
        ASSERT_EQ(Windows(false, runs), ALG_OK) << LastErrorText();
        read_back.clear();
        for (const auto& [first, count] : runs) {
            Bytes window(size_t{count} * BLOCK_BYTES, 0x00);
            ImagePageInfo impi = sim::WindowInfo(window, Offset(first, 0), first, count);
            ASSERT_EQ(Step([&] { return Alg().Read(impi); }), ALG_OK);
            read_back.push_back(window);
        }
        ASSERT_EQ(Step([&] { return Alg().PowerDown(); }), ALG_OK);
    }

    // An operation's result; -1 when it raised an error.
    template <class F>
    int Step(F op) {
        int result = -1;
        return HostErrorOf([&] { result = op(); }) ? -1 : result;
    }

    // DUT `dut` holds logical block `logical` on physical block `phys` (first, second and last page).
    void ExpectImageBlock(int dut, uint32_t logical, uint32_t phys) {
        for (uint32_t p : {0u, 1u, PAGES - 1})
            EXPECT_EQ(Flash(dut, phys, p), ImagePage(logical, p)) << "DUT " << dut << " logical " << logical;
    }

    std::vector<std::string> EventLines(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const auto& l : Host().EventLog())
            if (l.rfind(prefix, 0) == 0) lines.push_back(l);
        return lines;
    }
    // The DUT masks of the socket failures so far, in order.
    std::vector<unsigned> FailedMasks() {
        std::vector<unsigned> masks;
        for (const auto& f : Host().SocketFailures()) masks.push_back(f.mask);
        return masks;
    }

    // What Read filled, one window per run.
    std::vector<Bytes> read_back;
};

}  // namespace test
