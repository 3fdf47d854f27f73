// Whole jobs with an image shorter than the device file's image blocks: the
// blocks a scheme generates past the image's end (table and marker blocks)
// reach the flash, and the job still programs, blank checks and verifies no
// more than the image's blocks and those generated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "support/TempFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t PAGES = 64;
constexpr uint32_t PAGE_BYTES = 2112;
constexpr uint32_t MAIN_BYTES = 2048;
constexpr uint32_t BLOCK_BYTES = PAGES * PAGE_BYTES;
constexpr uint32_t DEV_BLOCKS = 1024;
constexpr uint32_t IMAGE_BLOCKS = 40;

// Socket 2: the 20 bad blocks allowed, all far above the image; socket 3: one bad block inside it.
const Blocks kManyFarBad = [] {
    Blocks b;
    for (uint32_t k = 100; k < 120; ++k) b.push_back(k);
    return b;
}();
const Blocks kOneNearBad = {5};

// What one socket's flash must hold: the physical block of each logical image
// block, and the generated blocks page by page (a function of the page).
struct Expected {
    std::map<uint32_t, uint32_t> image;                           // physical block -> logical image block
    std::map<uint32_t, std::function<Bytes(uint32_t)>> generated;  // physical block -> page contents
};

// The k-th good block from 0 on (the skip position k).
uint32_t SkipPosition(const Blocks& bad, uint32_t k) {
    uint32_t b = 0;
    for (;; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        if (k-- == 0) return b;
    }
}

void ExpectFlash(const sim::NandDevice& device, const Bytes& image, const Blocks& bad, const Expected& expected,
                 int socket) {
    const Bytes erased(PAGE_BYTES, 0xFF);
    for (uint32_t b = 0; b < DEV_BLOCKS; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        for (uint32_t p = 0; p < PAGES; ++p) {
            Bytes want = erased;
            if (auto it = expected.image.find(b); it != expected.image.end()) {
                const size_t at = size_t{it->second} * BLOCK_BYTES + size_t{p} * PAGE_BYTES;
                std::copy_n(image.begin() + at, PAGE_BYTES, want.begin());
            } else if (auto g = expected.generated.find(b); g != expected.generated.end()) {
                want = g->second(p);
            }
            if (device.PageBytes(b, p) != want) {
                ADD_FAILURE() << "socket " << socket << " block " << b << " page " << p << " differs";
                return;
            }
        }
    }
}

// The Quelvarin table page of a socket with one bad block 5 (Mode4: entries
// from byte 19, 8-bit count; Mode5: from byte 20, 16-bit count).
Bytes QuelvarinTable(bool mode5, const Blocks& bad) {
    Bytes page(PAGE_BYTES, 0xFF);
    const std::string magic = mode5 ? "NAND002GMODE5" : "NAND128MMODE4";
    std::copy(magic.begin(), magic.end(), page.begin());
    page[13] = 0x00;
    const uint32_t first = mode5 ? 20 : 19;
    std::fill(page.begin() + 16, page.begin() + first, 0x00);
    page[16] = static_cast<uint8_t>(bad.size() + 1);
    for (size_t k = 0; k < bad.size(); ++k) {
        page[first + 2 * k] = static_cast<uint8_t>(bad[k]);
        page[first + 2 * k + 1] = static_cast<uint8_t>(bad[k] >> 8);
    }
    return page;
}

