// The partitioned controller table schemes (173, 220, 234, 252, 270) in whole
// jobs on the simulated programmer: partitions skipped on each socket, each
// socket's table pages where the member places them (record, map and sector
// codes field by field), the tables read back at the next power-up, a socket
// without tables among sockets with tables, and the table area's bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ecc/ControllerHamming.h"
#include "ecc/NfcReedSolomon.h"
#include "ecc/RowParityHamming24.h"
#include "support/HostErrors.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::operator+;
using test::QmpPartitions;

constexpr uint32_t kTop = test::SchemeJobTest::DEV_BLOCKS - 1;  // 1023
constexpr uint32_t kPageBytes = test::SchemeJobTest::PAGE_BYTES;

enum class Layout { MapFirst, Interleaved };
enum class Code { Hamming3Byte, Imx35, Imx25, HammingV1 };
enum class MapAt { Contiguous, SkipSpares, TwoSectors };

struct Member {
    const char* name;
    uint32_t id;
    Layout layout;
    Code code;
    MapAt map;
    test::Settings settings;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // logical runs the host programs
    bool image_template;   // the image brings the table page's template (the map-first member that keeps it)
    bool other_pages_unprogrammed;
};

void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

// Partition 0: 0..9 (8 blocks), 1: 10..29 (16 blocks), then the member's table partition.
std::vector<Member> Members() {
    const test::QmpPart p0{0, 9, 8}, p1{10, 29, 16};
    const test::Settings detection{{"bad block detection", 2}};
    return {
        {"IMX_ECC_BBT", 173, Layout::MapFirst, Code::Hamming3Byte, MapAt::Contiguous,
         QmpPartitions({p0, p1, {kTop, kTop, 1}}) + detection, {{0, 8}, {10, 16}, {kTop, 1}}, true, false},
        {"IMX27", 270, Layout::MapFirst, Code::Hamming3Byte, MapAt::Contiguous, QmpPartitions({p0, p1}) + detection,
         {{0, 8}, {10, 16}}, false, true},
        {"IMX35", 220, Layout::Interleaved, Code::Imx35, MapAt::SkipSpares,
         QmpPartitions({p0, p1, {1016, kTop, 2}}) + detection + test::Settings{{"BBT Enabled", 0}},
         {{0, 8}, {10, 16}, {kTop - 1, 1}}, false, false},
        {"MECC", 234, Layout::Interleaved, Code::HammingV1, MapAt::TwoSectors,
         QmpPartitions({p0, p1, {1016, kTop, 2}}) + detection, {{0, 8}, {10, 16}, {kTop - 1, 1}}, false, false},
        {"IMX25", 252, Layout::Interleaved, Code::Imx25, MapAt::TwoSectors,
         QmpPartitions({p0, p1, {1016, kTop, 4}}) + detection, {{0, 8}, {10, 16}, {kTop - 3, 4}}, false, false},
    };
}

uint32_t MapOffset(MapAt at, uint32_t k) {
    switch (at) {
        case MapAt::SkipSpares: return k + 16 * (k / 512);
        case MapAt::TwoSectors: return k < 512 ? k : k + 16;
        case MapAt::Contiguous: break;
    }
    return k;
}

void SwapPairs(Bytes& b) {
    for (size_t j = 0; j + 1 < b.size(); j += 2) std::swap(b[j], b[j + 1]);
}

