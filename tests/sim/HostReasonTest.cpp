// The reason the host gives each socket-failure report and raised error: the
// event-log line the algorithm posted with it, at the same simulated time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/SimHost.h"

namespace {

// Plays short scripts of posts, failure reports, raised errors and time steps against a fresh
// simulated host, then compares the reasons it recorded with the expected ones. Simulated time is
// what ties a line to a report, so the position of a 't' step decides most outcomes. A failure's
// reason is read from the host once the script has ended, an error's from the exception as it is
// caught. A last test covers two other records: program blocks taken and settings asked for.
constexpr AlgorithmTypes::DEV_OP_E READ = AlgorithmTypes::READ;

// One step of the algorithm: post a line, report a failure, raise an error, or let time pass.
struct Step {
    char what;  // 'p' post, 'f' fail a socket, 'e' raise, 't' time passes
    const char* text = "";
};

struct ReasonCase {
    const char* name;
    std::vector<Step> steps;
    // An empty string stands for a report that no line explains.
    std::vector<std::string> reasons;  // of the reports in order
    // An empty string here means an error was raised without a reason, which differs from nullptr.
    const char* error_reason;          // of the raised error, nullptr: none raised
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class HostReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(HostReasonTest, IsTheLinePostedWithTheReport) {
    const ReasonCase& c = GetParam();
    sim::SimClock clock;
    sim::SimHost host(clock);
    // This marker keeps "nothing raised" apart from an error whose reason is empty.
    std::string error_reason = "(none raised)";
    for (const Step& s : c.steps) {
        if (s.what == 'p') host.EvtLogPost(s.text);
        if (s.what == 'f') host.SocketFailSet(READ, 1, 0, 1);
        if (s.what == 't') clock.AdvanceNs(200);
        if (s.what == 'e') {
            try {
                host.ExceptionThrow(553, 1, "x.cpp", s.text);
            } catch (const sim::HostException& e) {
                error_reason = e.reason;
            }
        }
    }
    // Collected only after the last step, because a line posted after a report can still explain
    // it: in LineJustAfterWhenNoneBefore the line at 0 ns is too old for the failure at 200 ns,
    // and the one that follows at 200 ns is taken.
    std::vector<std::string> reasons;
    for (const sim::SocketFailure& f : host.SocketFailures()) reasons.push_back(f.reason);
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_EQ(error_reason, c.error_reason != nullptr ? c.error_reason : "(none raised)");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HostReasonTest,
    ::testing::Values(
        ReasonCase{"LineJustBeforeWithoutItsLineEnd", {{'p', "Not enough blocks in partition 1 on SKT 2 \n"}, {'f'}},
                   {"Not enough blocks in partition 1 on SKT 2"}, nullptr},
        ReasonCase{"EachSocketItsOwnLine", {{'p', "Skt3 short"}, {'f'}, {'p', "Skt2 short"}, {'f'}}, {"Skt3 short", "Skt2 short"},
                   nullptr},
        ReasonCase{"OneLineExplainsOneReport", {{'p', "once"}, {'f'}, {'f'}}, {"once", ""}, nullptr},
        ReasonCase{"LineJustAfterWhenNoneBefore", {{'p', "count = 256"}, {'t'}, {'f'}, {'p', "failed on socket(s): 3, "}},
                   {"failed on socket(s): 3,"}, nullptr},
        ReasonCase{"LinesApartInTimeExplainNothing", {{'p', "earlier"}, {'t'}, {'f'}, {'t'}, {'p', "later"}}, {""}, nullptr},
        ReasonCase{"ErrorSkipsItsOwnMessage",
                   {{'p', "Datafile has invalid bad block mark: blk=0, page=0\n"}, {'p', "m_DataWidth = 8\n"}, {'e', "m_DataWidth = 8\n"}},
                   {}, "Datafile has invalid bad block mark: blk=0, page=0"},
        ReasonCase{"ErrorAfterAFailureSharesItsLine", {{'p', "To many bad blocks on Skt3"}, {'f'}, {'e', "see eventlog"}},
                   {"To many bad blocks on Skt3"}, "To many bad blocks on Skt3"},
        ReasonCase{"ErrorWithoutALine", {{'p', "earlier"}, {'t'}, {'e', "no line"}}, {}, ""}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// Of blocks 1 to 6 only 2 and 4 count: 1 is asked for before recording starts and 6 after it
// stops, 3 is disabled, and 5 is asked for on the erase list.
TEST(HostRecordsTest, ProgramBlocksTakenOnlyWhileRecordingAndKindsOfSettingsAsked) {
    sim::SimClock clock;
    sim::SimHost host(clock);
    host.PresetBlockList(BLOCK_PROGRAM, 3, 1, false);
    host.BlockEnableGet(BLOCK_PROGRAM, 1);
    host.RecordProgramBlocksTaken(true);
    for (uint32_t b : {2u, 3u, 4u}) host.BlockEnableGet(BLOCK_PROGRAM, b);
    host.BlockEnableGet(BLOCK_ERASE, 5);
    host.RecordProgramBlocksTaken(false);
    host.BlockEnableGet(BLOCK_PROGRAM, 6);
    EXPECT_EQ(host.ProgramBlocksTaken(), (std::set<uint32_t>{2, 4})) << "enabled program-list blocks while recording";

    // Neither setting exists, yet both asks are recorded, with a flag that tells text from number.
    uint32_t v = 0;
    char* text = nullptr;
    host.SFValueGet("A number", &v);
    host.SFStringGet("A text", &text);
    ASSERT_EQ(host.SettingAsks().size(), 2u);
    EXPECT_EQ(host.SettingAsks()[0].name, "A number");
    EXPECT_FALSE(host.SettingAsks()[0].text);
    EXPECT_TRUE(host.SettingAsks()[1].text);
}

}  // namespace
