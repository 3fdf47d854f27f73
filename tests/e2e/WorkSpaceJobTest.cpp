// The host's work space: by default large enough for the schemes that keep
// whole image blocks there ("Quillmere2", 51 and 65, on the 2048-block small-page
// device their maps fit), a job's "work_space" sets it, and a space one byte
// short of what the layout needs ends Initialize with 545. The Quillmere2
// jobs run through nandprog over the whole road with every socket's flash and
// the read-back checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NandprogRun.h"
#include "base/ByteOrder.h"
#include "stdnand/devices/DeviceFiles.h"
#include "support/JobImage.h"
#include "support/TempFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kDevice = "X8_512_16_2048B";  // 2048 blocks of 32 pages of 512 + 16 bytes
constexpr uint32_t kPages = 32;
constexpr uint32_t kPageBytes = 528;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;
constexpr uint32_t kBlockMain = kPages * 512;  // flash address of block b: b * kBlockMain
constexpr uint32_t kImageBlocks = 200;

struct Quillmere2Case {
    const char* name;
    uint32_t id;
    uint32_t languages;          // 0: the scheme has no language groups (51)
    uint32_t slots;              // block slots of the work space the layout needs
    uint32_t empty_first, empty_last;  // image blocks between the runs and the lone block: empty
    std::vector<uint32_t> tables;      // the fixed area's address table and code blocks, here without entries
};

const Quillmere2Case kCases[] = {
    {"Id51", 51, 0, 100, 82, 191, {79, 80}},
    {"Id65FourLanguages", 65, 4, 20 + 30 * 4, 88, 127, {80, 81, 84, 85}},
};

void PrintTo(const Quillmere2Case& c, std::ostream* os) { *os << c.name; }

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Image(const Quillmere2Case& c) {
    Bytes image = test::RandomJobImage(kImageBlocks, c.id, *FindDeviceFile(kDevice));
    auto erase = [&](uint32_t b) { std::fill_n(image.begin() + size_t{b} * kBlockBytes, kBlockBytes, 0xFF); };
    for (uint32_t b = c.empty_first; b <= c.empty_last; ++b) erase(b);
    for (uint32_t b : c.tables) erase(b);
    return image;
}

// The job file of a case; `work_space` 0: the host's default.
std::string JobText(const Quillmere2Case& c, const std::string& image_file, const std::string& operations,
                    uint32_t work_space = 0) {
    std::string settings = R"("Bad block handling type": )" + std::to_string(c.id);
    if (c.languages != 0) settings += R"(, "Quillmere2 - language cnt": )" + std::to_string(c.languages);
    std::string text = R"({"device": ")" + std::string(kDevice) + R"(", "settings": {)" + settings +
                       R"(}, "image": {"file": ")" + image_file + R"("}, "operations": )" + operations;
    if (work_space != 0) text += R"(, "work_space": )" + std::to_string(work_space);
    return text + "}";
}

Bytes PageOf(const Bytes& bytes, uint32_t block, uint32_t page) {
    const auto at = bytes.begin() + static_cast<long>(size_t{block} * kBlockBytes + size_t{page} * kPageBytes);
    return Bytes(at, at + kPageBytes);
}

// A socket's flash without bad blocks: the image in place but for the
// management pages (page 0 of blocks 0 and 65), erased past the image.
void ExpectFlash(const Bytes& flash, const Bytes& image, int socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    ASSERT_EQ(flash.size(), size_t{2048} * kBlockBytes);
    for (uint32_t b = 0; b < kImageBlocks; ++b)
        for (uint32_t p = 0; p < kPages; ++p) {
            const Bytes page = PageOf(flash, b, p);
            if ((b == 0 || b == 65) && p == 0) {
                EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Quillmere2") << "block " << b;
                EXPECT_EQ(LoadBE32(&page[10]), 1 * kBlockMain) << "index 0: the first good block from 1";
                EXPECT_EQ(LoadBE32(&page[14]), 65 * kBlockMain) << "index 1: block 65";
            } else if (page != PageOf(image, b, p)) {
                ADD_FAILURE() << "block " << b << " page " << p << " is not the image's";
                return;
            }
        }
    EXPECT_TRUE(std::all_of(flash.begin() + size_t{kImageBlocks} * kBlockBytes, flash.end(),
                            [](uint8_t v) { return v == 0xFF; }))
        << "nothing past the image";
}

