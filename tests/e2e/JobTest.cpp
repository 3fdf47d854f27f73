// Whole jobs on the simulated programmer through the job runner that nandprog
// uses, and the nandprog command line itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/SimClock.h"
#include "sim/host/DeviceModels.h"
#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "stdnand/devices/DeviceFiles.h"
#include "support/SchemeFixture.h"
#include "NandprogRun.h"
#include "support/TempFiles.h"

namespace {

using sim::JobError;
using sim::JobSpec;
using Blocks = std::vector<uint32_t>;

// Sockets are keyed "1" to "4" here, while the result vectors are indexed from 0, so socket 2 is
// sockets[1]. Socket 1 stays a good one with two bad blocks, and the other three each fail in
// their own way. Both the job runner test and the command-line test read this job, so a change
// here moves the expectations of both.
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

// Exit status 0 needs the job to run and the sockets to pass; the other tests here pin 1 for a job
// that ran with failing sockets and 2 for a job that could not run.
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
        // limit_ns is a lower bound on simulated time, and 0 means the operation has none. An
        // operation that finishes sooner would mean the simulation skipped device time.
        if (op.limit_ns != 0) {
            EXPECT_GE(op.sim_ns, op.limit_ns) << op.name << " cannot beat the devices";
        }
    }
    // Index 2 is Erase in the order checked above. The bound is one device's 1024 blocks, not four
    // times that, so sockets working side by side add nothing to it. Socket 3 has no bad blocks,
    // so at least that device has all 1024 to erase.
    EXPECT_EQ(r.operations[2].limit_ns, 1024 * sim::SimTiming().t_erase_ns);
    for (const auto& s : r.sockets) EXPECT_TRUE(s.pass);
    // Index 0 is socket 1. Socket 3 is left without bad blocks so that an empty list is covered
    // too.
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
    // A fatal assertion, because the lines below index failures, which is empty for a socket that
    // passed.
    ASSERT_FALSE(r.sockets[1].pass);
    ASSERT_EQ(r.sockets[1].failures.size(), 1u);
    EXPECT_EQ(r.sockets[1].failures[0].op, AlgorithmTypes::ERASE);
    // The failing address carries the block number from bit 12 up: block 30 gives 30 * 4096 =
    // 122880. The JSON test further down expects the same number.
    EXPECT_EQ(r.sockets[1].failures[0].address, 30u << 12);
    ASSERT_FALSE(r.sockets[2].pass);
    EXPECT_EQ(r.sockets[2].failures[0].op, AlgorithmTypes::IDCHECK);
    // The job gives this socket the ID bytes 236 and 170, which are 0xEC and 0xAA. The failure's
    // data is 0xB1, so it is not the second byte the job put in the device.
    EXPECT_EQ(r.sockets[2].failures[0].data, 0xB1);
    ASSERT_FALSE(r.sockets[3].pass);
    // An empty socket is caught by the ID check, just like a wrong ID, and gets a failure of its
    // own instead of stopping the job.
    EXPECT_EQ(r.sockets[3].failures[0].op, AlgorithmTypes::IDCHECK);
    EXPECT_EQ(r.bad_blocks[0], (Blocks{5, 17}));
    // A failing device is recorded in its socket's failures; op.error stays empty. It is set when
    // the operation itself breaks off, as the next test shows.
    for (const auto& op : r.operations) EXPECT_FALSE(op.error) << op.name;
}

TEST(JobTest, ErrorRaisedThroughTheHostMeansTheJobCouldNotRun) {
    JobSpec job = sim::DefaultJob();
    // Set directly on the JobSpec, so the value does not pass through ParseJob and has to be
    // refused while the job is being set up.
    job.settings["Verify Level"] = 75;
    sim::JobResult r = sim::RunJob(job);
    EXPECT_EQ(r.ExitStatus(), 2);
    ASSERT_FALSE(r.operations.empty());
    const auto& op = r.operations.back();
    // Initialize is not among the names a successful default job lists, yet it is the last entry
    // when setup fails. Code that walks operations must therefore expect a name the job did not
    // ask for.
    EXPECT_EQ(op.name, "Initialize");
    ASSERT_TRUE(op.error);
    EXPECT_EQ(op.error->code, 553u);
    EXPECT_EQ(op.error->message, "Unexpected setting for Verify Level");
}

