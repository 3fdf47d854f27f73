// Whole jobs through the job runner: the flash of each socket holds the image
// laid out around that socket's bad blocks, whichever data path programs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "NandprogRun.h"
#include "support/TempFiles.h"

namespace {

constexpr uint32_t PAGES = 64;
constexpr uint32_t PAGE_BYTES = 2112;
constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;
constexpr uint16_t FPGA_STANDARD = 0x0010;
constexpr uint16_t FPGA_ACCELERATED = 0xF111;
constexpr uint16_t FPGA_QZ = 0xF112;

using Pages = std::map<uint32_t, std::vector<uint8_t>>;  // row -> bytes, programmed pages only

// Every page of a device that is not erased, by row.
Pages Programmed(sim::NandDevice& device) {
    Pages pages;
    const sim::NandGeometry& g = device.Geometry();
    for (uint32_t b = 0; b < g.blocks; ++b)
        for (uint32_t p = 0; p < g.pages_per_block; ++p)
            if (!device.PageErased(b, p)) pages[g.Row(b, p)] = device.PageBytes(b, p);
    return pages;
}

// Checks one socket's flash against the image under the skip layout: logical
// block L on the L-th good block, factory marks kept, everything else erased.
void ExpectSkipLayout(sim::NandDevice& device, const std::vector<uint8_t>& image, const std::vector<uint32_t>& bad,
                      int socket) {
    const uint32_t image_blocks = static_cast<uint32_t>((image.size() + BLOCK_BYTES - 1) / BLOCK_BYTES);
    const std::vector<uint8_t> erased(PAGE_BYTES, 0xFF);
    uint32_t logical = 0;
    for (uint32_t b = 0; b < device.Geometry().blocks; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) {
            for (uint32_t p : {0u, 1u}) EXPECT_EQ(device.PageWords(b, p)[1024], 0x0000) << "mark of bad block " << b;
            continue;
        }
        for (uint32_t p = 0; p < PAGES; ++p) {
            std::vector<uint8_t> expected = erased;
            if (logical < image_blocks) {
                const size_t at = static_cast<size_t>(logical) * BLOCK_BYTES + p * PAGE_BYTES;
                std::copy(image.begin() + at, image.begin() + std::min(at + PAGE_BYTES, image.size()),
                          expected.begin());
            }
            if (device.PageBytes(b, p) != expected) {
                ADD_FAILURE() << "socket " << socket << " block " << b << " page " << p << " is not logical block "
                              << logical;
                return;
            }
        }
        ++logical;
    }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProgramRoadJobTest, AJobLaysTheImageOutAroundEachSocketsBadBlocksAndReadReturnsIt) {
    sim::JobSpec job = sim::DefaultJob();
    job.Socket(3).bad_blocks = {1, 40};
    // The blank check of the whole device is the default job's own test.
    job.operations = {"PowerUp", "IDCheck", "Erase", "Program", "Verify", "Read", "PowerDown"};
    const test::TempFolder tmp;
    sim::JobRunOptions options;
    options.read_file = tmp.Path("read_back.bin");
    std::vector<uint8_t> image;
    options.inspect = [&](sim::SimProgrammer& prog) {
        image = prog.Host().Image();
        for (int socket = 1; socket <= MAX_SOCKET_NUM; ++socket)
            ExpectSkipLayout(prog.Device(MAX_SOCKET_NUM - socket), image, job.Socket(socket).bad_blocks, socket);
    };
    sim::JobResult r = sim::RunJob(job, options);
    ASSERT_TRUE(r.ran) << r.failure;
    EXPECT_EQ(r.ExitStatus(), 0);
    for (const auto& op : r.operations) EXPECT_EQ(op.result_name, op.name == "IDCheck" ? "true" : "ALG_OK") << op.name;
    ASSERT_EQ(image.size(), 48u * BLOCK_BYTES);
    EXPECT_TRUE(ReadFile(options.read_file) == image);
}