// The table page a socket with these bad blocks gets, in flash order (on x16
// devices the page is built in bytes and each word's bytes exchanged).
Bytes ExpectedTable(const Member& m, const Blocks& bad, bool main, const Bytes& image_page,
                    uint32_t page_bytes = kPageBytes, bool x16 = true) {
    const char* pattern = main ? "Bbt0" : "1tbB";
    Bytes page(page_bytes, 0xFF);
    if (m.layout == Layout::MapFirst) {
        const uint32_t s = 1024 / 4;  // main-area words / 4
        if (m.image_template) page = image_page;
        std::fill(page.begin(), page.begin() + s, 0xFF);
        std::memcpy(&page[s], pattern, 4);
        page[s + 4] = 0x01;
        page[s + 5] = 0xFF;
        for (uint32_t b : bad) page[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
        SwapPairs(page);
        const uint32_t sector = make_ecc_512byte(page.data());
        const uint32_t record = make_ecc_3byte(&page[s]);
        page[s + 6] = static_cast<uint8_t>(sector);
        page[s + 7] = static_cast<uint8_t>(sector >> 8);
        page[s + 8] = static_cast<uint8_t>(sector >> 16);
        page[s + 9] = static_cast<uint8_t>(record);
        page[s + 10] = static_cast<uint8_t>(record >> 8);
        return page;
    }
    std::memcpy(&page[512], pattern, 4);
    page[516] = 0x01;
    const uint8_t main_parity[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
    const uint8_t mirror_parity[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
    std::memcpy(&page[519], main ? main_parity : mirror_parity, 9);
    for (uint32_t b : bad) page[MapOffset(m.map, b / 4)] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
    if (x16) SwapPairs(page);
    const int sectors = m.code == Code::Imx35 ? 4 : m.code == Code::HammingV1 ? 2 : 1;
    for (int s = 0; s < sectors; ++s) {
        uint8_t* at = &page[528 * s];
        if (m.code == Code::HammingV1) {
            ComputeECC_V1(page.data(), at + 519, 528 * s);
        } else {
            at[519] = 0xFF;
            uint8_t parity[9];
            if (m.code == Code::Imx35) {
                ComputeNFC_ECC_IMX35(page.data(), parity, 528 * s);
            } else {
                ComputeNFC_ECC_IMX25(page.data(), parity, 528 * s);
            }
            std::memcpy(at + 519, parity, 9);
        }
    }
    return page;
}

class NfcBbtJobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<Member> {
protected:
    void Start(const Member& m) {
        Begin(m.id, m.settings);
        // Blocks 0..29 of data; the map-first member that keeps the image's
        // table page finds its template in the top block.
        Bytes image = RandomImage(30);
        if (m.image_template) {
            image.resize(size_t{DEV_BLOCKS} * BLOCK_BYTES, 0xFF);
            // "Bbt0", 0x01, 0xFF at the page's first bytes, as the scheme finds them in the window.
            const uint8_t head[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
            std::memcpy(&image[Offset(kTop, 0)], head, 6);
        }
        SetImage(std::move(image));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    }
    int Road(const Member& m) { return EraseProgramVerify(m.runs); }

    // Adds block `b` to the main table's map on DUT `dut` (the read-back checks no code).
    void AddToTable(const Member& m, int dut, uint32_t phys, uint32_t b) {
        Bytes page = Flash(dut, phys, 0);
        SwapPairs(page);
        page[MapOffset(m.map, b / 4)] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
        SwapPairs(page);
        WriteFlash(dut, phys, 0, page);
    }
};

// Where the tables lie on a socket whose only table-area bad block is the top one.
struct TableBlocks {
    uint32_t main, mirror;
};
TableBlocks TopBadTables() { return {kTop - 1, kTop - 2}; }

TEST_P(NfcBbtJobTest, EachSocketGetsItsTablesAndTheNextPowerUpReadsThemBack) {
    const Member& m = GetParam();
    const bool one_table = m.id == 173;
    BadBlocks(0, {5});
    BadBlocks(1, {12, 13});
    BadBlocks(3, {7, 20});
    if (!one_table) BadBlocks(2, {kTop});
    Start(m);
    ASSERT_EQ(Road(m), ALG_OK) << LastErrorText();
    EXPECT_TRUE(Host().SocketFailures().empty());

    // Bad blocks skipped inside their partitions, on their sockets only.
    EXPECT_EQ(Flash(0, 6, 0), ImagePage(5, 0));
    EXPECT_EQ(Flash(0, 5 - 1, 3), ImagePage(4, 3));
    EXPECT_EQ(Flash(1, 14, 0), ImagePage(12, 0));
    EXPECT_EQ(Flash(3, 8, 1), ImagePage(7, 1));
    EXPECT_EQ(Flash(3, 21, 0), ImagePage(20, 0));
    EXPECT_EQ(Flash(2, 12, 0), ImagePage(12, 0));
    // Block 8 and 9 hold no data (partition 0 keeps 8); blocks outside every partition stay erased.
    EXPECT_TRUE(Erased(2, 9, 0));
    EXPECT_TRUE(Erased(2, 500, 0));

    const Blocks bad[4] = {{5}, {12, 13}, one_table ? Blocks{} : Blocks{kTop}, {7, 20}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const bool moved = !one_table && dut == 2;
        const TableBlocks at = moved ? TopBadTables() : TableBlocks{kTop, kTop - 1};
        EXPECT_EQ(Flash(dut, at.main, 0), ExpectedTable(m, bad[dut], true, ImagePage(kTop, 0)));
        if (!one_table) {
            EXPECT_EQ(Flash(dut, at.mirror, 0), ExpectedTable(m, bad[dut], false, ImagePage(kTop, 0)));
        }
        if (m.other_pages_unprogrammed) {
            EXPECT_TRUE(Erased(dut, at.main, 1));
        } else {
            EXPECT_EQ(Flash(dut, at.main, 1), Bytes(kPageBytes, 0xFF));
        }
    }

    // The next power-up takes the bad blocks from the tables: one added to
    // DUT 0's main table counts there without a mark.
    AddToTable(m, 0, kTop, 40);
    if (!one_table) AddToTable(m, 0, kTop - 1, 40);
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
    EXPECT_EQ(ListedBad(0), (Blocks{5, 40}));
    EXPECT_EQ(ListedBad(1), (Blocks{12, 13}));
    EXPECT_EQ(ListedBad(3), (Blocks{7, 20}));
    if (!one_table) {
        EXPECT_EQ(ListedBad(2), (Blocks{kTop}));
    }
}

TEST_P(NfcBbtJobTest, ASocketWithoutTablesAmongSocketsWithTablesFails) {
    const Member& m = GetParam();
    BadBlocks(1, {3});
    Start(m);
    ASSERT_EQ(Road(m), ALG_OK) << LastErrorText();
    // A fresh device in socket 1 (DUT 3): its table blocks read erased.
    for (uint32_t block = kTop - 3; block <= kTop; ++block) WriteFlash(3, block, 0, Bytes(kPageBytes, 0xFF));
    ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(Host().SocketFailures()[0].address, 0x4242u);
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram devices are mixed"));
    EXPECT_EQ(ListedBad(1), (Blocks{3}));
}

TEST_P(NfcBbtJobTest, APartitionShortOfBlocksFailsItsSocketAlone) {
    const Member& m = GetParam();
    BadBlocks(2, {1, 2, 3});  // partition 0 holds 8 of 10 blocks: two bad pass, three do not
    BadBlocks(0, {1, 2});
    Start(m);
    const bool short_texts = m.id == 252;
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), short_texts ? "Not enough blocks in part 0 on DUT2"
                                                                 : "Not enough blocks in partition 0 on DUT2"));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    ASSERT_EQ(Road(m), ALG_OK) << LastErrorText();
    EXPECT_EQ(Flash(0, 9, 0), ImagePage(7, 0));
    EXPECT_EQ(Flash(1, 7, 0), ImagePage(7, 0));
}

INSTANTIATE_TEST_SUITE_P(Members, NfcBbtJobTest, ::testing::ValuesIn(Members()),
                         [](const auto& info) { return std::string(info.param.name); });

const Member& MemberOf(uint32_t id) {
    static const std::vector<Member> members = Members();
    return *std::find_if(members.begin(), members.end(), [id](const Member& m) { return m.id == id; });
}

// ---- other devices ----

class NfcBbtDeviceJobTest : public test::SchemeJobTest {
protected:
    // Every socket's blocks still erased: nothing was programmed.
    void ExpectNothingProgrammed(const Blocks& blocks) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
            for (uint32_t b : blocks) EXPECT_TRUE(Erased(dut, b, 0)) << "DUT " << dut << " block " << b;
    }
};

