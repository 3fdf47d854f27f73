#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test {

// A folder of its own in the test temporary folder, removed with all it holds
// when the object goes (also when the test fails): CTest runs test cases, and
// other build trees their tests, side by side, and none leaves files behind.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "nandalg-" + std::to_string(::getpid()) + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
        m_dir = name.data();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_dir; }
    // A file name in the folder.
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // Writes `bytes` to the file `name` in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_dir;
};

// A file name in a folder of this process alone, removed when the process ends.
inline std::string TempPath(const std::string& name) {
    static TempFolder folder;
    return folder.Path(name);
}

}  // namespace test
