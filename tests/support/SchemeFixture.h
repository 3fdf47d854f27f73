// Test fixture for bad-block schemes: a scheme built by ID on the stand-in
// host with a chosen geometry, settings and bad blocks per socket, and helpers
// that show what it does (translation per DUT, page data, program and erase
// lists, event log, socket failures, raised errors).
//
//   class SkipTest : public bbtest::SchemeFixture {};
//   TEST_F(SkipTest, SkipsBadBlocks) {
//       Build(1, Geometry::X8LargePage().Blocks(1024));
//       ReportBadBlocks({{2, {10, 11, 13}}});         // DUT 2 = operator socket 2
//       EXPECT_EQ(Translation(2, 9, 4), (Blocks{9, 12, 14, 15}));
//   }
//
// DUTs are indexed 0 to 3 (DUT i is operator socket 4 - i). Every DUT is
// active unless ActiveDuts() says otherwise. The scheme is destroyed with
// DeleteObj when the test ends (or by Destroy()).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "sim/host/HostException.h"
#include "sim/host/SimHost.h"

namespace sim {
class SimProgrammer;
}

namespace bbtest {

using Blocks = std::vector<uint32_t>;
// Bad blocks by DUT index.
using BadBlocksByDut = std::map<int, Blocks>;

// Bytes from .. from + n - 1 of a page.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& page, size_t from, size_t n) {
    return std::vector<uint8_t>(page.begin() + from, page.begin() + from + n);
}

// The DUT index of an operator socket (1 to 4).
constexpr int DutOfSocket(int socket) { return MAX_SOCKET_NUM - socket; }

// Device and image geometry, with the other values a scheme is built from.
struct Geometry {
    uint8_t bus_width = 16;
    uint32_t main_words = 1024;
    uint32_t spare_words = 32;
    uint32_t blocks = 1024;
    uint32_t pages = 64;
    uint32_t bad_max = 20;
    uint32_t image_blocks = 1024;
    uint32_t die_start = 0, die_img_start = 0, die_end = 0, die_img_end = 0;
    uint32_t whole_max_size = 0;

    // This build's device: x16, 1024 + 32 words per page, 1024 blocks of 64 pages, 20 bad blocks.
    static Geometry BuildDevice() { return Geometry(); }
    // x8 large page: 2048 + 64 bytes, 64 pages per block.
    static Geometry X8LargePage() { return Geometry().Bus(8).Page(2048, 64); }
    // x8 small page: 512 + 16 bytes, 32 pages per block.
    static Geometry X8SmallPage() { return Geometry().Bus(8).Page(512, 16).Pages(32); }
    // x16 large page: 1024 + 32 words (2112 bytes).
    static Geometry X16LargePage() { return Geometry(); }
    // The geometry of a device file (DeviceFiles.h), e.g. Geometry::Of("X8_512_16").
    static Geometry Of(const std::string& device);

    Geometry& Bus(uint8_t bits) { bus_width = bits; return *this; }
    Geometry& Page(uint32_t main, uint32_t spare) { main_words = main; spare_words = spare; return *this; }
    // Device blocks; the image follows unless ImageBlocks() is given afterwards.
    Geometry& Blocks(uint32_t n) { blocks = n; image_blocks = n; return *this; }
    Geometry& ImageBlocks(uint32_t n) { image_blocks = n; return *this; }
    Geometry& Pages(uint32_t n) { pages = n; return *this; }
    Geometry& BadMax(uint32_t n) { bad_max = n; return *this; }
    Geometry& Die(uint32_t start, uint32_t img_start, uint32_t end, uint32_t img_end) {
        die_start = start; die_img_start = img_start; die_end = end; die_img_end = img_end; return *this;
    }
    Geometry& WholeMaxSize(uint32_t n) { whole_max_size = n; return *this; }

    uint32_t WordBytes() const { return bus_width / 8u; }
    uint32_t PageBytes() const { return (main_words + spare_words) * WordBytes(); }
    uint32_t BlockBytes() const { return PageBytes() * pages; }
    BadBlockMgr::BB_SCHEME_PARAMS Params(FlashProgAPI* host) const;
};

// A geometry in test names and messages: "x8 2048+64 64p 1024b".
inline void PrintTo(const Geometry& g, std::ostream* os) {
    *os << "x" << int{g.bus_width} << " " << g.main_words << "+" << g.spare_words << " " << g.pages << "p " << g.blocks << "b";
}

