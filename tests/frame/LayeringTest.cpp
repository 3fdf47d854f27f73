// The module sees the platform only through platform/: no source of the
// module includes the simulated programmer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(LayeringTest, ModuleSourcesDoNotIncludeTheSimulation) {
    const fs::path root = NAND_SOURCE_DIR;
    int files = 0;
    for (const char* dir : {"frame", "include", "platform", "nandapi", "bbm", "stdnand", "ecc"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                bool includes_sim = line.find("#include") != std::string::npos &&
                                    (line.find("\"sim/") != std::string::npos || line.find("<sim/") != std::string::npos);
                EXPECT_FALSE(includes_sim) << entry.path() << ":" << n << ": " << line;
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