// Pairs a job text with a part of the message it must cause. A substring is enough, so the wording
// around it can change without touching the cases.
struct BadJobCase {
    const char* text;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadJobCase. Without it a failing case would be printed as the raw bytes of two pointers.
void PrintTo(const BadJobCase& c, std::ostream* os) { *os << c.message; }

class BadJobFileTest : public ::testing::TestWithParam<BadJobCase> {};

TEST_P(BadJobFileTest, IsRefusedWithAClearMessage) {
    try {
        sim::ParseJob(GetParam().text);
        // Reached when ParseJob returns normally. An exception of another type is not caught here,
        // and GoogleTest reports it as a failure, so JobError is the one accepted outcome.
        FAIL() << "accepted";
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Misspelled keys such as "fpgaa" and "bad_block" must be refused, not ignored; otherwise a typo
// would quietly drop a fault from the job. The version 0x1F111 needs 17 bits, one more than the
// 0xF111 that kFaultJob uses.
INSTANTIATE_TEST_SUITE_P(
    Files, BadJobFileTest,
    ::testing::Values(BadJobCase{"{\"sockets\": ", "does not parse"}, BadJobCase{"[1, 2]", "must be an object"},
                      BadJobCase{R"({"fpgaa": {}})", "unknown key \"fpgaa\""},
                      BadJobCase{R"({"operations": ["Erase", "Frob"]})", "unknown operation \"Frob\""},
                      BadJobCase{R"({"sockets": {"5": {}}})", "unknown socket \"5\""},
                      BadJobCase{R"({"sockets": {"1": {"bad_block": [1]}}})", "unknown key \"bad_block\" in socket 1"},
                      BadJobCase{R"({"settings": {"Verify Level": "high"}})", "is not a number"},
                      BadJobCase{R"({"window_blocks": 0})", "window_blocks must be at least 1"},
                      BadJobCase{R"({"fpga": {"version": "0x1F111"}})", "too large"},
                      BadJobCase{R"({"device": "X9_NONE"})", "unknown device \"X9_NONE\""},
                      BadJobCase{R"({"device": 8})", "device must be the name of a device file"},
                      BadJobCase{R"({"image": {"file": ""}})", "image.file must name a file"}));

TEST(JobTest, JobFileKeysReachTheJob) {
    JobSpec job = sim::ParseJob(R"({"fpga": {"version": "0xF112", "revision": 3}, "board": 2,
        "settings": {"Verify Level": 50}, "texts": {"Name": "x"}, "image": {"seed": 9, "blocks": 3},
        "window_blocks": 4, "stream": true,
        "sockets": {"2": {"fail_program": [{"block": 40, "page": 3}], "stuck_busy": true,
                          "bitflips": [{"block": 1, "page": 2, "word": 3, "bit": 4}]}}})");
    // The version is written as a hex string in the file and the revision as a plain number; both
    // arrive as numbers.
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
    // Socket() takes the number used in the job file, counted from 1, unlike the vectors in
    // JobResult.
    EXPECT_TRUE(job.Socket(2).stuck_busy);
    ASSERT_EQ(job.Socket(2).fail_program.size(), 1u);
    EXPECT_EQ(job.Socket(2).fail_program[0].page, 3u);
    ASSERT_EQ(job.Socket(2).bitflips.size(), 1u);
    EXPECT_EQ(job.Socket(2).bitflips[0].bit, 4u);
}

TEST(JobTest, DumpHoldsEveryPageInPageOrder) {
    sim::SimTiming timing;
    sim::NandSocketConfig config;
    // Two blocks of two pages keep the dump to four pages, small enough to hold in a string.
    config.device.geometry.blocks = 2;
    config.device.geometry.pages_per_block = 2;
    sim::NandDevice device(config, timing);
    // A page of 1056 words of 16 bits makes 2112 bytes in the dump. Block 1 page 0 is the third
    // page, so its first byte is at 2 * 2112 = 4224.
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

// ---- device files ----

// Counts what is written and keeps the bytes of one range.
class DumpProbe : public std::streambuf {
public:
    // The range is half open: from is kept, from + count is not.
    DumpProbe(uint64_t from, uint64_t count) : m_from(from), m_to(from + count) {}
    uint64_t Size() const { return m_size; }
    const std::vector<uint8_t>& Kept() const { return m_kept; }

protected:
    // m_size is the position of the next byte in the whole dump, so it must advance for bytes
    // outside the range as well. Keeping just the range spares the test from holding a whole
    // device in memory. Returning n tells the stream that everything was taken; a smaller number
    // would set its error state.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize k = 0; k < n; ++k, ++m_size)
            if (m_size >= m_from && m_size < m_to) m_kept.push_back(static_cast<uint8_t>(s[k]));
        return n;
    }
    // No put area is ever set, so characters written one at a time arrive here. They go through
    // xsputn to share its counting, and returning c reports success to the stream.
    int_type overflow(int_type c) override {
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }

private:
    uint64_t m_from, m_to, m_size = 0;
    std::vector<uint8_t> m_kept;
};

class DeviceFileTest : public ::testing::TestWithParam<const DeviceFileEntry*> {};

// The stand-in's device follows the records the module is built with.
TEST_P(DeviceFileTest, SimulatedDeviceMatchesTheRecords) {
    const DeviceFileEntry& file = *GetParam();
    const sim::NandDescription d = sim::DeviceDescription(file);
    EXPECT_EQ(d.geometry.blocks, file.params->dev_blocks);
    EXPECT_EQ(d.geometry.pages_per_block, file.params->pages_per_blk);
    // dev_size counts bus words, not bytes, so words per page times rows must give it for both bus
    // widths.
    EXPECT_EQ(d.geometry.PageWords() * d.geometry.Rows(), file.parms->dev_size);
    EXPECT_EQ(d.geometry.bus_width, file.parms->data_width);
    // The order matters: manufacturer ID first, then device ID.
    EXPECT_EQ(d.id, (std::vector<uint16_t>{file.parms->mfr_id, file.parms->dev_id}));
    // An empty string is how Problem() says the geometry is consistent.
    EXPECT_EQ(d.geometry.Problem(), "");
    // Enough row cycles for every row, and not one more.
    EXPECT_LE(d.geometry.Rows() - 1, (1ull << (8 * d.geometry.row_cycles)) - 1);
    // Each row cycle carries 8 address bits. With 1024 blocks of 64 pages the last row is 65535,
    // which fits two cycles exactly and is beyond the 255 of one. With 4096 such blocks it is
    // 262143, which needs three.
    EXPECT_GT(d.geometry.Rows() - 1, (1ull << (8 * (d.geometry.row_cycles - 1))) - 1);
    EXPECT_EQ(file.parms->num_sectors, file.params->dev_blocks);
    EXPECT_EQ(d.two_cycle_read, file.PageBytes() > 528) << "large pages with 0x30, small pages with the old set";
    // The scheme fixture's geometry of the device.
    const bbtest::Geometry g = bbtest::Geometry::Of(file.name);
    EXPECT_EQ(g.bus_width, d.geometry.bus_width);
    EXPECT_EQ(g.PageBytes(), file.PageBytes());
    EXPECT_EQ(g.pages * g.blocks, d.geometry.Rows());
    EXPECT_EQ(g.bad_max, file.MaxBadBlocks());
}

TEST_P(DeviceFileTest, DumpHoldsEveryPageInPageOrder) {
    const DeviceFileEntry& file = *GetParam();
    sim::NandSocketConfig config;
    config.device = sim::DeviceDescription(file);
    sim::NandDevice device(config, sim::SimTiming());
    // The very last page is marked, so its offset comes out right only if all pages before it were
    // written at full size.
    const uint32_t last = file.Blocks() - 1, page = file.Pages() - 1;
    std::vector<uint16_t> words(file.MainWords() + file.SpareWords(), 0xFFFF);
    // One entry is one bus word. On an 8-bit bus that is a single byte, so the second byte the
    // probe keeps belongs to the next, still erased word: 0x12, 0xFF instead of 0x12, 0x34.
    words[0] = file.BusWidth() == 8 ? 0x12 : 0x1234;
    device.SetPageWords(last, page, words);
    // Widened to 64 bits before multiplying. For 1024 blocks of 32 pages of 528 bytes this is
    // (1023 * 32 + 31) * 528 = 17300976, one page short of the full size of 17301504.
    const uint64_t at = (uint64_t{last} * file.Pages() + page) * file.PageBytes();
    DumpProbe probe(at, 2);
    std::ostream out(&probe);
    sim::WriteDeviceDump(device, out);
    EXPECT_EQ(probe.Size(), uint64_t{file.Blocks()} * file.Pages() * file.PageBytes());
    EXPECT_EQ(probe.Kept(), file.BusWidth() == 8 ? (std::vector<uint8_t>{0x12, 0xFF}) : (std::vector<uint8_t>{0x12, 0x34}));
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceFileTest, ::testing::ValuesIn([] {
                             std::vector<const DeviceFileEntry*> files;
                             // The parameters are pointers into DeviceFiles(), so its entries must
                             // live until the tests have run.
                             for (const DeviceFileEntry& f : DeviceFiles()) files.push_back(&f);
                             return files;
                         }()),
                         [](const ::testing::TestParamInfo<const DeviceFileEntry*>& info) {
                             // The name becomes part of the test name, where GoogleTest wants
                             // unique names of letters, digits and underscores. A device file's
                             // name has to keep to that.
                             return std::string(info.param->name);
                         });

TEST(JobTest, FactoryMarksAnywhereOnTheMarkPages) {
    // Pages here have 512 main and 16 spare words, so word 3 is in the main area, 519 is spare
    // byte 7 and 517 is spare byte 5. Socket 2 leaves out the value to cover the default.
    JobSpec job = sim::ParseJob(R"({"device": "X8_512_16", "image": {"seed": 3, "blocks": 4},
        "operations": ["PowerUp", "PowerDown"],
        "sockets": {"1": {"bad_blocks": [6], "bad_marks": [{"word": 3, "value": 0}, {"word": 519, "value": "0x10"}]},
                    "2": {"bad_blocks": [8], "bad_marks": [{"word": 517}]}}})");
    ASSERT_EQ(job.Socket(1).bad_marks.size(), 2u);
    EXPECT_EQ(job.Socket(1).bad_marks[1].word, 519u);
    // A mark's value may be a number or a hex string; this one was given as "0x10".
    EXPECT_EQ(job.Socket(1).bad_marks[1].value, 0x10);
    sim::JobRunOptions options;
    options.inspect = [](sim::SimProgrammer& prog) {
        // Device 3 is the one that holds socket 1's bad block 6, so device indexes do not follow
        // socket numbers. The page read is page 1 of that block.
        const std::vector<uint16_t> page = prog.Device(3).PageWords(6, 1);
        EXPECT_EQ(page[3], 0x00) << "a main-area mark";
        EXPECT_EQ(page[519], 0x10);
        EXPECT_EQ(page[517], 0xFF) << "no default mark beside the listed ones";
    };
    const sim::JobResult r = sim::RunJob(job, options);
    ASSERT_EQ(r.ExitStatus(), 0) << r.failure;
    EXPECT_EQ(r.bad_blocks[0], (Blocks{})) << "socket 1 carries no mark where the module looks (spare byte 5)";
    EXPECT_EQ(r.bad_blocks[1], (Blocks{8}));
    // Unknown keys are refused inside nested entries too, and the message names the path to them.
    try {
        sim::ParseJob(R"({"sockets": {"1": {"bad_marks": [{"word": 1, "mark": 0}]}}})");
        ADD_FAILURE() << "accepted";
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown key \"mark\" in socket 1.bad_marks"), std::string::npos) << e.what();
    }
}

