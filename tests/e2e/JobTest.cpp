// Whole jobs on the simulated programmer through the job runner that nandprog
// uses, and the nandprog command line itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/SimClock.h"
#include "sim/host/Job.h"

namespace {

using sim::JobError;
using sim::JobSpec;
using Blocks = std::vector<uint32_t>;

const char* const kFaultJob = R"({
  "fpga": {"version": "0xF111", "revision": 6},
  "settings": {"Bad block handling type": 1},
  "operations": ["PowerUp", "IDCheck", "Erase", "PowerDown"],
  "sockets": {
    "1": {"bad_blocks": [5, 17]},
    "2": {"fail_erase": [30]},
    "3": {"id": [236, 170]},
    "4": {"absent": true}
  }
})";

TEST(JobTest, DefaultJobPassesOnEverySocketAndFindsTheFactoryBadBlocks) {
    sim::JobResult r = sim::RunJob(sim::DefaultJob());
    ASSERT_TRUE(r.ran) << r.failure;
    EXPECT_EQ(r.ExitStatus(), 0);
    std::vector<std::string> names;
    for (const auto& op : r.operations) {
        names.push_back(op.name);
        EXPECT_FALSE(op.error) << op.name << ": " << op.error->message;
        EXPECT_GT(op.sim_ns, 0u) << op.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PowerUp", "IDCheck", "Erase", "BlankCheck", "Program", "Verify",
                                               "PowerDown"}));
    for (const auto& op : r.operations) {
        if (op.limit_ns != 0) {
            EXPECT_GE(op.sim_ns, op.limit_ns) << op.name << " cannot beat the devices";
        }
    }
    EXPECT_EQ(r.operations[2].limit_ns, 1024 * sim::SimTiming().t_erase_ns);
    for (const auto& s : r.sockets) EXPECT_TRUE(s.pass);
    EXPECT_EQ(r.bad_blocks[0], (Blocks{5, 17}));
    EXPECT_EQ(r.bad_blocks[1], (Blocks{30}));
    EXPECT_EQ(r.bad_blocks[2], (Blocks{}));
    EXPECT_EQ(r.bad_blocks[3], (Blocks{2, 700}));
}

TEST(JobTest, FaultsFailTheirSocketsOnlyAndTheJobReportsIt) {
    sim::JobResult r = sim::RunJob(sim::ParseJob(kFaultJob));
    ASSERT_TRUE(r.ran) << r.failure;
    EXPECT_EQ(r.ExitStatus(), 1);
    EXPECT_TRUE(r.sockets[0].pass);
    ASSERT_FALSE(r.sockets[1].pass);
    ASSERT_EQ(r.sockets[1].failures.size(), 1u);
    EXPECT_EQ(r.sockets[1].failures[0].op, AlgorithmTypes::ERASE);
    EXPECT_EQ(r.sockets[1].failures[0].address, 30u << 12);
    ASSERT_FALSE(r.sockets[2].pass);
    EXPECT_EQ(r.sockets[2].failures[0].op, AlgorithmTypes::IDCHECK);
    EXPECT_EQ(r.sockets[2].failures[0].data, 0xB1);
    ASSERT_FALSE(r.sockets[3].pass);
    EXPECT_EQ(r.sockets[3].failures[0].op, AlgorithmTypes::IDCHECK);
    EXPECT_EQ(r.bad_blocks[0], (Blocks{5, 17}));
    for (const auto& op : r.operations) EXPECT_FALSE(op.error) << op.name;
}

TEST(JobTest, ErrorRaisedThroughTheHostMeansTheJobCouldNotRun) {
    JobSpec job = sim::DefaultJob();
    job.settings["Verify Level"] = 75;
    sim::JobResult r = sim::RunJob(job);
    EXPECT_EQ(r.ExitStatus(), 2);
    ASSERT_FALSE(r.operations.empty());
    const auto& op = r.operations.back();
    EXPECT_EQ(op.name, "Initialize");
    ASSERT_TRUE(op.error);
    EXPECT_EQ(op.error->code, 553u);
    EXPECT_EQ(op.error->message, "Unexpected setting for Verify Level");
}

struct BadJobCase {
    const char* text;
    const char* message;
};

void PrintTo(const BadJobCase& c, std::ostream* os) { *os << c.message; }

class BadJobFileTest : public ::testing::TestWithParam<BadJobCase> {};