// One page as a scheme hands it out.
struct PageData {
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* data[MAX_SOCKET_NUM];
    // The pointer that serves DUT i (entry 0 in the common mode).
    uint8_t* For(int dut) const { return mode == BadBlockMgr::DATA_MODE_COMMON ? data[0] : data[dut]; }
};

class SchemeFixture : public ::testing::Test {
protected:
    SchemeFixture();
    ~SchemeFixture() override;
    void TearDown() override;

    sim::SimHost& Host();
    void Setting(const std::string& name, uint32_t value);
    void Text(const std::string& name, const std::string& text);
    // Active DUTs (bit i = DUT i) as LM_Phapi reports them.
    void ActiveDuts(uint16_t mask);

    // Builds the scheme with "Bad block handling type" = id (Construct only).
    BadBlockMgr* Construct(uint32_t id, const Geometry& geometry = Geometry());
    // Construct, then the scheme's Initialize, as StdNand's set-up does.
    BadBlockMgr* Build(uint32_t id, const Geometry& geometry = Geometry());
    BadBlockMgr* Scheme() { return m_scheme; }
    const Geometry& Geo() const { return m_geometry; }
    // Destroys the scheme in place and pops its pool block.
    void Destroy();
    // Checks the life of scheme `id`: Construct posts "Bad blocking scheme = "
    // and its `name`; Destroy logs its own `dtor_line` first, the base's last.
    void ExpectNamedLifetime(uint32_t id, const std::string& name, const std::string& dtor_line);

    // The power-up hand-over: NewDevicesNotify, ReportBadBlock per bad block
    // in block order, ReportBackBadBlock, PostBadBlockInfo, BadBlocksReadNotify.
    // Returns BadBlocksReadNotify's answer (true: the job cannot go on).
    bool ReportBadBlocks(const BadBlocksByDut& bad);
    // The per-block bad-block bytes of the last report (bit i = bad on DUT i).
    const std::vector<uint8_t>& BadBlockInfo() const { return m_bad_info; }

    // Physical blocks of one logical block, per DUT.
    Blocks Translate(uint32_t logical);
    // Physical blocks of DUT `dut` for logical blocks first .. first + count - 1.
    Blocks Translation(int dut, uint32_t first, uint32_t count);
    // A readable table: one line per logical block, "L: p0 p1 p2 p3".
    std::string TranslationTable(uint32_t first, uint32_t count);

    // The image: a fixed pattern over the geometry's image blocks unless
    // SetImage gives one (bytes beyond it read 0xFF). Image() materialises the
    // pattern (mind large geometries); windows do not need it. The host's
    // image size (information text 18) is that of the image set.
    std::vector<uint8_t>& Image();
    void SetImage(std::vector<uint8_t> image);
    // A window over the image from block `first` for `count` blocks (up to the image's end).
    ImagePageInfo Window(uint32_t first = 0, uint32_t count = UINT32_MAX);
    PageData Page(uint32_t block, uint32_t page, ImagePageInfo& window);
    PageData Page(uint32_t block, uint32_t page);
    // The bytes the scheme hands out for DUT `dut` (NumWordsProgPerPageGet
    // words); empty when the scheme writes nothing there.
    std::vector<uint8_t> PageBytes(int dut, uint32_t block, uint32_t page);
    // The image's own bytes of a page (main + spare).
    std::vector<uint8_t> ImagePage(uint32_t block, uint32_t page);

    // Device blocks enabled in the host's program (kind 1) or erase (kind 0) list.
    Blocks ProgramList();
    Blocks EraseList();
    // The physical blocks StdNand would program on DUT `dut`: every logical
    // block below NumBlocksProgGet that the program list enables, translated.
    Blocks ProgrammedBlocks(int dut);

    const std::vector<std::string>& EventLog();
    // Event-log lines that start with `prefix`.
    std::vector<std::string> EventLines(const std::string& prefix);
    const std::vector<sim::SocketFailure>& SocketFailures();
    // Runs `action`; the error it raised through the host, if any.
    std::optional<sim::HostException> ErrorOf(const std::function<void()>& action);

    // The debug output so far, line by line.
    std::vector<std::string> DebugLines();
    void ClearDebug();

    // Live blocks of the aligned buffer pool.
    static int PoolBlocks();

private:
    std::unique_ptr<sim::SimProgrammer> m_programmer;
    Geometry m_geometry;
    BadBlockMgr::BB_SCHEME_PARAMS m_params{};
    BadBlockMgr* m_scheme = nullptr;
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_bad_info;
};

}  // namespace bbtest