TEST(JobTest, JobNamesItsDeviceAndTheResultShowsIt) {
    EXPECT_EQ(sim::ParseJob("{}").device, "");
    // An unnamed device stays an empty string in the JobSpec; JobDeviceFile turns it into the
    // default device.
    EXPECT_STREQ(sim::JobDeviceFile(sim::ParseJob("{}")).name, "SAM_K521Hxxx_BGA");
    JobSpec job = sim::ParseJob(R"({"device": "X8_512_16", "image": {"seed": 3, "blocks": 4},
        "operations": ["PowerUp", "IDCheck", "PowerDown"], "sockets": {"2": {"bad_blocks": [7]}}})");
    EXPECT_EQ(job.device, "X8_512_16");
    const sim::JobResult r = sim::RunJob(job);
    EXPECT_EQ(r.device, "X8_512_16");
    EXPECT_EQ(r.ExitStatus(), 0);
    EXPECT_EQ(r.bad_blocks[1], (Blocks{7})) << "marks where the device's module looks for them";
    EXPECT_EQ(nlohmann::json::parse(sim::JobResultJson(r))["device"], "X8_512_16");
}

// ---- the command line ----

using test::Command;
using test::RunNandprog;

TEST(NandprogTest, DefaultJobPrintsTheSocketTableAndExitsZero) {
    // With no file argument, run takes the default job, hence the same bad blocks 5 and 17 for
    // socket 1 as in the job runner test.
    Command c = RunNandprog("run");
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_NE(c.out.find("socket  status  failures"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("  socket 1: 5, 17"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("Erase        ALG_OK"), std::string::npos) << c.out;
}

TEST(NandprogTest, JobWithFaultsExitsOneAndJsonShowsTheFailures) {
    const test::TempFolder tmp;
    const std::string job = test::WriteText(tmp.Path("faults.json"), kFaultJob);
    const std::string log = tmp.Path("events.log");
    Command c = RunNandprog("run " + job + " --json --log " + log);
    ASSERT_EQ(c.status, 1) << c.out;
    // The whole output is parsed, so with --json nothing else may be printed beside the document,
    // even when the job fails and a log is written.
    nlohmann::json doc = nlohmann::json::parse(c.out);
    // The JSON keys sockets by their number as text, counted from 1 as in the job file.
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
    // Socket 4 is the absent one. The text ends at the separator after the 4, so whatever the log
    // line lists next does not matter.
    EXPECT_NE(text.str().find("StdNand::IDCheckLoop(): failed on socket(s): 4, "), std::string::npos);
}

TEST(NandprogTest, DevicesListsEveryDeviceFileAndRunShowsTheJobsDevice) {
    Command c = RunNandprog("devices");
    EXPECT_EQ(c.status, 0) << c.out;
    for (const DeviceFileEntry& file : DeviceFiles()) EXPECT_NE(c.out.find(file.name), std::string::npos) << file.name;
    // Matches the table row with its exact spacing, so a change of column widths has to be made
    // here as well.
    EXPECT_NE(c.out.find("X16_4096B_3ROW     x16  1024+32 words          64    4096       80"), std::string::npos)
        << c.out;
    const test::TempFolder tmp;
    const std::string job = test::WriteText(tmp.Path("small.json"), R"({"device": "X8_512_16", "image": {"seed": 3, "blocks": 4},
        "operations": ["PowerUp", "PowerDown"]})");
    c = RunNandprog("run " + job);
    EXPECT_EQ(c.status, 0) << c.out;
    // rfind with position 0 can match only at the start, so this checks that the device line is
    // the first thing printed.
    EXPECT_EQ(c.out.rfind("device: X8_512_16 (x8, 512+16 bytes a page, 32 pages, 1024 blocks, at most 20 bad blocks)\n", 0), 0u)
        << c.out;
}

TEST(NandprogTest, BadJobFileExitsTwoWithItsMessage) {
    const test::TempFolder tmp;
    const std::string job = test::WriteText(tmp.Path("bad.json"), R"({"operations": ["PowerUp", "Frobnicate"]})");
    Command c = RunNandprog("run " + job);
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.out.find("unknown operation \"Frobnicate\""), std::string::npos) << c.out;
    // An unreadable file gives the same status as a bad one; the message alone tells them apart.
    c = RunNandprog("run /nonexistent/job.json");
    EXPECT_EQ(c.status, 2);
    EXPECT_NE(c.out.find("cannot read the job file"), std::string::npos) << c.out;
}