// The flash of a job: every socket's programmed pages. `layout` changes the
// default job (scheme, settings, image) before it runs.
std::vector<Pages> FlashOf(uint16_t fpga, bool stream, const std::function<void(sim::JobSpec&)>& layout = {}) {
    sim::JobSpec job = sim::DefaultJob();
    job.fpga_version = fpga;
    job.stream = stream;
    job.image.blocks = 12;
    job.window_blocks = 5;
    job.operations = {"PowerUp", "Erase", "Program", "Verify", "PowerDown"};
    if (layout) layout(job);
    std::vector<Pages> flash;
    sim::JobRunOptions options;
    options.inspect = [&](sim::SimProgrammer& prog) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) flash.push_back(Programmed(prog.Device(dut)));
    };
    sim::JobResult r = sim::RunJob(job, options);
    EXPECT_EQ(r.ExitStatus(), 0) << r.failure << sim::JobResultJson(r);
    return flash;
}

TEST(ProgramRoadJobTest, ProcessorSequencerAndStreamGiveByteIdenticalFlash) {
    const std::vector<Pages> processor = FlashOf(FPGA_STANDARD, false);
    ASSERT_EQ(processor.size(), 4u);
    EXPECT_EQ(processor[1].size(), 12u * PAGES);  // socket 3 has no bad blocks
    EXPECT_TRUE(FlashOf(FPGA_ACCELERATED, false) == processor);
    EXPECT_TRUE(FlashOf(FPGA_QZ, true) == processor);
}

// Layouts whose program list leaves blocks out between the image's data:
// the stream must pass over those blocks' bytes, so that every later block
// is programmed and verified from its own part of the image.
void QmpGapLayout(sim::JobSpec& job) {
    job.settings["Bad block handling type"] = 26;
    const uint32_t parts[2][3] = {{0, 19, 15}, {25, 54, 20}};
    for (uint32_t n = 0; n < 16; ++n) {
        const std::string prefix = "QMP Partition " + std::to_string(n + 1);
        job.settings[prefix + " Start"] = n < 2 ? parts[n][0] : 0xFFFFFFFF;
        job.settings[prefix + " End"] = n < 2 ? parts[n][1] : 0xFFFFFFFF;
        job.settings[prefix + " Length"] = n < 2 ? parts[n][2] : 0xFFFFFFFF;
    }
    job.image.blocks = 55;
    job.window_blocks = 7;  // windows that start on data and go on past left-out blocks
    job.operations = {"PowerUp", "Erase", "BlankCheck", "Program", "Verify", "Read", "PowerDown"};
}

void EfsGapLayout(sim::JobSpec& job) {
    job.settings["Bad block handling type"] = 9;
    job.settings["EFS: Device Start block"] = 32;
    job.settings["EFS: Image Start block"] = 20;
    job.settings["EFS: Boot/Code Partition Size"] = 16;
    job.image.blocks = 40;
    job.window_blocks = 7;
    job.operations = {"PowerUp", "Erase", "BlankCheck", "Program", "Verify", "Read", "PowerDown"};
}

TEST(ProgramRoadJobTest, StreamedLayoutsWithGapsGiveTheSequencersFlash) {
    for (auto layout : {&QmpGapLayout, &EfsGapLayout}) {
        const std::vector<Pages> sequencer = FlashOf(FPGA_QZ, false, layout);
        ASSERT_EQ(sequencer.size(), 4u);
        EXPECT_TRUE(FlashOf(FPGA_QZ, true, layout) == sequencer);
    }
}

TEST(ProgramRoadJobTest, NandprogRunsAStreamedJob) {
    const test::TempFolder tmp;
    const std::string job = test::WriteText(tmp.Path("stream.json"), R"({"fpga": {"version": "0xF112", "revision": 6}, "stream": true,
                             "image": {"seed": 5, "blocks": 9}, "window_blocks": 4,
                             "operations": ["PowerUp", "Erase", "Program", "Verify", "PowerDown"]})");
    const test::Command c = test::RunNandprog("run " + job + " --json");
    EXPECT_EQ(c.status, 0) << c.out;
    nlohmann::json doc = nlohmann::json::parse(c.out);
    for (const auto& op : doc["operations"]) EXPECT_EQ(op["result_name"], "ALG_OK") << op["name"];
    bool streamed = false;
    for (const auto& line : doc["event_log"]) streamed |= line.get<std::string>().find("QZ") != std::string::npos;
    EXPECT_TRUE(streamed) << "the QZ FPGA is in use";
}

}  // namespace
