// What a nandprog user meets around the image and the results: image files
// with or without spare areas (refused when they are not whole pages, found
// beside their job file), the reason beside each socket failure and raised
// error, settings the module never asked for, image data that no Program took,
// dumps of chosen sockets and blocks into a folder made for them, the image
// the job programs, the scheme list and the usual command-line habits.
// Every file a test writes lies in its own temporary folder, removed after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/host/Job.h"
#include "sim/host/SchemeList.h"
#include "sim/host/SimProgrammer.h"
#include "support/TempFiles.h"

namespace {

using nlohmann::json;
using Blocks = std::vector<uint32_t>;

// X8_2048_64 and X8_512_16, the devices of these jobs.
constexpr uint32_t kMain2048 = 2048, kPage2112 = 2112, kPages64 = 64;
// A page is its main area followed by its spare area: 2112 = 2048 + 64 and 528 = 512 + 16. A block
// is therefore 64 x 2112 = 135168 bytes on the first device and 32 x 528 = 16896 on the second.
constexpr uint32_t kMain512 = 512, kPage528 = 528, kPages32 = 32;

struct Nandprog {
    int status;
    std::string out, err;
};

// Opened as binary, so image bytes arrive unchanged. A file that cannot be opened reads as an
// empty string and raises nothing; where that matters, the caller has to check that the file
// exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs nandprog with its standard output and error apart, both kept in `dir`.
Nandprog RunNandprog(const std::string& args, const test::TempFolder& dir) {
    // The shell splits `args`, so a path inside it must hold no blanks. Input comes from
    // /dev/null, so the program cannot wait on a terminal. Each run in the same folder overwrites
    // the two output files, which is why they are read into the result at once.
    const std::string cmd =
        std::string(NANDPROG_PATH) + " " + args + " > " + dir.Path("stdout") + " 2> " + dir.Path("stderr") + " < /dev/null";
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. -1 marks a
    // run that did not exit normally and equals none of the statuses the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir.Path("stdout")), ReadFile(dir.Path("stderr"))};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Standard error holds `warning`, or nothing when it is nullptr.
void ExpectWarning(const std::string& err, const char* warning) {
    // With nullptr the text must be empty, so an unexpected warning fails too. With a warning,
    // other text may stand around it.
    if (warning == nullptr)
        EXPECT_EQ(err, "");
    else
        EXPECT_TRUE(Has(err, warning)) << err;
}

// Main areas of `pages` pages: every byte a function of its page and place, none all 0xFF.
std::string MainAreas(uint32_t pages, uint32_t main_bytes) {
    std::string bytes(size_t{pages} * main_bytes, '\0');
    // The remainder of 251 keeps each byte at 250 or below, so 0xFF never occurs and no page can
    // pass for erased. The page number times 7 shifts the pattern from page to page: byte 0 is 0
    // on page 0, and on page 1 of 2048 bytes it is (7 + 2048) % 251 = 47.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k / main_bytes * 7 + k) % 251);
    return bytes;
}

// The same laid into whole pages with erased spare areas.
std::string WithErasedSpares(const std::string& mains, uint32_t main_bytes, uint32_t page_bytes) {
    // Needs a whole number of main areas. Three of 2048 bytes (6144) become three pages of 2112
    // (6336); a shorter last piece would still get only 64 spare bytes and leave a page that is
    // too short.
    std::string image;
    for (size_t at = 0; at < mains.size(); at += main_bytes)
        image += mains.substr(at, main_bytes) + std::string(page_bytes - main_bytes, '\xFF');
    return image;
}

// ---------------------------------------------------------------- image files

struct ImageFileCase {
    const char* name;
    bool spare;          // the job's "spare"
    size_t bytes;        // of the file
    const char* error;   // nullptr: the job runs and programs it
};

// gtest finds this overload through the argument's type and prints the case name; otherwise it
// would print the bytes of the struct.
void PrintTo(const ImageFileCase& c, std::ostream* os) { *os << c.name; }

class ImageFileJobTest : public ::testing::TestWithParam<ImageFileCase> {};

// The job file names its image by a path relative to its own folder, and the
// test runs from another folder, so only that reading finds the file.
TEST_P(ImageFileJobTest, IsLaidIntoWholePagesOrRefusedBeforeAnythingRuns) {
    const ImageFileCase& c = GetParam();
    test::TempFolder dir;
    // Makes one page more than the size holds and cuts it back, so a size with a part page is met
    // exactly: 6244 bytes take 6244 / 2048 + 1 = 4 pages, cut from 8192 to 6244.
    std::string bytes = MainAreas(static_cast<uint32_t>(c.bytes / kMain2048 + 1), kMain2048).substr(0, c.bytes);
    // A file with spare areas cannot simply be cut from the pattern, as pattern bytes would land
    // in the spare areas and could read as bad-block marks. For the part-page case, 8384 bytes
    // give 3 whole pages and a tail of 2048 bytes of 0x11.
    if (c.spare)  // whole pages: erased spare areas (no bad-block mark), made from the main-area pattern
        bytes = WithErasedSpares(MainAreas(static_cast<uint32_t>(c.bytes / kPage2112), kMain2048), kMain2048, kPage2112) +
                std::string(c.bytes % kPage2112, '\x11');
    dir.Write("img.bin", bytes);
    const std::string job_file = dir.Write("job.json", json{{"device", "X8_2048_64"},
                                                            {"image", {{"file", "img.bin"}, {"spare", c.spare}}},
                                                            {"operations", {"PowerUp", "Erase", "Program", "Verify", "PowerDown"}}}
                                                           .dump());
    // Were the test's working directory the job's folder, "img.bin" would be found without the job
    // folder being used at all, and the test would prove nothing.
    ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(dir.Path()));
    const sim::JobSpec job = sim::LoadJobFile(job_file);
    EXPECT_EQ(job.image.file, dir.Path("img.bin"));
    EXPECT_EQ(job.image.spare, c.spare);

    // Each case goes through the command line and through RunJob in this process: the first shows
    // the exit status and messages, the second lets the test look into the devices.
    const Nandprog cli = RunNandprog("run " + job_file, dir);
    if (c.error != nullptr) {
        try {
            sim::RunJob(job);
            // Reached only if RunJob returns without throwing, which for a refused image is the
            // failure.
            ADD_FAILURE() << "ran";
        } catch (const sim::JobError& e) {
            EXPECT_TRUE(Has(e.what(), c.error)) << e.what();
        }
        EXPECT_EQ(cli.status, 2);
        EXPECT_TRUE(Has(cli.err, c.error)) << cli.err;
        // The word "socket" belongs to the result report, so its absence from standard output
        // shows that the job was refused before it ran.
        EXPECT_FALSE(Has(cli.out, "socket")) << "the job ran: " << cli.out;
        return;
    }
    const std::string image = c.spare ? bytes : WithErasedSpares(bytes, kMain2048, kPage2112);
    const uint32_t pages = static_cast<uint32_t>(image.size() / kPage2112);
    sim::JobRunOptions options;
    options.inspect = [&](sim::SimProgrammer& prog) {
        // Looks at the first, second and last image page on every socket, expecting page p at
        // block p / 64, page p % 64, with no shift for bad blocks. For the image of 64 + 5 pages
        // the last is page 68, which is block 1, page 4.
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
            for (uint32_t p : {0u, 1u, pages - 1}) {
                const std::vector<uint8_t> page = prog.Device(dut).PageBytes(p / kPages64, p % kPages64);
                EXPECT_EQ(std::string(page.begin(), page.end()), image.substr(size_t{p} * kPage2112, kPage2112))
                    << "DUT " << dut << ", page " << p;
            }
    };
    // The inspect callback holds `image` and `pages` by reference and runs inside this call, so
    // both have to outlive it.
    const sim::JobResult r = sim::RunJob(job, options);
    EXPECT_EQ(r.ExitStatus(), 0) << r.failure;
    EXPECT_EQ(r.unprogrammed_blocks, Blocks{});
    EXPECT_EQ(cli.status, 0) << cli.out << cli.err;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageFileJobTest,
    ::testing::Values(
        ImageFileCase{"MainAreasOfTwoBlocks", false, size_t{2} * kPages64 * kMain2048, nullptr},
        ImageFileCase{"MainAreasEndingInABlock", false, size_t{kPages64 + 5} * kMain2048, nullptr},
        ImageFileCase{"MainAreasWithAPartPage", false, size_t{3} * kMain2048 + 100,
                      "(6244 bytes) is not a whole number of pages: the device's pages are 2048 bytes of main area "
                      "alone (\"spare\": false)"},
        ImageFileCase{"MainAndSpareAreasOfABlockAndAPage", true, size_t{kPages64 + 1} * kPage2112, nullptr},
        ImageFileCase{"MainAndSpareAreasWithAPartPage", true, size_t{3} * kPage2112 + kMain2048,
                      "is not a whole number of pages: the device's pages are 2112 bytes (2048 main + 64 spare)"}),
    [](const ::testing::TestParamInfo<ImageFileCase>& info) { return std::string(info.param.name); });

// Shares only its name with the class above: TEST builds on gtest's plain base class, and the
// parameterised cases run under the prefix "Images/", so the two suites stay apart.
TEST(ImageFileJobTest, SpareBelongsToAnImageFile) {
    try {
        // The key itself is refused for a seeded image, even with the value false.
        sim::ParseJob(R"({"image": {"seed": 1, "blocks": 2, "spare": false}})");
        ADD_FAILURE() << "accepted";
    } catch (const sim::JobError& e) {
        EXPECT_TRUE(Has(e.what(), "image.spare applies to an image file")) << e.what();
    }
    // The test creates neither of these two files, so parsing has to work without opening them.
    EXPECT_TRUE(sim::ParseJob(R"({"image": {"file": "/x.bin"}})").image.spare) << "whole pages unless told";
    EXPECT_EQ(sim::ParseJob(R"({"image": {"file": "x.bin"}})").image.file, "x.bin") << "no job folder: as given";
}

// ---------------------------------------------------------------- failure reasons

json QmpSettings(const std::vector<std::array<uint32_t, 3>>& parts) {
    // Fills in all 16 partitions, numbered from 1 in the setting names. The first entry {0, 99,
    // 90} becomes "QMP Partition 1 Start" = 0, "End" = 99 and "Length" = 90; partitions beyond the
    // list get 0xFFFFFFFF in all three settings.
    json s = {{"Bad block handling type", 26}};
    for (uint32_t n = 0; n < 16; ++n) {
        const std::array<uint32_t, 3> p = n < parts.size() ? parts[n] : std::array<uint32_t, 3>{UINT32_MAX, UINT32_MAX, UINT32_MAX};
        const std::string prefix = "QMP Partition " + std::to_string(n + 1);
        s[prefix + " Start"] = p[0];
        s[prefix + " End"] = p[1];
        s[prefix + " Length"] = p[2];
    }
    return s;
}

// Both ends are included: Range(110, 120) holds 11 blocks. `first` must not exceed `last`, because
// the size is computed without a sign and would wrap round.
Blocks Range(uint32_t first, uint32_t last) {
    Blocks b(last - first + 1);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// For socket 0 the op, address and data fields are not compared; the raised error is checked by
// its code and reason. The reason has to match exactly, while the report line only has to occur
// somewhere in the output.
struct ReasonCase {
    const char* name;
    json job;
    int socket;                 // the failing socket, 0: none (an error is raised)
    AlgorithmTypes::DEV_OP_E op;
    uint32_t address;
    uint16_t data;
    const char* reason;         // beside the failure, or beside the raised error
    const char* cli_line;       // what the text report shows
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class FailureReasonJobTest : public ::testing::TestWithParam<ReasonCase> {};

// The codes stay as the module reports them; the line it posted with each
// report stands beside it, in the result, in --json and in the text report.
TEST_P(FailureReasonJobTest, ShowsTheLinePostedWithTheReport) {
    const ReasonCase& c = GetParam();
    test::TempFolder dir;
    json job = c.job;
    // "image_bytes" is a key of this test alone, not of the job format. It is swapped for a file
    // and erased before the first dump(), because the library throws on strings that are not valid
    // UTF-8, and raw image bytes are not.
    if (job.contains("image_bytes")) {
        job["image"] = {{"file", dir.Write("img.bin", job["image_bytes"].get<std::string>())}};
        job.erase("image_bytes");
    }
    const sim::JobResult r = sim::RunJob(sim::ParseJob(job.dump()));
    // `ran` is true even when sockets fail or an operation raises an error, so this separates a
    // job that was refused from one with bad results.
    ASSERT_TRUE(r.ran) << r.failure;
    const json doc = json::parse(sim::JobResultJson(r));
    if (c.socket == 0) {
        // The error is expected on the last operation in the result. It is charged to no socket,
        // so all sockets still count as passed.
        ASSERT_TRUE(r.operations.back().error) << r.operations.back().name;
        EXPECT_EQ(r.operations.back().error->code, 553u);
        EXPECT_EQ(r.operations.back().error->reason, c.reason);
        EXPECT_EQ(doc["operations"].back()["error"]["reason"], c.reason);
        for (const auto& s : r.sockets) EXPECT_TRUE(s.pass);
    } else {
        // Sockets are numbered from 1 in the case and as text keys in the JSON, but from 0 in the
        // vector.
        const sim::SocketResult& s = r.sockets[c.socket - 1];
        // Exactly one failure is wanted: a second report for the same cause would fail here, and
        // with none the accesses below would run past the end.
        ASSERT_EQ(s.failures.size(), 1u);
        EXPECT_EQ(s.failures[0].op, c.op);
        EXPECT_EQ(s.failures[0].address, c.address);
        EXPECT_EQ(s.failures[0].data, c.data);
        EXPECT_EQ(s.failures[0].reason, c.reason);
        EXPECT_EQ(doc["sockets"][std::to_string(c.socket)]["failures"][0]["reason"], c.reason);
    }
    const Nandprog cli = RunNandprog("run " + dir.Write("job.json", job.dump()), dir);
    EXPECT_EQ(cli.status, r.ExitStatus());
    EXPECT_TRUE(Has(cli.out, c.cli_line)) << cli.out;
}

// A data file whose block 0 carries a bad-block mark on page 0 (spare byte 0 of an x8 large page).
std::string MarkedImage() {
    std::string image = WithErasedSpares(MainAreas(2 * kPages64, kMain2048), kMain2048, kPage2112);
    // Offset 2048 is the first byte after page 0's main area, which WithErasedSpares had set to
    // 0xFF.
    image[kMain2048] = '\0';
    return image;
}

// In the first case blocks 110 to 120 are bad, 11 of the 100 in the range 100 to 199. That leaves
// 89 good ones where 90 are needed. The module's message counts partitions from 0, so "partition
// 1" is the one set up as "QMP Partition 2". In the erase case block 30 is reported at address 30
// << 12 = 0x1E000, and an empty reason means that no line was posted with the report.
INSTANTIATE_TEST_SUITE_P(
    Reports, FailureReasonJobTest,
    ::testing::Values(
        ReasonCase{"PartitionOverflow",
                   {{"settings", QmpSettings({{0, 99, 90}, {100, 199, 90}, {200, 1023, 800}})},
                    {"operations", {"PowerUp", "PowerDown"}},
                    {"sockets", {{"2", {{"bad_blocks", Range(110, 120)}}}}}},
                   2, AlgorithmTypes::READ, 0, 1, "Not enough blocks in partition 1 on SKT 2",
                   "2       fail    READ at 0x00000000 (block 0, page 0), data 0x0001: Not enough blocks in partition 1 on SKT 2\n"},
        ReasonCase{"TooManyBadBlocks",
                   {{"operations", {"PowerUp", "PowerDown"}}, {"sockets", {{"3", {{"bad_blocks", Range(300, 320)}}}}}},
                   3, AlgorithmTypes::READ, 0, 1, "To many bad blocks on Skt3, need:22 blocks",
                   "data 0x0001: To many bad blocks on Skt3, need:22 blocks\n"},
        ReasonCase{"IdMismatchNamedJustAfterTheReport",
                   {{"operations", {"PowerUp", "PowerDown"}}, {"sockets", {{"3", {{"id", {236, 170}}}}}}},
                   3, AlgorithmTypes::IDCHECK, 0, 0xB1, "StdNand::IDCheckLoop(): failed on socket(s): 3,",
                   "data 0x00B1: StdNand::IDCheckLoop(): failed on socket(s): 3,\n"},
        ReasonCase{"EraseFailureWithoutALine",
                   {{"operations", {"PowerUp", "Erase", "PowerDown"}}, {"sockets", {{"2", {{"fail_erase", {30}}}}}}},
                   2, AlgorithmTypes::ERASE, 30u << 12, 0xC0, "", "ERASE at 0x0001E000 (block 30, page 0), data 0x00C0\n"},
        ReasonCase{"RefusedDataFile",
                   {{"device", "X8_2048_64"}, {"image_bytes", MarkedImage()},
                    {"operations", {"PowerUp", "Erase", "Program", "PowerDown"}}},
                   0, AlgorithmTypes::NO_DEV_OP, 0, 0, "Datafile has invalid bad block mark: blk=0, page=0",
                   "m_BadBlkmarkOffset = 0\n  reason: Datafile has invalid bad block mark: blk=0, page=0\n"}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- settings asked and unused

struct SettingsCase {
    // Settings hold numbers and texts hold strings. The two are tracked apart, so each has its own
    // list of unused names and its own warning wording.
    const char* name;
    json settings, texts;
    std::vector<std::string> unused_settings, unused_texts;
    const char* warning;  // on stderr; nullptr: none
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class UnusedSettingsJobTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(UnusedSettingsJobTest, AreNamedAndWhatTheModuleAskedForIsListed) {
    const SettingsCase& c = GetParam();
    test::TempFolder dir;
    const json job = {{"settings", c.settings}, {"texts", c.texts}, {"image", {{"seed", 1}, {"blocks", 2}}},
                      {"operations", {"PowerUp", "PowerDown"}}};
    const sim::JobResult r = sim::RunJob(sim::ParseJob(job.dump()));
    // A name that nobody asked for must not change the exit status; it shows only in the lists and
    // on standard error.
    EXPECT_EQ(r.ExitStatus(), 0) << "a warning, not a failure";
    EXPECT_EQ(r.unused_settings, c.unused_settings);
    EXPECT_EQ(r.unused_texts, c.unused_texts);

    const Nandprog cli = RunNandprog("run " + dir.Write("job.json", job.dump()) + " --json", dir);
    EXPECT_EQ(cli.status, 0);
    const json doc = json::parse(cli.out);
    EXPECT_EQ(doc["unused_settings"], json(c.unused_settings));
    EXPECT_EQ(doc["unused_texts"], json(c.unused_texts));
    // The scheme ID is set (the plain skip scheme unless named); settings the job leaves out are not.
    const json& asked = doc["settings_asked"];
    // Returns a null JSON value when the name is not listed, so the comparison below fails and
    // prints both sides.
    auto entry = [&](const std::string& name) {
        for (const json& a : asked)
            if (a["name"] == name) return a;
        return json();
    };
    // value() falls back to 1 when the case does not set the scheme. The misspelt case therefore
    // expects 1 and not 26: the wrong name is reported as unused and the plain skip scheme runs.
    EXPECT_EQ(entry("Bad block handling type"),
              (json{{"name", "Bad block handling type"}, {"kind", "number"}, {"set", true},
                    {"value", c.settings.value("Bad block handling type", 1)}}));
    // A setting the module asked for but the job left out is still listed, with the text "not set"
    // in place of a number.
    EXPECT_EQ(entry("Debug Messages in Eventlog"),
              (json{{"name", "Debug Messages in Eventlog"}, {"kind", "number"}, {"set", false}, {"value", "not set"}}));
    ExpectWarning(cli.err, c.warning);
}

// The middle case sets scheme 0 together with "Verify Level", and expects both to be asked for and
// standard error to be empty.
INSTANTIATE_TEST_SUITE_P(
    Settings, UnusedSettingsJobTest,
    ::testing::Values(
        SettingsCase{"MisspeltSchemeSetting", {{"Bad block handling typ", 26}}, json::object(), {"Bad block handling typ"}, {},
                     "nandprog: warning: the module never asked for the setting \"Bad block handling typ\"\n"},
        SettingsCase{"EverySettingAskedFor", {{"Bad block handling type", 0}, {"Verify Level", 100}}, json::object(), {}, {},
                     nullptr},
        SettingsCase{"TextNobodyAsksFor", json::object(), {{"Customer name", "ACME"}}, {}, {"Customer name"},
                     "nandprog: warning: the module never asked for the text \"Customer name\"\n"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- image data that no Program took

struct UnprogrammedCase {
    const char* name;
    uint32_t blocks;       // of the image (X8_512_16, plain skip scheme: 1004 blocks are programmed)
    bool erased_last;      // the image's last block holds 0xFF only
    Blocks unprogrammed;
    const char* warning;   // nullptr: none
};

void PrintTo(const UnprogrammedCase& c, std::ostream* os) { *os << c.name; }

class UnprogrammedBlocksJobTest : public ::testing::TestWithParam<UnprogrammedCase> {};

TEST_P(UnprogrammedBlocksJobTest, AreNamedAfterProgram) {
    const UnprogrammedCase& c = GetParam();
    test::TempFolder dir;
    std::string mains = MainAreas(c.blocks * kPages32, kMain512);
    // The last block is the final 32 x 512 = 16384 bytes. Setting them to 0xFF makes it a block
    // without data, although the file stays just as long.
    if (c.erased_last) std::fill(mains.end() - kPages32 * kMain512, mains.end(), '\xFF');
    const json job = {{"device", "X8_512_16"},
                      {"image", {{"file", dir.Write("img.bin", mains)}, {"spare", false}}},
                      {"operations", {"PowerUp", "Program", "PowerDown"}}};
    const sim::JobResult r = sim::RunJob(sim::ParseJob(job.dump()));
    EXPECT_EQ(r.ExitStatus(), 0) << "every socket passes: a warning";
    // Blocks are numbered from 0 by their place in the image and not on the device.
    EXPECT_EQ(r.unprogrammed_blocks, c.unprogrammed);

    const Nandprog cli = RunNandprog("run " + dir.Write("job.json", job.dump()) + " --json", dir);
    EXPECT_EQ(cli.status, 0);
    EXPECT_EQ(json::parse(cli.out)["unprogrammed_image_blocks"], json(c.unprogrammed));
    ExpectWarning(cli.err, c.warning);
}

// The layout takes image blocks 0 to 1003. An image of 1006 blocks leaves 1004 and 1005 over, and
// both are named. With the last one erased only 1004 is named, because leaving out 0xFF bytes
// loses nothing.
INSTANTIATE_TEST_SUITE_P(
    Images, UnprogrammedBlocksJobTest,
    ::testing::Values(UnprogrammedCase{"AllProgrammed", 1004, false, {}, nullptr},
                      UnprogrammedCase{"TwoBlocksPastTheLayout", 1006, false, {1004, 1005},
                                       "nandprog: warning: 2 image blocks with data that no Program took, written "
                                       "nowhere: 1004-1005\n"},
                      UnprogrammedCase{"ErasedBlockPastTheLayout", 1006, true, {1004},
                                       "nandprog: warning: 1 image block with data that no Program took, written "
                                       "nowhere: 1004\n"}),
    [](const ::testing::TestParamInfo<UnprogrammedCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- dumps and the image out

struct DumpCase {
    const char* name;
    std::string options;          // after --dump DIR
    std::vector<int> sockets;     // the files written
    // Both ends are included, as in --dump-blocks: 2-3 means two blocks, 1023 alone means one.
    uint32_t first, last;         // the blocks each holds
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class DumpJobTest : public ::testing::TestWithParam<DumpCase> {};

// A main-area image of 3 blocks on sockets without bad blocks: each socket's
// dump starts with the image the job programs (--image-out), spare areas
// erased, and the rest of the device erased.
TEST_P(DumpJobTest, WritesTheChosenSocketsAndBlocksIntoANewFolder) {
    const DumpCase& c = GetParam();
    test::TempFolder dir;
    const std::string mains = MainAreas(3 * kPages32, kMain512);
    const std::string job_file = dir.Write("job.json", json{{"device", "X8_512_16"},
                                                            {"image", {{"file", dir.Write("img.bin", mains)}, {"spare", false}}},
                                                            {"operations", {"PowerUp", "Erase", "Program", "Verify", "PowerDown"}}}
                                                           .dump());
    // Neither "new" nor "dumps" exists yet, so the program has to create both levels.
    const std::string dump_dir = dir.Path("new/dumps");
    const Nandprog cli =
        RunNandprog("run " + job_file + " --dump " + dump_dir + " " + c.options + " --image-out " + dir.Path("out.img"), dir);
    ASSERT_EQ(cli.status, 0) << cli.out << cli.err;
    const std::string image = ReadFile(dir.Path("out.img"));
    EXPECT_EQ(image, WithErasedSpares(mains, kMain512, kPage528));
    constexpr size_t kBlock = size_t{kPages32} * kPage528;
    // Builds the whole expected device in memory: 1024 blocks of 16896 bytes, the three image
    // blocks first and 0xFF for the rest. Each case then cuts its range out of it. Blocks 2-3
    // start at 2 x 16896 = 33792 and cover the last image block and the first erased one.
    std::string device = image + std::string(1024 * kBlock - image.size(), '\xFF');
    const std::string expected = device.substr(c.first * kBlock, (c.last - c.first + 1) * kBlock);
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
        const std::string path = dump_dir + "/socket-" + std::to_string(s) + ".bin";
        const bool chosen = std::find(c.sockets.begin(), c.sockets.end(), s) != c.sockets.end();
        // Works both ways: a chosen socket must have its file, and a socket that was not chosen
        // must have none.
        ASSERT_EQ(std::filesystem::exists(path), chosen) << path;
        if (chosen) {
            // Compares inside EXPECT_TRUE, so a mismatch names the file and does not print
            // megabytes of binary data.
            EXPECT_TRUE(ReadFile(path) == expected) << path << " differs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dumps, DumpJobTest,
                         ::testing::Values(DumpCase{"WholeDevices", "", {1, 2, 3, 4}, 0, 1023},
                                           DumpCase{"TwoSocketsTwoBlocks", "--dump-sockets 2,4 --dump-blocks 2-3", {2, 4}, 2, 3},
                                           DumpCase{"OneSocketLastBlock", "--dump-sockets 3 --dump-blocks 1023", {3}, 1023, 1023}),
                         [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

TEST(DumpJobTest, ChoicesOffTheDeviceOrWithoutADumpExitTwoBeforeTheJobRuns) {
    test::TempFolder dir;
    const std::string job = dir.Write("job.json", R"({"image": {"seed": 1, "blocks": 2}, "operations": ["PowerUp"]})");
    // A plain file stands where a folder is needed, once as the dump folder itself and once as its
    // parent; the two give different messages.
    const std::string not_dir = dir.Write("file.txt", "x");
    const struct {
        std::string args, message;
    } cases[] = {
        {"--dump " + dir.Path("d") + " --dump-blocks 5-1024", "--dump-blocks: blocks 5 to 1024 do not lie on the device's 1024 blocks"},
        {"--dump " + dir.Path("d") + " --dump-blocks 9-3", "--dump-blocks: blocks 9 to 3 do not lie"},
        {"--dump " + dir.Path("d") + " --dump-blocks x", "--dump-blocks: \"x\" is not a block or a range FIRST-LAST"},
        {"--dump " + dir.Path("d") + " --dump-sockets 5", "--dump-sockets"},
        {"--dump-sockets 1", "--dump-sockets requires --dump"},
        {"--dump " + not_dir, "is not a directory"},
        {"--dump " + not_dir + "/below", "--dump: cannot create"},
        {"--image-out " + dir.Path(), "--image-out: " + dir.Path() + " is a directory"},
    };
    // The device has blocks 0 to 1023, so the range 5-1024 is refused for going one block too far.
    // Each choice must end with status 2 and without a socket report on standard output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Nandprog r = RunNandprog("run " + job + " " + c.args, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        EXPECT_FALSE(Has(r.out, "socket")) << "the job ran: " << r.out;
    }
}

// ---------------------------------------------------------------- schemes and command-line habits

TEST(SchemesListTest, NamesEveryRegisteredIdWithItsNameAndSourceFile) {
    const std::vector<sim::SchemeInfo> schemes = sim::RegisteredSchemes();
    ASSERT_EQ(schemes.size(), 135u);
    // Strictly rising IDs rule out duplicates as well as disorder. This listing is sorted, unlike
    // the registry's own, which keeps link order.
    for (size_t k = 1; k < schemes.size(); ++k) EXPECT_LT(schemes[k - 1].id, schemes[k].id) << "by ID, each once";
    test::TempFolder dir;
    const Nandprog text = RunNandprog("schemes", dir);
    EXPECT_EQ(text.status, 0);
    // The leading blanks are part of the check: IDs are set right-aligned in five columns, so 1,
    // 26 and 250 end in the same place.
    EXPECT_TRUE(Has(text.out, "    1  Skip Bad Blocks                                  BBMgr_Skip.cpp\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "  250  VORSK UBI Style")) << "a user finds UBI by name";
    EXPECT_TRUE(Has(text.out, "   26  Qualcomm Multiple Partition style                BBMgr_QualcommMPF.cpp\n"));
    const Nandprog js = RunNandprog("schemes --json", dir);
    EXPECT_EQ(js.status, 0);
    const json doc = json::parse(js.out);
    // An ASSERT, because the loop below indexes both lists with one counter.
    ASSERT_EQ(doc.size(), schemes.size());
    for (size_t k = 0; k < schemes.size(); ++k) {
        EXPECT_EQ(doc[k]["id"], schemes[k].id);
        EXPECT_EQ(doc[k]["name"], schemes[k].name);
        EXPECT_EQ(doc[k]["file"], schemes[k].file);
        EXPECT_FALSE(schemes[k].name.empty());
        // The last ".cpp" has to be the end of the name: "BBMgr_Skip.cpp" has 14 characters and
        // the suffix starts at 10. Padding left over from the registry's listing would fail here.
        EXPECT_EQ(schemes[k].file.rfind(".cpp"), schemes[k].file.size() - 4) << schemes[k].file;
    }
}

TEST(CommandLineHabitsTest, VersionProgressOnATerminalOnlyAndTheJobsTotalTime) {
    test::TempFolder dir;
    const Nandprog version = RunNandprog("--version", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "nandprog 1.0.0\n");

    // Under a terminal (script gives the run one) the operations show their progress on stderr.
    const struct {
        std::string args;
        bool progress;
    } terminal_cases[] = {{"run", true}, {"run --json", false}};
    for (const auto& c : terminal_cases) {
        SCOPED_TRACE(c.args);
        // script runs the command on a pseudo-terminal: -q drops its own messages, -c gives the
        // command, and -e passes on the command's exit status, which the ASSERT below relies on.
        // Its transcript goes to /dev/null; the screen is taken from its standard output, where
        // the program's two streams arrive merged.
        const std::string cmd = "script -qec '" + std::string(NANDPROG_PATH) + " " + c.args + "' /dev/null > " +
                                dir.Path("tty") + " 2>&1 < /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string screen = ReadFile(dir.Path("tty"));
        // The bar has 28 cells: at 32 of 48 blocks 28 x 32 / 48 = 18.67, shown as 18 filled and 10
        // empty. With --json the same text must be missing even on a terminal.
        EXPECT_EQ(Has(screen, "Program      [##################..........] 32/48"), c.progress) << screen.substr(0, 400);
        EXPECT_EQ(Has(screen, "Erase        ["), c.progress);
    }
    // Redirected: no progress; the JSON carries the job's total simulated time.
    const Nandprog js = RunNandprog("run --json", dir);
    EXPECT_EQ(js.status, 0);
    EXPECT_EQ(js.err, "");
    const json doc = json::parse(js.out);
    uint64_t operations_ns = 0;
    for (const json& op : doc["operations"]) operations_ns += op["sim_ns"].get<uint64_t>();
    // Strictly greater, because the total also counts simulated time spent outside the operations;
    // a total that was merely their sum would fail.
    EXPECT_GT(doc["total_ns"].get<uint64_t>(), operations_ns) << "the operations and the set-up around them";
}

}  // namespace
