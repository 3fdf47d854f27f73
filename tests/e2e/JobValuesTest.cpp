// Values of a job file: numbers given as texts (decimal, or hexadecimal after
// 0x; nothing else), negative values refused naming their key, factory marks
// that must lie on the page and fit the bus, and an error raised through the
// host that shows its code as the operation's result.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "NandprogRun.h"
#include "sim/host/Job.h"
#include "support/TempFiles.h"

namespace {

using sim::JobError;

// `run` must be refused with a JobError whose text holds `part`.
template <typename Run>
void ExpectRefused(Run run, const char* part) {
    try {
        run();
        ADD_FAILURE() << "accepted";
    } catch (const JobError& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

struct ValueCase {
    const char* value;  // as the job file gives it
    uint32_t taken;     // the setting's value when accepted
    const char* error;  // part of the refusal, nullptr: accepted
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.value; }

class SettingValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SettingValueTest, TakesDecimalOrHexadecimalOnly) {
    const ValueCase& c = GetParam();
    const std::string text = std::string(R"({"settings": {"Verify Level": )") + c.value + "}}";
    if (c.error == nullptr) {
        EXPECT_EQ(sim::ParseJob(text).settings["Verify Level"], c.taken);
        return;
    }
    ExpectRefused([&] { sim::ParseJob(text); }, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SettingValueTest,
    ::testing::Values(ValueCase{"26", 26, nullptr}, ValueCase{R"("26")", 26, nullptr},
                      ValueCase{R"("026")", 26, nullptr} /* leading zeros are decimal, not octal */,
                      ValueCase{R"("0x1A")", 26, nullptr}, ValueCase{R"("0X1a")", 26, nullptr},
                      ValueCase{R"("0")", 0, nullptr}, ValueCase{R"("4294967295")", 4294967295u, nullptr},
                      ValueCase{R"("0xFFFFFFFF")", 4294967295u, nullptr},
                      ValueCase{R"("-1")", 0, R"(setting "Verify Level": "-1" is negative)"},
                      ValueCase{"-1", 0, R"(setting "Verify Level": -1 is negative)"},
                      ValueCase{R"("4294967296")", 0, R"(setting "Verify Level": 4294967296 is too large)"},
                      ValueCase{R"("18446744073709551616")", 0, "is too large"},
                      ValueCase{R"("0x100000000")", 0, "is too large"},
                      ValueCase{R"("0x")", 0, R"(setting "Verify Level": "0x" is not a number)"},
                      ValueCase{R"("")", 0, "is not a number"}, ValueCase{R"("+5")", 0, "is not a number"},
                      ValueCase{R"(" 5")", 0, "is not a number"}, ValueCase{R"("5 ")", 0, "is not a number"},
                      ValueCase{R"("1e3")", 0, "is not a number"}, ValueCase{R"("0b101")", 0, "is not a number"},
                      ValueCase{R"("0x1G")", 0, "is not a number"}, ValueCase{"2.5", 0, "must be a non-negative number"}));

// Factory marks beyond the page's main and spare words, or wider than the bus,
// are refused like any fault beyond the device; the last word and the widest
// value are taken.
TEST(JobValuesTest, FactoryMarksMustLieOnThePageAndFitTheBus) {
    const struct {
        const char* device;
        const char* mark;
        const char* error;  // nullptr: the job runs
    } cases[] = {
        {"X8_2048_64", R"({"word": 999999})", "socket 1.bad_marks: word 999999 lies beyond the page's 2112 words"},
        {"X8_2048_64", R"({"word": 2112})", "socket 1.bad_marks: word 2112 lies beyond the page's 2112 words"},
        {"X8_2048_64", R"({"word": 2048, "value": 511})", "socket 1.bad_marks: value 511 is wider than the 8-bit word"},
        {"X8_2048_64", R"({"word": 2048, "value": 256})", "value 256 is wider than the 8-bit word"},
        {"X8_2048_64", R"({"word": 2111, "value": 255})", nullptr},
        {"SAM_K521Hxxx_BGA", R"({"word": 1055, "value": "0xFFFF"})", nullptr},
        {"SAM_K521Hxxx_BGA", R"({"word": 1056})", "word 1056 lies beyond the page's 1056 words"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"device": ")") + c.device +
                                 R"(", "image": {"seed": 1, "blocks": 2}, "operations": ["PowerUp", "PowerDown"],
            "sockets": {"1": {"bad_blocks": [3], "bad_marks": [)" + c.mark + "]}}}";
        SCOPED_TRACE(text);
        const sim::JobSpec job = sim::ParseJob(text);
        if (c.error == nullptr) {
            EXPECT_EQ(sim::RunJob(job).ExitStatus(), 0);
            continue;
        }
        ExpectRefused([&] { sim::RunJob(job); }, c.error);
    }
}

// On the command line: a refused value or mark ends with exit status 2 and its
// message before the job runs; a decimal text with a leading zero selects that scheme.
TEST(JobValuesTest, NandprogRefusesBadValuesWithExitTwo) {
    const test::TempFolder tmp;
    const std::string road = R"("image": {"seed": 1, "blocks": 2}, "operations": ["PowerUp", "PowerDown"])";
    const struct {
        std::string job;
        int status;
        std::string shown;
    } cases[] = {
        {R"({"settings": {"Verify Level": "-1"}, )" + road + "}", 2, R"(setting "Verify Level": "-1" is negative)"},
        {R"({"device": "X8_2048_64", "sockets": {"1": {"bad_blocks": [3], "bad_marks": [{"word": 999999}]}}, )" + road +
             "}",
         2, "word 999999 lies beyond the page's 2112 words"},
        {R"({"device": "X8_2048_64", "sockets": {"1": {"bad_blocks": [3], "bad_marks": [{"word": 2048, "value": 511}]}}, )" +
             road + "}",
         2, "value 511 is wider than the 8-bit word"},
        {R"({"settings": {"Bad block handling type": "026"}, )" + road + "}", 2,
         "Bad blocking scheme = Qualcomm Multiple Partition style"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        const test::Command run = test::RunNandprog("run " + test::WriteText(tmp.Path("job.json"), c.job));
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    }
}

// An operation that a host error ended has no result of its own: the JSON
// shows the error's code, never ALG_OK's 0.
TEST(JobValuesTest, ErrorEndedOperationShowsTheErrorsCode) {
    sim::JobSpec job = sim::DefaultJob();
    job.settings["Verify Level"] = 75;
    const sim::JobResult r = sim::RunJob(job);
    ASSERT_FALSE(r.operations.empty());
    EXPECT_EQ(r.operations.back().result, 553);
    const nlohmann::json doc = nlohmann::json::parse(sim::JobResultJson(r));
    const nlohmann::json& op = doc["operations"].back();
    EXPECT_EQ(op["name"], "Initialize");
    EXPECT_EQ(op["result"], 553);
    EXPECT_EQ(op["result_name"], "error");
    EXPECT_EQ(op["error"]["code"], 553);
    EXPECT_EQ(op["error"]["message"], "Unexpected setting for Verify Level");
}

}  // namespace
