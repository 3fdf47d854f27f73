// The socket a job's Read reads: the job's "read_socket", else the
// lowest-numbered socket still active when Read starts; a Read whose socket is
// not active (absent, failed, none left) fails naming it and leaves no
// read-back file, in the job runner and on the nandprog command line alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NandprogRun.h"
#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "support/JobImage.h"
#include "support/TempFiles.h"

namespace {

constexpr uint32_t kBlocks = 2;
constexpr uint64_t kSeed = 7;
// Socket 2 reads one bit flipped: block 0, page 0, word 3, bit 4 (this build's
// device is x16 and its image words high byte first: byte 7, bit 4).
constexpr size_t kFlippedByte = 7;
constexpr uint8_t kFlippedBit = 0x10;

struct ReadCase {
    const char* name;
    const char* job;           // the job file's keys beside the image and operations
    const char* result_name;   // of the Read
    const char* message;       // the host's reason, empty: none
    bool flipped;              // the read-back is socket 2's (with its flipped bit)
};

const ReadCase kCases[] = {
    {"LowestSocketByDefault", R"("sockets": {"2": {"bitflips": [{"block": 0, "page": 0, "word": 3, "bit": 4}]}})",
     "ALG_OK", "", false},
    {"AbsentSocketFourIsNotChosen", R"("sockets": {"4": {"absent": true}})", "ALG_OK", "", false},
    {"SocketFailedBeforeReadIsPassedOver",
     R"("sockets": {"1": {"fail_erase": [0]}, "2": {"bitflips": [{"block": 0, "page": 0, "word": 3, "bit": 4}]}})",
     "ALG_OK", "", true},
    {"JobChoosesTheSocket",
     R"("read_socket": 2, "sockets": {"2": {"bitflips": [{"block": 0, "page": 0, "word": 3, "bit": 4}]}})", "ALG_OK",
     "", true},
    {"ChosenSocketAbsent", R"("read_socket": 4, "sockets": {"4": {"absent": true}})", "ALG_READ_FAIL",
     "socket 4, selected for reading, is not active", false},
    {"ChosenSocketFailed", R"("read_socket": 3, "sockets": {"3": {"fail_erase": [1]}})", "ALG_READ_FAIL",
     "socket 3, selected for reading, is not active", false},
    {"NoSocketActive",
     R"("sockets": {"1": {"absent": true}, "2": {"absent": true}, "3": {"absent": true}, "4": {"absent": true}})",
     "ALG_READ_FAIL", "no socket is active to read from", false},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The job of a case, its image written into `tmp`.
std::string JobText(const ReadCase& c, const test::TempFolder& tmp) {
    const std::vector<uint8_t> image = test::RandomJobImage(kBlocks, kSeed);
    const std::string file = tmp.Path("image.bin");
    test::WriteText(file, std::string(image.begin(), image.end()));
    return R"({"image": {"file": ")" + file +
           R"("}, "operations": ["PowerUp", "Erase", "Program", "Read", "PowerDown"], )" + c.job + "}";
}

// What the Read must return: the image, read from socket 2 with its flipped bit.
std::vector<uint8_t> ExpectedReadBack(const ReadCase& c) {
    std::vector<uint8_t> image = test::RandomJobImage(kBlocks, kSeed);
    if (c.flipped) image[kFlippedByte] ^= kFlippedBit;
    return image;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReadSocketTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSocketTest, JobReadsItsSocketOrFailsNamingIt) {
    const ReadCase& c = GetParam();
    const test::TempFolder tmp;
    sim::JobRunOptions options;
    options.read_file = tmp.Path("read.bin");
    const sim::JobResult r = sim::RunJob(sim::ParseJob(JobText(c, tmp)), options);
    ASSERT_TRUE(r.ran) << r.failure;
    const sim::OperationResult& read = r.operations[3];
    ASSERT_EQ(read.name, "Read");
    EXPECT_EQ(read.result_name, c.result_name);
    EXPECT_EQ(read.message, c.message);
    EXPECT_FALSE(read.error);
    const bool ok = std::string(c.result_name) == "ALG_OK";
    EXPECT_EQ(std::filesystem::exists(options.read_file), ok) << "a failed Read writes no read-back";
    if (ok) {
        EXPECT_TRUE(ReadFile(options.read_file) == ExpectedReadBack(c));
    } else {
        EXPECT_EQ(r.ExitStatus(), 1);
    }
}

TEST_P(ReadSocketTest, NandprogShowsTheReadAndItsReason) {
    const ReadCase& c = GetParam();
    const test::TempFolder tmp;
    const std::string job = test::WriteText(tmp.Path("job.json"), JobText(c, tmp));
    const std::string read_file = tmp.Path("read.bin");
    const test::Command json_run = test::RunNandprog("run " + job + " --json --read " + read_file, false);
    const nlohmann::json doc = nlohmann::json::parse(json_run.out);
    const nlohmann::json& read = doc["operations"][3];
    EXPECT_EQ(read["name"], "Read");
    EXPECT_EQ(read["result_name"], c.result_name);
    EXPECT_EQ(read.value("message", ""), c.message);
    const bool ok = std::string(c.result_name) == "ALG_OK";
    EXPECT_EQ(read["result"], ok ? 0 : 12);
    EXPECT_EQ(std::filesystem::exists(read_file), ok);
    if (ok) {
        EXPECT_TRUE(ReadFile(read_file) == ExpectedReadBack(c));
    } else {
        EXPECT_EQ(json_run.status, 1);
        const test::Command text_run = test::RunNandprog("run " + job);
        EXPECT_EQ(text_run.status, 1);
        EXPECT_NE(text_run.out.find(std::string("Read         ALG_READ_FAIL")), std::string::npos) << text_run.out;
        EXPECT_NE(text_run.out.find(std::string("  ") + c.message + "\n"), std::string::npos) << text_run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadSocketTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadSocketTest, JobFileRefusesASocketOutsideOneToFour) {
    for (const char* text : {R"({"read_socket": 0})", R"({"read_socket": 5})", R"({"read_socket": "two"})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(sim::ParseJob(text), sim::JobError);
    }
    EXPECT_EQ(sim::ParseJob(R"({"read_socket": 3})").read_socket, 3);
    EXPECT_EQ(sim::ParseJob("{}").read_socket, 0) << "the lowest active socket unless named";
}

}  // namespace
