#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFiles.h"

namespace test {

// A folder of one test's own in the test temporary folder, removed with all
// that the test wrote into it when it goes out of scope.
class TempFolder {
public:
    TempFolder() : m_path(TempPath("folder-" + std::to_string(NextId()))) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    // Writes `bytes` to the file `name` in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    static int NextId() {
        static std::atomic<int> next{0};
        return next++;
    }

    std::string m_path;
};

}  // namespace test
