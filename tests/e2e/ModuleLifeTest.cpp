// Jobs that run one after another in one process: every job loads the module
// afresh, so what one job leaves behind (scheme globals, the buffer pool, the
// facade, cached set-up) must not show in the next.
#include <gtest/gtest.h>

#include "sim/host/Job.h"

namespace {

sim::JobSpec ShortProgramJob() {
    sim::JobSpec job = sim::DefaultJob();
    job.image.blocks = 8;
    job.window_blocks = 4;
    job.operations = {"PowerUp", "IDCheck", "Program", "Verify", "PowerDown"};
    return job;
}

// Another scheme, the streaming FPGA and faults on two sockets.
sim::JobSpec DifferentJob() {
    sim::JobSpec job = ShortProgramJob();
    job.fpga_version = 0xF112;
    job.fpga_revision = 3;
    job.stream = true;
    job.settings["Bad block handling type"] = 21;
    job.Socket(1).bad_blocks = {1, 3};
    job.Socket(2).fail_program = {{2, 5}};
    job.Socket(4).absent = true;
    return job;
}

TEST(ModuleLifeTest, AJobAfterAnotherGivesWhatItGivesOnAFreshLoad) {
    const sim::JobResult first = sim::RunJob(ShortProgramJob());
    ASSERT_TRUE(first.ran) << first.failure;
    ASSERT_EQ(first.ExitStatus(), 0);

    const sim::JobResult other = sim::RunJob(DifferentJob());
    ASSERT_TRUE(other.ran) << other.failure;
    EXPECT_EQ(other.ExitStatus(), 1);

    const sim::JobResult again = sim::RunJob(ShortProgramJob());
    EXPECT_EQ(sim::JobResultJson(again), sim::JobResultJson(first));
    EXPECT_EQ(again.debug_log, first.debug_log);
}

}  // namespace
