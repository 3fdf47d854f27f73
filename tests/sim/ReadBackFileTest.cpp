// The image read back reaches its file only when committed: the named file
// then holds exactly the windows Read filled, is still what it was (a file
// with its mode, a link to a file, a device), and no file of the way there is
// left beside it; without the commit the named file is as it was.
#include "sim/host/ReadBackFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kWindow = 5000;
constexpr size_t kBytes = 3 * kWindow - 1000;  // the last window is short

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills every window as Read would: byte k of the image is k * 7 + 1; the
// last window is left part erased.
std::string FillWindows(sim::ReadBackFile& file) {
    std::string expected;
    for (size_t offset = 0; offset < kBytes; offset += kWindow) {
        const size_t n = std::min(kWindow, kBytes - offset);
        uint8_t* window = file.Window(offset, n);
        for (size_t k = 0; k < n; ++k) EXPECT_EQ(window[k], 0xFF) << "window at " << offset << " not erased";
        const size_t filled = offset + n == kBytes ? n / 2 : n;
        for (size_t k = 0; k < filled; ++k) window[k] = static_cast<uint8_t>((offset + k) * 7 + 1);
        file.Filled();
        for (size_t k = 0; k < n; ++k) expected += static_cast<char>(window[k]);
    }
    return expected;
}

// The folder holds only these names.
void ExpectOnly(const test::TempFolder& tmp, std::vector<std::string> names) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(tmp.Path())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
}

TEST(ReadBackFileTest, ANewFileHoldsTheWindowsOnceCommitted) {
    const test::TempFolder tmp;
    const std::string path = tmp.Path("read.bin");
    sim::ReadBackFile file(path, kBytes);
    const std::string expected = FillWindows(file);
    EXPECT_FALSE(fs::exists(path)) << "the named file appears only at the commit";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(path), expected);
    ExpectOnly(tmp, {"read.bin"});
}

TEST(ReadBackFileTest, AnExistingFileKeepsItsModeAndTakesTheNewBytes) {
    const test::TempFolder tmp;
    const std::string path = tmp.Write("read.bin", std::string(3 * kBytes, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    sim::ReadBackFile file(path, kBytes);
    const std::string expected = FillWindows(file);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    ExpectOnly(tmp, {"read.bin"});
}

TEST(ReadBackFileTest, WithoutACommitTheNamedFileStaysAsItWas) {
    const test::TempFolder tmp;
    const std::string path = tmp.Write("read.bin", "what was there");
    {
        sim::ReadBackFile file(path, kBytes);
        FillWindows(file);
    }
    EXPECT_EQ(ReadAll(path), "what was there");
    ExpectOnly(tmp, {"read.bin"});
    {
        sim::ReadBackFile file(tmp.Path("new.bin"), kBytes);
        FillWindows(file);
    }
    ExpectOnly(tmp, {"read.bin"});
}

TEST(ReadBackFileTest, ALinkStaysALinkToTheFileThatTakesTheBytes) {
    const test::TempFolder tmp;
    const std::string target = tmp.Write("target.bin", "old");
    const std::string link = tmp.Path("read.bin");
    fs::create_symlink(target, link);
    sim::ReadBackFile file(link, kBytes);
    const std::string expected = FillWindows(file);
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target), expected);
    ExpectOnly(tmp, {"read.bin", "target.bin"});
}

TEST(ReadBackFileTest, ADeviceTakesTheBytesInPlace) {
    sim::ReadBackFile file("/dev/null", kBytes);
    FillWindows(file);
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ReadBackFileTest, AFileThatCannotBeWrittenFailsTheCommit) {
    const test::TempFolder tmp;
    sim::ReadBackFile file(tmp.Path("missing-folder/read.bin"), kBytes);
    FillWindows(file);
    EXPECT_FALSE(file.Commit());
}

}  // namespace