// Jobs that cannot run on their device are refused before anything runs:
// faults beyond the device or its pages, images that are empty or larger than
// the device file's image blocks (checked before anything is allocated).
TEST(JobTest, JobsThatDoNotFitTheDeviceAreRefusedBeforeTheyRun) {
    const test::TempFolder tmp;
    const std::string empty = test::WriteText(tmp.Path("empty.img"), "");
    const std::string large = tmp.Path("large.img");
    // The temporary stream closes at the end of this statement, so the file exists and is closed
    // before resize_file stretches it.
    std::ofstream(large).put('x');
    std::filesystem::resize_file(large, uint64_t{1025} * 64 * 2112);  // sparse: one block more than the device holds
    // Most limits are probed with the first value outside: page 64 of 0 to 63, block 1024, word
    // 1056, bit 8. Block 67108864 is 2^26; times 64 pages that is 2^32, which wraps to 0 in 32
    // bits, so a check on a 32-bit row number would let it through.
    const struct {
        std::string text, message;
    } cases[] = {
        {R"({"sockets": {"2": {"fail_program": [{"block": 2, "page": 64}]}}})",
         "socket 2.fail_program: page 64 lies beyond the block's 64 pages"},
        {R"({"sockets": {"2": {"fail_program": [{"block": 67108864, "page": 0}]}}})",
         "socket 2.fail_program: block 67108864 lies beyond the device's 1024 blocks"},
        {R"({"sockets": {"3": {"fail_erase": [1024]}}})", "socket 3.fail_erase: block 1024 lies beyond"},
        {R"({"sockets": {"1": {"bitflips": [{"block": 1, "page": 2, "word": 1056, "bit": 0}]}}})",
         "socket 1.bitflips: word 1056 lies beyond the page's 1056 words"},
        {R"({"device": "X8_512_16", "sockets": {"1": {"bitflips": [{"block": 1, "page": 2, "word": 3, "bit": 8}]}}})",
         "socket 1.bitflips: bit 8 lies beyond the 8-bit word"},
        {R"({"image": {"seed": 1, "blocks": 1048576}})", "image.blocks 1048576 exceeds the device's 1024 image blocks"},
        {R"({"image": {"seed": 1, "blocks": 0}})", "image.blocks must be at least 1"},
        {R"({"image": {"file": ")" + empty + R"("}})", "is empty"},
        {R"({"image": {"file": ")" + large + R"("}})", "exceeds the device's 1024 image blocks"},
        {R"({"image": {"file": ")" + tmp.Path() + R"("}})", "is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Parsing and running share the try block, so a case passes whichever of the two
            // refuses it.
            sim::RunJob(sim::ParseJob(c.text));
            // Does not leave the test, unlike FAIL(), so the remaining cases still run.
            ADD_FAILURE() << "ran";
        } catch (const JobError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Command-line errors and output paths that cannot be written end with exit
// status 2 and one line, before the job runs.
TEST(NandprogTest, CommandLineAndOutputErrorsExitTwoBeforeTheJobRuns) {
    const test::TempFolder tmp;
    // Valid and small, but without a Read operation, which is what makes --read with a writable
    // path an error below.
    const std::string no_read = test::WriteText(tmp.Path("no_read.json"), R"({"image": {"seed": 1, "blocks": 2}, "operations": ["PowerUp"]})");
    const struct {
        std::string args, message;
    } cases[] = {
        {"run --frobnicate", "--frobnicate"},
        {"run a.json b.json", "b.json"},
        {"", "subcommand"},
        {"run " + no_read + " --dump " + no_read, "--dump: " + no_read + " is not a directory"},
        {"run " + no_read + " --log /nonexistent/dir/log.txt", "--log: cannot write /nonexistent/dir/log.txt"},
        {"run " + no_read + " --read " + tmp.Path(), "is a directory"},
        {"run " + no_read + " --read " + tmp.Path("read.bin"), "--read: the job has no Read operation"},
        {"run " + tmp.Path(), "is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Command r = RunNandprog(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // The result table has "socket" in its heading, so its absence shows that no results were
        // printed. The error messages in these cases must therefore not contain that word.
        EXPECT_EQ(r.out.find("socket"), std::string::npos) << "the job ran: " << r.out;
    }
}

}  // namespace
