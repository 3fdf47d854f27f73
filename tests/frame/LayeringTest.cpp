// The module's layers: it sees the platform only through platform/, no source
// of the module includes the simulated programmer, and no source includes a
// header of a layer above its own. The build runs the same layering check
// (cmake/CheckLayering.cmake); this test holds the rule on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The module's layers, lowest first, with their folders; a folder below a
// layer's folder is that layer's unless it is a layer of its own.
struct Layer {
    const char* name;
    std::vector<std::string> dirs;
};
const std::vector<Layer> kLayers = {
    {"base", {"base"}},
    {"platform", {"platform"}},
    {"ecc", {"ecc"}},
    {"frame", {"frame", "include"}},  // the two include each other
    {"nandapi", {"nandapi"}},
    {"bbm", {"bbm"}},
    {"stdnand", {"stdnand"}},
    {"formats", {"bbm/formats"}},
    {"families", {"bbm/families"}},
    {"schemes", {"bbm/schemes"}},
};

// The rank in kLayers of the layer a folder (relative to the source root)
// belongs to, or -1 where it belongs to none.
int LayerOfDir(fs::path dir) {
    for (; !dir.empty(); dir = dir.parent_path()) {
        for (size_t rank = 0; rank < kLayers.size(); ++rank) {
            for (const auto& layer_dir : kLayers[rank].dirs) {
                if (dir == fs::path(layer_dir)) return static_cast<int>(rank);
            }
        }
    }
    return -1;
}

struct Include {
    fs::path file;  // relative to the source root
    int line;
    std::string header;
};

// The header an include line names ("x.h" or <x.h>), empty for any other line.
std::string IncludedHeader(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return "";
    const size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

// Calls visit for every include of every source of the module; returns the
// number of sources seen.
int ForEachModuleInclude(const std::function<void(const Include&)>& visit) {
    const fs::path root = NAND_SOURCE_DIR;
    int files = 0;
    for (const char* dir : {"base", "frame", "include", "platform", "nandapi", "bbm", "stdnand", "ecc"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                const std::string header = IncludedHeader(line);
                if (!header.empty()) visit({fs::relative(entry.path(), root), n, header});
            }
        }
    }
    return files;
}

TEST(LayeringTest, ModuleSourcesDoNotIncludeTheSimulation) {
    int files = ForEachModuleInclude([](const Include& inc) {
        EXPECT_NE(inc.header.rfind("sim/", 0), 0u) << inc.file << ":" << inc.line << ": " << inc.header;
    });
    EXPECT_GT(files, 0);
}

TEST(LayeringTest, NoSourceIncludesAHeaderOfAHigherLayer) {
    int files = ForEachModuleInclude([](const Include& inc) {
        const int own = LayerOfDir(inc.file.parent_path());
        ASSERT_GE(own, 0) << inc.file << " lies in no layer";
        const int header = LayerOfDir(fs::path(inc.header).parent_path());
        if (header < 0) return;  // a system or library header
        EXPECT_LE(header, own) << inc.file << ":" << inc.line << ": includes \"" << inc.header << "\" of layer "
                               << kLayers[header].name << ", above layer " << kLayers[own].name;
    });
    EXPECT_GT(files, 0);
}

}  // namespace
