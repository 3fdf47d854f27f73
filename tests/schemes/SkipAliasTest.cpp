// Plain skip schemes under other names: registry entries that build
// "Skip Bad Blocks" itself under their own ID, name and source file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

struct AliasCase {
    uint32_t id;
    const char* name;
    const char* file;
    const char* dtor = nullptr;  // the class's own destructor line, before BBMgr_Skip's
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << "ID " << c.id; }

class SkipAliasTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<AliasCase> {};

INSTANTIATE_TEST_SUITE_P(Aliases, SkipAliasTest,
                         ::testing::Values(AliasCase{23, "Morvek Navigation Skip", "BBMgr_Morvek_Nav_Skip.cpp",
                                                     "BBMgr_Morvek_Nav_Skip: dtor"},
                                           AliasCase{181, "Skip with Atmel BBM Largepage",
                                                     "BBMgr_Skip_Atmel_Largepage.cpp"},
                                           AliasCase{192, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC.cpp",
                                                     "BBMgr_Skip_Monahans_ECC: dtor"},
                                           AliasCase{251, "Skip BCH24-EC", "BBMgr_Skip_BCH24EC.cpp", "BBMgr_Skip_BCH24EC: dtor"},
                                           AliasCase{278, "Skip With 3 ByteECC", "BBMgr_Skip_With_3ByteECC.cpp"}),
                         [](const ::testing::TestParamInfo<AliasCase>& info) {
                             return "Id" + std::to_string(info.param.id);
                         });

TEST_P(SkipAliasTest, BuildsTheSkipSchemeUnderItsOwnName) {
    Build(GetParam().id);
    EXPECT_EQ(EventLines("Bad blocking scheme = "),
              (std::vector<std::string>{std::string("Bad blocking scheme = ") + GetParam().name}));
    ClearDebug();
    Destroy();
    std::vector<std::string> lines{"BBMgr_Skip: dtor", "BadBlockMgr: dtor"};
    if (GetParam().dtor != nullptr) lines.insert(lines.begin(), GetParam().dtor);
    EXPECT_EQ(DebugLines(), lines);
}

TEST_P(SkipAliasTest, TheListingNamesItsOwnFile) {
    ClearDebug();
    BadBlockMgr::GetAllBBSchemes();
    const auto lines = DebugLines();
    auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(std::string(GetParam().name) + " ") == 4;
    });
    ASSERT_NE(line, lines.end());
    EXPECT_NE(line->find(std::string("FileName=") + GetParam().file), std::string::npos) << *line;
}

TEST_P(SkipAliasTest, SameJobSameResultAsSkipBadBlocks) {
    const bbtest::BadBlocksByDut bad = {{1, {5, 6, 1000}}, {3, {17}}};
    // What a job shows of the scheme: its translations, its program list, and
    // the event-log lines of one power-up (a failed socket would stay failed for the second run).
    auto run = [&](uint32_t id) {
        Build(id);
        const size_t log_from = EventLog().size();
        ReportBadBlocks(bad);
        const std::vector<std::string> log(EventLog().begin() + log_from, EventLog().end());
        return std::make_tuple(TranslationTable(0, 1004), ProgrammedBlocks(1), log);
    };
    const auto skip = run(1);
    EXPECT_TRUE(run(GetParam().id) == skip);
    EXPECT_TRUE(SocketFailures().empty());
}

}  // namespace