class Quillmere2NandprogTest : public ::testing::TestWithParam<Quillmere2Case> {};

TEST_P(Quillmere2NandprogTest, DefaultWorkSpaceServesTheWholeRoad) {
    const Quillmere2Case& c = GetParam();
    const test::TempFolder tmp;
    const Bytes image = Image(c);
    const std::string image_file = test::WriteText(tmp.Path("image.bin"), std::string(image.begin(), image.end()));
    const std::string job = test::WriteText(
        tmp.Path("job.json"),
        JobText(c, image_file,
                R"(["PowerUp", "IDCheck", "Erase", "BlankCheck", "Program", "Verify", "Read", "PowerDown"])"));
    const std::string read_file = tmp.Path("read.bin");
    const test::Command run = test::RunNandprog("run " + job + " --json --dump " + tmp.Path() + " --read " + read_file, false);
    ASSERT_EQ(run.status, 0) << run.out;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    ASSERT_EQ(doc["operations"].size(), 8u);
    for (const auto& op : doc["operations"])
        EXPECT_EQ(op["result_name"], op["name"] == "IDCheck" ? "true" : "ALG_OK") << op["name"];
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(doc["sockets"][std::to_string(s)]["status"], "pass") << s;

    std::vector<Bytes> flash;
    for (int s = 1; s <= 4; ++s) {
        flash.push_back(ReadFile(tmp.Path("socket-" + std::to_string(s) + ".bin")));
        ExpectFlash(flash.back(), image, s);
    }
    // Read returns socket 1's flash of each image block; the empty blocks all
    // translate to the lone block after the runs and are left aside here.
    const Bytes read = ReadFile(read_file);
    ASSERT_EQ(read.size(), image.size());
    for (uint32_t b = 0; b < kImageBlocks; ++b) {
        if (b >= c.empty_first && b <= c.empty_last) continue;
        for (uint32_t p = 0; p < kPages; ++p)
            ASSERT_TRUE(PageOf(read, b, p) == PageOf(flash[0], b, p)) << "block " << b << " page " << p;
    }
}

// "work_space" gives the host's space: the layout's own size runs, one byte
// less ends Initialize with 545.
TEST_P(Quillmere2NandprogTest, WorkSpaceOfTheJobIsWhatTheSchemeGets) {
    const Quillmere2Case& c = GetParam();
    const test::TempFolder tmp;
    const Bytes image = Image(c);
    const std::string image_file = test::WriteText(tmp.Path("image.bin"), std::string(image.begin(), image.end()));
    const uint32_t need = c.slots * kBlockBytes;
    const struct {
        uint32_t work_space;
        int status;
    } sizes[] = {{need, 0}, {need - 1, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.work_space);
        const std::string job =
            test::WriteText(tmp.Path("job.json"), JobText(c, image_file, R"(["PowerUp", "PowerDown"])", size.work_space));
        const test::Command run = test::RunNandprog("run " + job + " --json", false);
        EXPECT_EQ(run.status, size.status) << run.out;
        const nlohmann::json doc = nlohmann::json::parse(run.out);
        const nlohmann::json& last = doc["operations"].back();
        if (size.status == 0) {
            EXPECT_EQ(last["name"], "PowerDown");
            continue;
        }
        EXPECT_EQ(last["name"], "Initialize");
        EXPECT_EQ(last["result"], 545);
        EXPECT_EQ(last["error"]["code"], 545);
        EXPECT_EQ(last["error"]["message"], "Work Space not large enough, check Database !!!");
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Quillmere2NandprogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Quillmere2Case>& info) { return std::string(info.param.name); });

}  // namespace
