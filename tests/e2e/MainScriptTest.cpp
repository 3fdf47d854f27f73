// scripts/main.sh: the set-up (dependencies, build) reports on stderr, so that
// stdout is the main job's alone and `scripts/main.sh --json` prints one JSON
// object. The script runs here from a copy of the scripts folder whose set-up
// steps only print and whose build/tools/nandprog is this build's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "NandprogRun.h"
#include "support/TempFiles.h"

namespace {

namespace fs = std::filesystem;

// A tree like the project's: scripts/main.sh itself, set-up steps that print
// what the real ones print, the nandprog of this build.
void MakeTree(const test::TempFolder& tmp) {
    fs::create_directories(tmp.Path("scripts"));
    fs::create_directories(tmp.Path("build/tools"));
    fs::copy_file(std::string(NANDALG_SCRIPTS_DIR) + "/main.sh", tmp.Path("scripts/main.sh"));
    test::WriteText(tmp.Path("scripts/deps.sh"), "#!/usr/bin/env bash\necho 'Reading package lists... Done'\n");
    test::WriteText(tmp.Path("scripts/build.sh"), "#!/usr/bin/env bash\necho '[1/2] Building CXX object tools/nandprog.cpp.o'\n"
                                                   "echo '[2/2] Linking CXX executable tools/nandprog'\n");
    test::WriteText(tmp.Path("build/tools/nandprog"), "#!/usr/bin/env bash\nexec " + std::string(NANDPROG_PATH) + " \"$@\"\n");
    for (const char* f : {"scripts/main.sh", "scripts/deps.sh", "scripts/build.sh", "build/tools/nandprog"})
        fs::permissions(tmp.Path(f), fs::perms::owner_all, fs::perm_options::add);
}

TEST(MainScriptTest, JsonOnStdoutIsTheJobsAloneAndTheSetUpGoesToStderr) {
    const test::TempFolder tmp;
    MakeTree(tmp);
    const test::Command job = test::RunCommand(tmp.Path("scripts/main.sh") + " --json 2>/dev/null");
    ASSERT_EQ(job.status, 0) << job.out;
    nlohmann::json doc;
    ASSERT_NO_THROW(doc = nlohmann::json::parse(job.out)) << job.out;
    EXPECT_EQ(doc["exit_status"], 0);
    EXPECT_EQ(doc["operations"][0]["name"], "PowerUp");

    const test::Command setup = test::RunCommand(tmp.Path("scripts/main.sh") + " --json 2>&1 >/dev/null");
    EXPECT_NE(setup.out.find("Reading package lists... Done"), std::string::npos) << setup.out;
    EXPECT_NE(setup.out.find("[2/2] Linking CXX executable tools/nandprog"), std::string::npos) << setup.out;
}

}  // namespace