// The MT6516 marker block on this x16 device: the text pages (bytes 0-41
// swapped in pairs, the mark byte at spare word 24), the table page (32-bit
// entries, most significant byte first, zeros after), 0xFF elsewhere.
Bytes Mtk6516Page(uint32_t page, const Blocks& bad) {
    if (page == PAGES - 1) {
        Bytes table(PAGE_BYTES, 0x00);
        for (size_t k = 0; k < bad.size(); ++k)
            for (int j = 0; j < 4; ++j) table[4 * k + j] = static_cast<uint8_t>(bad[k] >> (24 - 8 * j));
        return table;
    }
    Bytes bytes(PAGE_BYTES, 0xFF);
    if (page != 0 && page != 1 && page != PAGES - 4 && page != PAGES - 2) return bytes;
    const char text[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    std::memcpy(bytes.data(), text, sizeof text);
    bytes[2 * (MAIN_BYTES / 2 + 24)] = 0x00;
    for (size_t k = 0; k < 42; k += 2) std::swap(bytes[k], bytes[k + 1]);
    return bytes;
}

struct Case {
    uint32_t id;
    // The socket's expected flash for its bad blocks.
    std::function<Expected(const Blocks&)> layout;
    uint32_t generated_blocks;  // blocks the scheme writes besides the image's
};

Expected QuelvarinLayout(bool mode5, const Blocks& bad) {
    Expected e;
    const Bytes table = QuelvarinTable(mode5, bad);
    e.generated[SkipPosition(bad, 0)] = [table](uint32_t) { return table; };
    for (uint32_t L = 0; L < IMAGE_BLOCKS; ++L) e.image[SkipPosition(bad, L + 1)] = L;
    return e;
}

Expected SkipLayout(const Blocks& bad) {
    Expected e;
    for (uint32_t L = 0; L < IMAGE_BLOCKS; ++L) e.image[SkipPosition(bad, L)] = L;
    return e;
}

const Case kCases[] = {
    {53, [](const Blocks& bad) { return QuelvarinLayout(false, bad); }, 1},
    {72, [](const Blocks& bad) { return QuelvarinLayout(true, bad); }, 1},
    {238,
     [](const Blocks& bad) {
         Expected e = SkipLayout(bad);
         e.generated[DEV_BLOCKS - 1] = [bad](uint32_t p) { return Mtk6516Page(p, bad); };
         return e;
     },
     1},
    {242, SkipLayout, 0},
};

// The whole road of the case's scheme over the short image.
void RunShortJob(const Case& c) {
    sim::JobSpec job = sim::DefaultJob();
    job.settings["Bad block handling type"] = c.id;
    job.image.blocks = IMAGE_BLOCKS;
    job.window_blocks = 16;
    job.operations = {"PowerUp", "IDCheck", "Erase", "BlankCheck", "Program", "Verify", "Read", "PowerDown"};
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) job.Socket(s) = {};
    job.Socket(2).bad_blocks = kManyFarBad;
    job.Socket(3).bad_blocks = kOneNearBad;
    const test::TempFolder tmp;
    sim::JobRunOptions options;
    options.read_file = tmp.Path("short_image_read.bin");
    std::vector<uint64_t> programs;
    options.inspect = [&](sim::SimProgrammer& prog) {
        const Bytes& image = prog.Host().Image();
        ASSERT_EQ(image.size(), size_t{IMAGE_BLOCKS} * BLOCK_BYTES);
        for (int s = 1; s <= MAX_SOCKET_NUM; ++s) {
            const Blocks& bad = job.Socket(s).bad_blocks;
            ExpectFlash(prog.Device(MAX_SOCKET_NUM - s), image, bad, c.layout(bad), s);
            programs.push_back(prog.Device(MAX_SOCKET_NUM - s).Programs());
        }
    };
    sim::JobResult r = sim::RunJob(job, options);
    ASSERT_TRUE(r.ran) << r.failure;
    for (const auto& op : r.operations)
        EXPECT_EQ(op.result_name, op.name == "IDCheck" ? "true" : "ALG_OK") << op.name << " " << sim::JobResultJson(r);
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s) EXPECT_TRUE(r.sockets[s - 1].pass) << "socket " << s;
    EXPECT_EQ(r.ExitStatus(), 0);
    // Only the image's blocks and the generated ones were programmed.
    for (uint64_t n : programs) EXPECT_EQ(n, uint64_t{IMAGE_BLOCKS + c.generated_blocks} * PAGES);
}

class ShortImageJobTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShortImageJobTest, GeneratedBlocksLandAndTheJobStaysShort) { RunShortJob(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Ids, ShortImageJobTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
