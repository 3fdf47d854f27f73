// The simulated programmer's fast paths (bus decode shortcut, block copies and
// polls served in one call, burst NAND cycles, block RAM read once per run)
// must not change anything the simulation shows. A job with bit flips, a
// failing program page and an absent socket runs twice, once as it runs
// everywhere and once with every fast path off, and every figure must match:
// simulated times, bus accesses and spin turns, anomalies, results, socket
// failures, the event and debug logs and each device's flash.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"

namespace {

struct Observed {
    std::string results;  // the job result as nandprog's JSON prints it
    uint64_t total_ns = 0;
    std::vector<std::string> debug_log;
    uint64_t accesses = 0;
    uint64_t spin_turns = 0;
    std::vector<std::string> bus_anomalies;
    std::vector<std::string> device_anomalies;
    std::vector<std::string> dumps;
    std::vector<uint64_t> device_work;  // erases, programs, page reads per device
    uint64_t sequencer_runs = 0;
};

Observed Observe(const sim::JobSpec& job, bool single_accesses) {
    Observed o;
    sim::JobRunOptions options;
    options.single_accesses = single_accesses;
    options.inspect = [&](sim::SimProgrammer& prog) {
        o.accesses = prog.Bus().Accesses();
        o.spin_turns = prog.Bus().SpinTurns();
        for (const sim::BusAnomaly& a : prog.Bus().Anomalies())
            o.bus_anomalies.push_back(std::string(1, a.kind) + std::to_string(a.addr) + "/" + std::to_string(a.value) +
                                      "/" + std::to_string(a.width) + " " + a.what);
        o.device_anomalies = prog.Nand().DeviceAnomalies();
        for (int dut = 0; dut < sim::fpga::DUT_COUNT; ++dut) {
            const sim::NandDevice& d = prog.Device(dut);
            std::ostringstream dump;
            sim::WriteDeviceDump(d, dump);
            o.dumps.push_back(dump.str());
            o.device_work.insert(o.device_work.end(), {d.Erases(), d.Programs(), d.PageReads()});
        }
        o.sequencer_runs = prog.Nand().Sequencer().Runs();
    };
    sim::JobResult r = sim::RunJob(job, options);
    EXPECT_TRUE(r.ran) << r.failure;
    o.results = sim::JobResultJson(r);
    o.total_ns = r.total_ns;
    o.debug_log = r.debug_log;
    return o;
}

struct Case {
    const char* name;
    uint16_t fpga_version;
    uint8_t fpga_revision;
    bool stream;
    bool blank_check = false;
};

class FastPathEquivalenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(FastPathEquivalenceTest, JobShowsTheSameWithEveryFastPathOff) {
    const Case& c = GetParam();
    sim::JobSpec job = sim::DefaultJob();
    job.fpga_version = c.fpga_version;
    job.fpga_revision = c.fpga_revision;
    job.stream = c.stream;
    job.image.blocks = 12;
    job.window_blocks = 5;
    // The blank check covers the whole device, which one access at a time
    // takes long; it runs where its loop differs from verify's (no sequencer).
    job.operations = {"PowerUp", "Erase", "Program", "Verify", "Read", "PowerDown"};
    if (c.blank_check) job.operations.insert(job.operations.begin() + 2, "BlankCheck");
    job.Socket(1) = {};
    job.Socket(1).bitflips = {{3, 2, 17, 4}, {7, 0, 1040, 0}};
    job.Socket(2) = {};
    job.Socket(2).fail_program = {{6, 5}};
    job.Socket(3) = {};
    job.Socket(3).bad_blocks = {2, 9};
    job.Socket(4) = {};
    job.Socket(4).absent = true;

    const Observed fast = Observe(job, false);
    const Observed single = Observe(job, true);
    EXPECT_EQ(fast.results, single.results);
    EXPECT_EQ(fast.total_ns, single.total_ns);
    EXPECT_EQ(fast.debug_log, single.debug_log);
    EXPECT_EQ(fast.accesses, single.accesses);
    EXPECT_EQ(fast.spin_turns, single.spin_turns);
    EXPECT_EQ(fast.bus_anomalies, single.bus_anomalies);
    EXPECT_EQ(fast.device_anomalies, single.device_anomalies);
    EXPECT_EQ(fast.device_work, single.device_work);
    EXPECT_EQ(fast.sequencer_runs, single.sequencer_runs);
    ASSERT_EQ(fast.dumps.size(), single.dumps.size());
    for (size_t i = 0; i < fast.dumps.size(); ++i) EXPECT_TRUE(fast.dumps[i] == single.dumps[i]) << "DUT " << i;
    // The job is one that shows something: a failing socket, a flipped bit read back, an absent device.
    EXPECT_NE(fast.results.find("\"fail\""), std::string::npos);
    if (c.fpga_version != 0x0008) {
        EXPECT_GT(fast.sequencer_runs, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FastPathEquivalenceTest,
                         ::testing::Values(Case{"Accelerated", 0xF111, 6, false},
                                           Case{"AcceleratedRevision3", 0xF111, 3, false},
                                           Case{"ErrorRecords", 0xF116, 6, false},
                                           Case{"QzStreamed", 0xF112, 6, true},
                                           Case{"QzBlockRam", 0xF112, 6, false},
                                           Case{"ProcessorDriven", 0x0008, 0, false, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
