// The simulated programmer's fast paths (bus decode shortcut, block copies,
// polls and port reads served in one call, burst NAND cycles, block RAM read
// once per run) must not change anything the simulation shows. A job with bit
// flips, a failing program page and an absent socket runs twice, once as it
// runs everywhere and once with every fast path off, and every figure must
// match: simulated times, bus accesses and spin turns, anomalies, results,
// socket failures, the event and debug logs, each device's flash and what
// Read returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "support/TempFiles.h"

namespace {

struct Observed {
    std::string results;  // the job result as nandprog's JSON prints it
    uint64_t total_ns = 0;
    std::vector<std::string> debug_log;
    uint64_t accesses = 0;
    uint64_t spin_turns = 0;
    std::vector<std::string> bus_anomalies;
    std::vector<std::string> device_anomalies;
    std::vector<std::string> dumps;  // each device's pages that a dump shows other than erased
    std::vector<uint64_t> device_work;  // erases, programs, page reads per device
    uint64_t sequencer_runs = 0;
    std::string read_back;  // the image Read returned, as --read writes it
};

// What WriteDeviceDump writes of a device, less the pages that read all 0xFF
// (most of the device): each other page's row and bytes.
std::string DumpedPages(const sim::NandDevice& d) {
    const sim::NandGeometry& g = d.Geometry();
    std::string pages;
    for (uint32_t b = 0; b < g.blocks; ++b)
        for (uint32_t p = 0; p < g.pages_per_block; ++p) {
            if (d.PageErased(b, p)) continue;
            const std::vector<uint8_t> bytes = d.PageBytes(b, p);
            if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 0xFF; })) continue;
            pages += "row " + std::to_string(g.Row(b, p)) + ":";
            pages.append(bytes.begin(), bytes.end());
        }
    return pages;
}

Observed Observe(const sim::JobSpec& job, bool single_accesses) {
    Observed o;
    sim::JobRunOptions options;
    options.single_accesses = single_accesses;
    options.read_file = test::TempPath(single_accesses ? "equivalence-single.bin" : "equivalence-fast.bin");
    options.inspect = [&](sim::SimProgrammer& prog) {
        o.accesses = prog.Bus().Accesses();
        o.spin_turns = prog.Bus().SpinTurns();
        for (const sim::BusAnomaly& a : prog.Bus().Anomalies())
            o.bus_anomalies.push_back(std::string(1, a.kind) + std::to_string(a.addr) + "/" + std::to_string(a.value) +
                                      "/" + std::to_string(a.width) + " " + a.what);
        o.device_anomalies = prog.Nand().DeviceAnomalies();
        for (int dut = 0; dut < sim::fpga::DUT_COUNT; ++dut) {
            const sim::NandDevice& d = prog.Device(dut);
            o.dumps.push_back(DumpedPages(d));
            o.device_work.insert(o.device_work.end(), {d.Erases(), d.Programs(), d.PageReads()});
        }
        o.sequencer_runs = prog.Nand().Sequencer().Runs();
    };
    sim::JobResult r = sim::RunJob(job, options);
    EXPECT_TRUE(r.ran) << r.failure;
    o.results = sim::JobResultJson(r);
    o.total_ns = r.total_ns;
    o.debug_log = r.debug_log;
    std::ifstream in(options.read_file, std::ios::binary);
    o.read_back.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(options.read_file.c_str());
    return o;
}

void ExpectSame(const Observed& fast, const Observed& single) {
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
    EXPECT_FALSE(fast.read_back.empty());
    EXPECT_TRUE(fast.read_back == single.read_back);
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
    ExpectSame(fast, single);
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

// Read takes every word from the one socket the host reads (operator socket
// 4), through the single-socket port. It runs both ways on every FPGA kind, on
// an x16 and an x8 device, with the read socket holding a bad block and bit
// flips in blocks it reads back, or stuck busy from its first reset on (every
// word then read while the device is busy, as status), or never powered up.
enum class ReadSocket { BadBlockAndFlips, StuckBusy, Unpowered };

struct ReadCase {
    Case kind;
    const char* device;  // empty: this build's (x16)
    ReadSocket socket;
};

class ReadEquivalenceTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadEquivalenceTest, ReadShowsTheSameWithEveryFastPathOff) {
    const ReadCase& c = GetParam();
    sim::JobSpec job = sim::DefaultJob();
    job.device = c.device;
    job.fpga_version = c.kind.fpga_version;
    job.fpga_revision = c.kind.fpga_revision;
    job.stream = c.kind.stream;
    job.image.blocks = 4;
    job.window_blocks = 3;
    // The devices come erased: no Erase, which one access at a time takes long.
    job.operations = {"PowerUp", "Program", "Read"};
    for (int s = 1; s <= 4; ++s) job.Socket(s) = {};
    job.Socket(1).bad_blocks = {3};
    job.Socket(4).bad_blocks = {2};
    job.Socket(4).bitflips = {{1, 3, 17, 4}, {3, 0, 1, 0}, {4, 63, 1000, 7}};
    if (c.socket == ReadSocket::StuckBusy) job.Socket(4).stuck_busy = true;
    if (c.socket == ReadSocket::Unpowered) job.operations = {"Read"};

    const Observed fast = Observe(job, false);
    const Observed single = Observe(job, true);
    ExpectSame(fast, single);
    if (c.socket == ReadSocket::StuckBusy) {
        EXPECT_NE(fast.results.find("\"fail\""), std::string::npos);
    }
}

std::vector<ReadCase> ReadCases() {
    const Case kinds[] = {{"Accelerated", 0xF111, 6, false},  {"AcceleratedRevision3", 0xF111, 3, false},
                          {"ErrorRecords", 0xF116, 6, false}, {"QzStreamed", 0xF112, 6, true},
                          {"QzBlockRam", 0xF112, 6, false},   {"ProcessorDriven", 0x0008, 0, false}};
    std::vector<ReadCase> cases;
    for (const Case& kind : kinds)
        for (const char* device : {"", "X8_2048_64"})
            for (ReadSocket socket : {ReadSocket::BadBlockAndFlips, ReadSocket::StuckBusy})
                cases.push_back({kind, device, socket});
    cases.push_back({kinds[0], "", ReadSocket::Unpowered});
    cases.push_back({kinds[0], "X8_2048_64", ReadSocket::Unpowered});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadEquivalenceTest, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             const ReadCase& c = info.param;
                             const char* socket = c.socket == ReadSocket::BadBlockAndFlips ? "BadBlockAndFlips"
                                                  : c.socket == ReadSocket::StuckBusy      ? "StuckBusy"
                                                                                           : "Unpowered";
                             return std::string(c.kind.name) + (c.device[0] != 0 ? "X8" : "X16") + socket;
                         });

}  // namespace