TEST_P(BadJobFileTest, IsRefusedWithAClearMessage) {
    try {
        sim::ParseJob(GetParam().text);
        FAIL() << "accepted";
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadJobFileTest,
    ::testing::Values(BadJobCase{"{\"sockets\": ", "does not parse"}, BadJobCase{"[1, 2]", "must be an object"},
                      BadJobCase{R"({"fpgaa": {}})", "unknown key \"fpgaa\""},
                      BadJobCase{R"({"operations": ["Erase", "Frob"]})", "unknown operation \"Frob\""},
                      BadJobCase{R"({"sockets": {"5": {}}})", "unknown socket \"5\""},
                      BadJobCase{R"({"sockets": {"1": {"bad_block": [1]}}})", "unknown key \"bad_block\" in socket 1"},
                      BadJobCase{R"({"settings": {"Verify Level": "high"}})", "is not a number"},
                      BadJobCase{R"({"window_blocks": 0})", "window_blocks must be at least 1"},
                      BadJobCase{R"({"fpga": {"version": "0x1F111"}})", "too large"}));

TEST(JobTest, JobFileKeysReachTheJob) {
    JobSpec job = sim::ParseJob(R"({"fpga": {"version": "0xF112", "revision": 3}, "board": 2,
        "settings": {"Verify Level": 50}, "texts": {"Name": "x"}, "image": {"seed": 9, "blocks": 3},
        "window_blocks": 4, "stream": true,
        "sockets": {"2": {"fail_program": [{"block": 40, "page": 3}], "stuck_busy": true,
                          "bitflips": [{"block": 1, "page": 2, "word": 3, "bit": 4}]}}})");
    EXPECT_EQ(job.fpga_version, 0xF112);
    EXPECT_EQ(job.fpga_revision, 3);
    EXPECT_EQ(job.board, 2);
    EXPECT_EQ(job.settings["Verify Level"], 50u);
    EXPECT_EQ(job.settings["Bad block handling type"], 1u) << "the plain skip scheme unless named";
    EXPECT_EQ(job.texts["Name"], "x");
    EXPECT_EQ(job.image.seed, 9u);
    EXPECT_EQ(job.image.blocks, 3u);
    EXPECT_EQ(job.window_blocks, 4u);
    EXPECT_TRUE(job.stream);
    EXPECT_TRUE(job.Socket(2).stuck_busy);
    ASSERT_EQ(job.Socket(2).fail_program.size(), 1u);
    EXPECT_EQ(job.Socket(2).fail_program[0].page, 3u);
    ASSERT_EQ(job.Socket(2).bitflips.size(), 1u);
    EXPECT_EQ(job.Socket(2).bitflips[0].bit, 4u);
}

TEST(JobTest, DumpHoldsEveryPageInPageOrder) {
    sim::SimTiming timing;
    sim::NandSocketConfig config;
    config.device.geometry.blocks = 2;
    config.device.geometry.pages_per_block = 2;
    sim::NandDevice device(config, timing);
    std::vector<uint16_t> words(1056, 0xFFFF);
    words[0] = 0x1234;
    device.SetPageWords(1, 0, words);
    std::ostringstream out;
    sim::WriteDeviceDump(device, out);
    const std::string dump = out.str();
    ASSERT_EQ(dump.size(), 4u * 2112);
    EXPECT_EQ(static_cast<uint8_t>(dump[2 * 2112]), 0x12) << "block 1 page 0, high byte first";
    EXPECT_EQ(static_cast<uint8_t>(dump[2 * 2112 + 1]), 0x34);
    EXPECT_EQ(static_cast<uint8_t>(dump[0]), 0xFF);
}

// ---- the command line ----

struct Command {
    int status;
    std::string out;
};

Command RunNandprog(const std::string& args) {
    const std::string out_file = ::testing::TempDir() + "nandprog_out.txt";
    const std::string cmd = std::string(NANDPROG_PATH) + " " + args + " > " + out_file + " 2>&1";
    int raw = std::system(cmd.c_str());
    std::ifstream in(out_file);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST(NandprogTest, DefaultJobPrintsTheSocketTableAndExitsZero) {
    Command c = RunNandprog("run");
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_NE(c.out.find("socket  status  failures"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("  socket 1: 5, 17"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("Erase        ALG_OK"), std::string::npos) << c.out;
}

TEST(NandprogTest, JobWithFaultsExitsOneAndJsonShowsTheFailures) {
    const std::string job = WriteTemp("faults.json", kFaultJob);
    const std::string log = ::testing::TempDir() + "events.log";
    Command c = RunNandprog("run " + job + " --json --log " + log);
    ASSERT_EQ(c.status, 1) << c.out;
    nlohmann::json doc = nlohmann::json::parse(c.out);
    EXPECT_EQ(doc["sockets"]["1"]["status"], "pass");
    EXPECT_EQ(doc["sockets"]["2"]["status"], "fail");
    EXPECT_EQ(doc["sockets"]["2"]["failures"][0]["operation"], "ERASE");
    EXPECT_EQ(doc["sockets"]["2"]["failures"][0]["address"], 30 << 12);
    EXPECT_EQ(doc["bad_blocks"]["1"], nlohmann::json::array({5, 17}));
    EXPECT_EQ(doc["operations"][0]["name"], "PowerUp");
    EXPECT_EQ(doc["operations"][0]["result_name"], "ALG_OK");
    EXPECT_TRUE(doc["operations"][2]["limit_ns"].get<uint64_t>() > 0);
    std::ifstream events(log);
    std::stringstream text;
    text << events.rdbuf();
    EXPECT_NE(text.str().find("StdNand::IDCheckLoop(): failed on socket(s): 4, "), std::string::npos);
}

TEST(NandprogTest, BadJobFileExitsTwoWithItsMessage) {
    const std::string job = WriteTemp("bad.json", R"({"operations": ["PowerUp", "Frobnicate"]})");
    Command c = RunNandprog("run " + job);
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.out.find("unknown operation \"Frobnicate\""), std::string::npos) << c.out;
    c = RunNandprog("run /nonexistent/job.json");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.out.find("cannot read the job file"), std::string::npos) << c.out;
}

}  // namespace
