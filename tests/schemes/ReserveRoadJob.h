// The reserved-area schemes' jobs on the simulated programmer: the whole road
// of the shared job fixture as one assertion, and what their tests look at
// besides the flash (image blocks on their physical blocks, event-log lines,
// failed sockets).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeJob.h"

namespace test {

class ReserveRoadJobTest : public SchemeJobTest {
protected:
    // Initialize .. PowerDown over the runs; a failing step fails the test.
    void Road(const std::vector<BlockRun>& runs) { ASSERT_EQ(SchemeJobTest::Road(runs), ""); }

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
};

}  // namespace test