// 512 + 16-byte pages: the map of 1024 blocks fits sector 0, the only sector
// that carries the i.MX25 code; the default mark is spare byte 5.
TEST_F(NfcBbtDeviceJobTest, Imx25ServesSmallPagesWithTheMapInSectorZero) {
    UseDevice("X8_512_16");
    const Blocks bad[MAX_SOCKET_NUM] = {{5}, {12, 13}, {1023}, {}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Begin(252, QmpPartitions({{0, 9, 8}, {10, 29, 16}, {1016, 1023, 4}}) + test::Settings{{"bad block detection", 2}});
    SetImage(DeviceImage(30));
    ASSERT_EQ(Road({{0, 8}, {10, 16}, {1020, 4}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement placement = SkipPlacement(dut, 8);
        for (auto [logical, phys] : SkipPlacement(dut, 26, 10))
            if (logical >= 10) placement[logical] = phys;
        const uint32_t main = dut == 2 ? 1022 : 1023;  // the top good blocks
        PageMap tables;
        tables[{main, 0}] = ExpectedTable(MemberOf(252), bad[dut], true, {}, PageBytes(), false);
        tables[{main - 1, 0}] = ExpectedTable(MemberOf(252), bad[dut], false, {}, PageBytes(), false);
        ExpectFlash(dut, placement, tables);  // the tables' other pages are programmed erased
    }
    EXPECT_TRUE(std::equal(Image().begin(), Image().begin() + At(8, 0), ReadBack().begin()));
    EXPECT_TRUE(std::equal(Image().begin() + At(10, 0), Image().begin() + At(26, 0), ReadBack().begin() + At(10, 0)));

    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << "DUT " << dut;
}

// A last partition that ends at the device's block count has one block too
// few on the device: refused by both table schemes before anything is written.
TEST_F(NfcBbtDeviceJobTest, ALastPartitionEndingAtTheBlockCountIsRefused) {
    UseDevice("X8_2048B_8P");
    for (uint32_t id : {160u, 252u}) {
        SCOPED_TRACE(id);
        Begin(id, QmpPartitions({{0, 9, 8}, {2040, 2048, 4}}) + test::Settings{{"bad block detection", 2}});
        SetImage(DeviceImage(10));
        const std::string result = Road({{0, 8}, {2044, 4}});
        EXPECT_NE(result.find("Initialize: error 553"), std::string::npos) << result;
        EXPECT_NE(result.find("Partition End Address exceeds device size."), std::string::npos) << result;
        ExpectNothingProgrammed({0, 7, 2044, 2045, 2046, 2047});
    }
}

// A table partition whose data are counted down from its end: with its top
// block bad the tables move down and the data blocks below them follow over
// the good blocks, none on a table's block or a bad block.
TEST_F(NfcBbtDeviceJobTest, DataBelowTheTablesFollowThemOverBadBlocks) {
    UseDevice("X8_2048B_8P");
    const Blocks bad[MAX_SOCKET_NUM] = {{2047}, {2044}, {}, {2045, 2047}};
    for (uint32_t id : {220u, 234u}) {
        SCOPED_TRACE(id);
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
        Begin(id, QmpPartitions({{0, 9, 8}, {2036, 2047, 5}}) +
                      test::Settings{{"bad block detection", 2}, {"BBT Enabled", 0}});
        SetImage(DeviceImage(2048));
        ASSERT_EQ(Road({{0, 8}, {2043, 5}}), "");
        EXPECT_TRUE(Host().SocketFailures().empty());
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            SCOPED_TRACE("DUT " + std::to_string(dut));
            // Logical 2047 and 2046 are the tables, 2045 .. 2043 data, on the top good blocks in turn.
            BlockPlacement placement = SkipPlacement(dut, 8);
            std::vector<uint32_t> good;
            for (uint32_t b = 2047; good.size() < 5; --b)
                if (std::find(bad[dut].begin(), bad[dut].end(), b) == bad[dut].end()) good.push_back(b);
            for (uint32_t k = 2; k < 5; ++k) placement[2047 - k] = good[k];
            Member m = MemberOf(id);
            m.map = MapAt::SkipSpares;  // a 2048-block map lies in sector 0 either way
            PageMap tables;
            tables[{good[0], 0}] = ExpectedTable(m, bad[dut], true, {}, PageBytes(), false);
            tables[{good[1], 0}] = ExpectedTable(m, bad[dut], false, {}, PageBytes(), false);
            for (uint32_t p = 1; p < Pages(); ++p) {
                tables[{good[0], p}] = ImagePage(2047, p);
                tables[{good[1], p}] = ImagePage(2046, p);
            }
            ExpectFlash(dut, placement, tables);
        }
        EXPECT_TRUE(std::equal(Image().begin() + At(2043, 0), Image().begin() + At(2046, 0),
                               ReadBack().begin() + At(2043, 0)));
        ASSERT_EQ(NextJobPowerUp(), "");
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << "DUT " << dut;
    }
}

// On a 4096-block device the tables are the device's last logical blocks and
// are read back from its last four blocks: a table partition that ends lower
// would put them on its own data blocks, so it is refused; one that ends at
// the top runs the whole road and its tables are read back.
TEST_F(NfcBbtDeviceJobTest, TablesOfTheTopPartitionOnAFourThousandBlockDevice) {
    UseDevice("X16_4096B_3ROW");
    const test::Settings settings = test::Settings{{"bad block detection", 2}, {"BBT Enabled", 0}};
    for (uint32_t id : {220u, 234u}) {
        SCOPED_TRACE(id);
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, {});
        Begin(id, QmpPartitions({{0, 9, 8}, {10, 29, 16}, {1016, 1023, 2}}) + settings);
        SetImage(RandomImage(30));
        const std::string refused = Road({{0, 8}, {10, 16}, {1022, 2}});
        EXPECT_NE(refused.find("Initialize: error 553"), std::string::npos) << refused;
        EXPECT_NE(refused.find("\"QMP Partition 3 End\": 1023"), std::string::npos) << refused;
        ExpectNothingProgrammed({0, 10, 1022, 1023, 4094, 4095});

        const Blocks bad[MAX_SOCKET_NUM] = {{5}, {12}, {4095}, {}};
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
        Begin(id, QmpPartitions({{0, 9, 8}, {10, 29, 16}, {4088, 4095, 2}}) + settings);
        SetImage(RandomImage(30));
        ASSERT_EQ(Road({{0, 8}, {10, 16}, {4094, 2}}), "");
        EXPECT_TRUE(Host().SocketFailures().empty());
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            SCOPED_TRACE("DUT " + std::to_string(dut));
            const uint32_t main = dut == 2 ? 4094 : 4095;
            EXPECT_EQ(Flash(dut, main, 0), ExpectedTable(MemberOf(id), bad[dut], true, {}));
            EXPECT_EQ(Flash(dut, main - 1, 0), ExpectedTable(MemberOf(id), bad[dut], false, {}));
            EXPECT_EQ(Flash(dut, dut == 0 ? 6 : 5, 0), ImagePage(5, 0));
        }
        EXPECT_TRUE(std::equal(Image().begin(), Image().begin() + At(8, 0), ReadBack().begin()));
        ASSERT_EQ(NextJobPowerUp(), "");
        EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << "DUT " << dut;
    }
}

}  // namespace
