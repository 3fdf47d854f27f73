// "Quillmere2" (51 and 65) in jobs on the simulated programmer: the region
// map with its runs found whole and good on each socket, the management page
// of blocks 0 and 65 field by field, the address tables rewritten per socket
// with fresh codes, image blocks without room beside the bad blocks, and the
// refusals of devices, settings and images the layout cannot serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "ecc/ToolsCalculateEcc.h"
#include "base/ByteOrder.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using test::Settings;

constexpr uint32_t kId51 = 51;
constexpr uint32_t kId65 = 65;
const char* const kLanguageCnt = "Quillmere2 - language cnt";
const char* const kDevice = "X8_512_16_2048B";  // 2048 blocks of 32 pages of 512 + 16 bytes
constexpr uint32_t kPages = 32;
constexpr uint32_t kMain = 512;
constexpr uint32_t kBlockMain = kPages * kMain;  // flash address of block b: b * kBlockMain
constexpr uint32_t kGroup = 398;

// One address of a table: its byte offset in the table block and the value.
struct Entry {
    uint32_t at;
    uint32_t value;
};
// An address table of the image and the block of its codes; `run_target`: the
// logical block all its addresses go to (fixed area), 0: each to where its block landed.
struct Table {
    uint32_t table, code, run_target;
    std::vector<Entry> entries;
};

// The six group indexes: pair A, pair B, B + 68, first good from there, the next good one, B + 398.
using Group = std::array<uint32_t, 6>;
Group DefaultGroup(uint32_t B) { return {B, B + 2, B + 68, B + 68, B + 69, B + kGroup}; }

class Quillmere2Test : public test::SchemeJobTest {
protected:
    Quillmere2Test() { UseDevice(kDevice); }

    // The work space holds 100 blocks (51) or 20 + 30 per language group (65).
    void Start(uint32_t id, const Settings& settings = {}) {
        Begin(id, settings);
        const auto groups = settings.find(kLanguageCnt);
        Host().SetWorkSpaceSize((groups == settings.end() ? 100 : 20 + 30 * groups->second) * BlockBytes());
    }
    uint32_t Addr(uint32_t block, uint32_t byte = 0) const { return block * kBlockMain + byte; }

    // A random image with the blocks `blank` erased, the table and code
    // blocks erased but for their entries and the image's codes of them.
    Bytes TableImage(uint32_t blocks, const Blocks& blank, const std::vector<Table>& tables) {
        Bytes image = DeviceImage(blocks);
        auto erase = [&](uint32_t b) {
            if (size_t{b + 1} * BlockBytes() <= image.size())
                std::fill_n(image.begin() + size_t{b} * BlockBytes(), BlockBytes(), 0xFF);
        };
        for (uint32_t b : blank) erase(b);
        for (const Table& t : tables) {
            erase(t.table);
            erase(t.code);
            for (const Entry& e : t.entries) {
                uint8_t* entry = image.data() + size_t{t.table} * BlockBytes() + e.at;
                StoreBE32(entry, e.value);
                StoreBE32(image.data() + size_t{t.code} * BlockBytes() + e.at, ecc::tools_calculate_ecc(entry, 4));
            }
        }
        return image;
    }

    // The management page: indexes 0.. from `fixed`, the groups from 100, the bad blocks from 200.
    Bytes MgmtPage(const std::vector<uint32_t>& fixed, const std::vector<Group>& groups, const Blocks& bad) const {
        Bytes page(PageBytes(), 0xFF);
        std::copy_n("Quillmere2", 10, page.begin());
        for (size_t k = 0; k < fixed.size(); ++k) StoreBE32(&page[10 + 4 * k], Addr(fixed[k]));
        StoreBE32(&page[124], ecc::tools_calculate_ecc(page.data(), 128));
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t i = 0; i < 6; ++i) StoreBE32(&page[128 + 4 * (6 * g + i)], Addr(groups[g][i]));
        StoreBE32(&page[252], ecc::tools_calculate_ecc(page.data() + 128, 128));
        for (size_t m = 0; m < bad.size(); ++m) StoreBE32(&page[256 + 4 * m], Addr(bad[m]));
        return page;
    }

    // Each table block and code block as DUT `dut` must hold them: every
    // address that moved there rewritten, with its code.
    std::map<uint32_t, Bytes> Copies(int dut, const std::vector<Table>& tables) {
        std::map<uint32_t, Bytes> copies;
        auto block = [&](uint32_t b) -> Bytes& {
            auto it = copies.find(b);
            if (it == copies.end()) {
                Bytes bytes(BlockBytes(), 0xFF);
                for (uint32_t p = 0; p < Pages(); ++p) {
                    const Bytes page = ImagePage(b, p);
                    std::copy(page.begin(), page.end(), bytes.begin() + size_t{p} * PageBytes());
                }
                it = copies.emplace(b, bytes).first;
            }
            return it->second;
        };
        for (const Table& t : tables) {
            block(t.table);
            block(t.code);
            for (const Entry& e : t.entries) {
                const uint32_t c = e.value / kBlockMain;
                const uint32_t p = Translate(t.run_target != 0 ? t.run_target : c)[dut];
                if (p == c) continue;
                uint8_t* entry = block(t.table).data() + e.at;
                StoreBE32(entry, e.value + (p - c) * kBlockMain);
                StoreBE32(block(t.code).data() + e.at, ecc::tools_calculate_ecc(entry, 4));
            }
        }
        return copies;
    }

    // DUT `dut`'s flash: the image blocks that hold data where the scheme put
    // them, the management pages and the rewritten tables, all else erased;
    // factory bad blocks keep their marks.
    void ExpectSocket(int dut, const Bytes& mgmt, const std::vector<Table>& tables) {
        const std::map<uint32_t, Bytes> copies = Copies(dut, tables);
        const uint32_t image_blocks = static_cast<uint32_t>(Image().size() / BlockBytes());
        BlockPlacement placed;
        PageMap generated;
        for (uint32_t L = 0; L < image_blocks; ++L) {
            const uint32_t phys = Translate(L)[dut];
            const auto copy = copies.find(L);
            if (copy != copies.end()) {
                for (uint32_t p = 0; p < Pages(); ++p)
                    generated[{phys, p}] = Bytes(copy->second.begin() + size_t{p} * PageBytes(),
                                                 copy->second.begin() + size_t{p + 1} * PageBytes());
                continue;
            }
            bool empty = true;
            for (uint32_t p = 0; p < Pages() && empty; ++p) {
                const Bytes page = ImagePage(L, p);
                empty = std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0xFF; });
            }
            if (!empty) placed[L] = phys;
        }
        generated[{Translate(0)[dut], 0}] = mgmt;
        generated[{Translate(65)[dut], 0}] = mgmt;
        ExpectFlash(dut, placed, generated);
        for (uint32_t b : Faults(dut).bad_blocks) EXPECT_FALSE(Erased(dut, b, 0)) << "bad block " << b;
    }
};

// ---------------------------------------------------------------- ID 51

// On this device: B0 = 2048 - 1524 = 524, groups at 524, 922 and 1320, the tail from 1718.
constexpr uint32_t kB0 = 524;
const Blocks kGroupBases = {524, 922, 1320};

std::vector<Table> Tables51() {
    std::vector<Table> tables;
    Table fixed{79, 80, 81, {}};
    fixed.entries = {{0, 81 * kBlockMain}, {4, 81 * kBlockMain + 5 * kMain + 16}, {2 * 528 + 100, 81 * kBlockMain + 4}};
    tables.push_back(fixed);
    for (uint32_t B : kGroupBases) {
        tables.push_back({B, B + 2, 0, {{0, (B + 10) * kBlockMain + 100}, {8, (B + 100) * kBlockMain}, {12, 600 * kBlockMain},
                                         {3 * 528 + 40, (B + 1) * kBlockMain + 2}}});
        tables.push_back({B + 1, B + 3, 0, {{0, (B + 200) * kBlockMain + 7}}});
        tables.push_back({B + 68, B + 69, 0, {{0, (B + 60) * kBlockMain}, {20, (B + 300) * kBlockMain + 1}}});
    }
    return tables;
}

// Indexes 0-25: the first good block from 1, 65, the seven pairs (start, start
// + 2), the triple (T, T + 3, T + 3), 193, first good from 193, 449, first good
// from 449, 513, the tail, the device's end.
std::vector<uint32_t> Fixed51(const std::array<uint32_t, 7>& pairs, uint32_t triple) {
    std::vector<uint32_t> k = {1, 65};
    for (uint32_t p : pairs) k.insert(k.end(), {p, p + 2});
    k.insert(k.end(), {triple, triple + 3, triple + 3, 193, 193, 449, 449, 513, 1718, 2048});
    return k;
}

// The unused blocks between the runs and 192, and the last blocks of every
// area, which bad blocks in that area (or in a group's pairs) leave without room.
Blocks Blank51() {
    Blocks blank = {64, 192, 448, 512, 523, 589, 590, 591, 921, 987, 988, 989, 1319, 1385, 1386, 1387};
    for (uint32_t b = 82; b < 192; ++b) blank.push_back(b);
    return blank;
}

TEST_F(Quillmere2Test, Id51PlacesTheRegionsAndWritesEachSocketsPagesAndTables) {
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {10, 66, 525, 624}, {192, 200, 1330, 1500}, {70, 71, 530, 1000}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Start(kId51);
    const std::vector<Table> tables = Tables51();
    SetImage(TableImage(1390, Blank51(), tables));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());

    // Block 66 bad: pair 1 at 67-68, ..., pair 7 at 79-80, the triple at 81-83; logical 79 -> 81.
    EXPECT_EQ(Translate(65), (Blocks{65, 67, 65, 65}));
    EXPECT_EQ(Translate(79), (Blocks{79, 81, 79, 82}));
    EXPECT_EQ(Translate(81), (Blocks{81, 83, 81, 84}));
    EXPECT_EQ(Translate(63), (Blocks{63, 64, 63, 63}));
    EXPECT_EQ(Translate(200), (Blocks{200, 200, 201, 200}));
    EXPECT_EQ(Translate(kB0 + 1), (Blocks{525, 527, 525, 525}));
    EXPECT_EQ(Translate(kB0 + 4), (Blocks{528, 530, 528, 528}));
    EXPECT_EQ(Translate(kB0 + 6), (Blocks{530, 532, 530, 531}));
    EXPECT_EQ(Translate(1000), (Blocks{1000, 1000, 1000, 1001}));
    EXPECT_EQ(Translate(1718), (Blocks{1718, 1718, 1718, 1718}));

    const Bytes mgmt[MAX_SOCKET_NUM] = {
        MgmtPage(Fixed51({65, 67, 69, 71, 73, 75, 77}, 79), {DefaultGroup(524), DefaultGroup(922), DefaultGroup(1320)},
                 {}),
        MgmtPage(Fixed51({67, 69, 71, 73, 75, 77, 79}, 81),
                 {{526, 528, 592, 592, 593, 922}, DefaultGroup(922), DefaultGroup(1320)}, bad[1]),
        MgmtPage(Fixed51({65, 67, 69, 71, 73, 75, 77}, 79), {DefaultGroup(524), DefaultGroup(922), DefaultGroup(1320)},
                 bad[2]),
        MgmtPage(Fixed51({65, 67, 72, 74, 76, 78, 80}, 82), {DefaultGroup(524), DefaultGroup(922), DefaultGroup(1320)},
                 bad[3]),
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectSocket(dut, mgmt[dut], tables);
    }
    // The entries of the fixed table go into the triple's third block, those of DUT 1's first group to where they landed.
    EXPECT_EQ(LoadBE32(&Flash(1, 81, 0)[0]), 83 * kBlockMain);
    EXPECT_EQ(LoadBE32(&Flash(1, 526, 0)[0]), 536 * kBlockMain + 100);
    EXPECT_EQ(LoadBE32(&Flash(1, 527, 0)[0]), (kB0 + 201) * kBlockMain + 7);  // past the bad block 624
    // An address whose block did not move keeps its value and its code.
    const Bytes table = Flash(1, 526, 0), codes = Flash(1, 528, 0);
    EXPECT_EQ(LoadBE32(&table[12]), LoadBE32(&ImagePage(kB0, 0)[12]));
    EXPECT_EQ(LoadBE32(&codes[12]), LoadBE32(&ImagePage(kB0 + 2, 0)[12]));
    // An erased entry stays erased.
    EXPECT_EQ(LoadBE32(&Flash(3, 82, 0)[8]), 0xFFFFFFFFu);
    for (uint32_t L : {1u, 63u, 81u, 193u, 600u, 1000u})
        EXPECT_TRUE(std::equal(Image().begin() + At(L, 0), Image().begin() + At(L + 1, 0), ReadBack().begin() + At(L, 0)))
            << "read back block " << L;
    ExpectReadIsFlash(0, {{1, 100}, {kB0, 8}, {1000, 2}});
}

TEST_F(Quillmere2Test, Id51OnTheFourThousandBlockDevice) {
    UseDevice("X16_4096B_3ROW");
    Start(kId51);
    Blocks unused;
    for (uint32_t b = 82; b < 192; ++b) unused.push_back(b);
    SetImage(TableImage(200, unused, {{79, 80, 81, {}}}));
    ASSERT_EQ(Road(), "");
    EXPECT_EQ(Translate(79), (Blocks{79, 79, 79, 79}));
    EXPECT_EQ(Translate(2572), (Blocks{2572, 2572, 2572, 2572}));
    EXPECT_EQ(Translate(2970), (Blocks{2970, 2970, 2970, 2970}));
    EXPECT_EQ(Translate(3368), (Blocks{3368, 3368, 3368, 3368}));
    EXPECT_EQ(Translate(3766), (Blocks{3766, 3766, 3766, 3766}));
    const Bytes page = Flash(0, 0, 0);
    const uint32_t block_main = 64 * 2048;
    EXPECT_EQ(LoadBE32(&page[10 + 4 * 16]), 79 * block_main);
    EXPECT_EQ(LoadBE32(&page[10 + 4 * 17]), 82 * block_main);
    EXPECT_EQ(LoadBE32(&page[10 + 4 * 18]), 82 * block_main);
    EXPECT_EQ(LoadBE32(&page[10 + 4 * 24]), 3766 * block_main);
    EXPECT_EQ(LoadBE32(&page[128]), 2572 * block_main);
    EXPECT_EQ(Flash(2, 65, 0), page);
}

TEST_F(Quillmere2Test, AtTheBadBlockLimitASocketPassesOneOverAndOneWithoutRoomFailAlone) {
    Blocks at_limit, over_limit;
    for (uint32_t b = 1800; b < 1840; ++b) at_limit.push_back(b);
    over_limit = at_limit;
    over_limit.push_back(1840);
    BadBlocks(0, at_limit);
    BadBlocks(1, over_limit);
    BadBlocks(2, {500});  // image block 512 holds data and has no room on DUT 2
    Start(kId51);
    Blocks blank = {64, 192, 448};
    for (uint32_t b = 82; b < 192; ++b) blank.push_back(b);
    SetImage(TableImage(520, blank, {Tables51()[0]}));
    ASSERT_EQ(Road(), "");
    ASSERT_EQ(Host().SocketFailures().size(), 2u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_EQ(Host().SocketFailures()[1].mask, 1u << 2);
    const auto& log = Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "To many bad blocks on Skt3, need:42 blocks"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Quillmere2: image block 512 has no room beside the bad blocks on Skt2"),
              log.end());
    for (int dut : {1, 2}) EXPECT_TRUE(Erased(dut, 1, 0)) << dut;
    const std::vector<uint32_t> fixed = Fixed51({65, 67, 69, 71, 73, 75, 77}, 79);
    ExpectSocket(0, MgmtPage(fixed, {DefaultGroup(524), DefaultGroup(922), DefaultGroup(1320)}, at_limit), {Tables51()[0]});
    ExpectSocket(3, MgmtPage(fixed, {DefaultGroup(524), DefaultGroup(922), DefaultGroup(1320)}, {}), {Tables51()[0]});
}

// ---------------------------------------------------------------- ID 65

// With four language groups on this device: B0 = 2048 - 4 x 398 = 456, groups at 456, 854, 1252 and 1650.
std::vector<Table> Tables65() {
    std::vector<Table> tables = {{80, 81, 82, {{0, 82 * kBlockMain}, {4, 82 * kBlockMain + 300}}},
                                 {84, 85, 86, {{0, 86 * kBlockMain + 8}}}};
    for (uint32_t B : {456u, 854u}) {
        tables.push_back({B, B + 2, 0, {{0, (B + 10) * kBlockMain + 100}, {12, 600 * kBlockMain}}});
        tables.push_back({B + 1, B + 3, 0, {{0, (B + 200) * kBlockMain + 7}}});
        tables.push_back({B + 68, B + 69, 0, {{0, (B + 60) * kBlockMain}, {20, (B + 300) * kBlockMain + 1}}});
    }
    return tables;
}

// Indexes 0-26: the first good block from 1, 65, the single, the seven pairs
// (start, start + 2), quad 1 (Q1, Q1 + 4), quad 2 (Q2, Q2 + 4, Q2 + 4), 129,
// first good from 129, 385, first good from 385, 449.
std::vector<uint32_t> Fixed65(uint32_t first_good, uint32_t single, uint32_t pair1, uint32_t quad1, uint32_t quad2,
                              uint32_t good129 = 129) {
    std::vector<uint32_t> k = {first_good, 65, single};
    for (uint32_t p = 0; p < 7; ++p) k.insert(k.end(), {pair1 + 2 * p, pair1 + 2 * p + 2});
    k.insert(k.end(), {quad1, quad1 + 4, quad2, quad2 + 4, quad2 + 4, 129, good129, 385, 385, 449});
    return k;
}

TEST_F(Quillmere2Test, Id65PlacesTheRegionsAndWritesEachSocketsPagesAndTables) {
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {65}, {83, 130, 460}, {1, 457}};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
    Start(kId65, {{kLanguageCnt, 4}});
    Blocks blank = {64, 128, 384, 448, 521, 522, 523, 853, 919, 920, 921};
    for (uint32_t b = 88; b < 128; ++b) blank.push_back(b);
    const std::vector<Table> tables = Tables65();
    SetImage(TableImage(924, blank, tables));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());

    // Block 65 bad: the single is 66, pair 1 starts at 67.
    EXPECT_EQ(Translate(65), (Blocks{65, 66, 65, 65}));
    EXPECT_EQ(Translate(66), (Blocks{66, 67, 66, 66}));
    EXPECT_EQ(Translate(80), (Blocks{80, 81, 84, 80}));
    EXPECT_EQ(Translate(87), (Blocks{87, 88, 91, 87}));
    EXPECT_EQ(Translate(1), (Blocks{1, 1, 1, 2}));
    EXPECT_EQ(Translate(456), (Blocks{456, 456, 456, 458}));
    EXPECT_EQ(Translate(460), (Blocks{460, 460, 461, 462}));
    EXPECT_EQ(Translate(1650), (Blocks{1650, 1650, 1650, 1650}));

    const std::vector<Group> groups = {DefaultGroup(456), DefaultGroup(854), DefaultGroup(1252), DefaultGroup(1650)};
    std::vector<Group> groups3 = groups;
    groups3[0] = {458, 460, 524, 524, 525, 854};
    const Bytes mgmt[MAX_SOCKET_NUM] = {
        MgmtPage(Fixed65(1, 65, 66, 80, 84), groups, {}),
        MgmtPage(Fixed65(1, 66, 67, 81, 85), groups, bad[1]),
        MgmtPage(Fixed65(1, 65, 66, 84, 88), groups, bad[2]),
        MgmtPage(Fixed65(2, 65, 66, 80, 84), groups3, bad[3]),
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectSocket(dut, mgmt[dut], tables);
    }
    // Quad 1 moved to 84 on DUT 2: its table (on 84) points into 86, quad 2's (on 88) into 90.
    EXPECT_EQ(LoadBE32(&Flash(2, 84, 0)[4]), 86 * kBlockMain + 300);
    EXPECT_EQ(LoadBE32(&Flash(2, 88, 0)[0]), 90 * kBlockMain + 8);
    EXPECT_EQ(LoadBE32(&Flash(2, 89, 0)[0]), ecc::tools_calculate_ecc(&Flash(2, 88, 0)[0], 4));
}

// ---------------------------------------------------------------- refusals

struct RefusedCase {
    const char* name;
    uint32_t id;
    const char* device;
    Settings settings;
    uint32_t block, at, value;  // an image word (high byte first) at byte `at` of image block `block`; block 0: none
    uint32_t work_space_short;  // bytes missing from the work space the layout needs
    uint32_t code;
    const char* message;
};

class Quillmere2RefusedTest : public Quillmere2Test, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Quillmere2RefusedTest, RefusesBeforeAnythingIsProgrammed) {
    const RefusedCase& c = GetParam();
    UseDevice(c.device);
    Begin(c.id, c.settings);
    const uint32_t slots = c.id == kId51 ? 100 : 140;
    Host().SetWorkSpaceSize(slots * BlockBytes() - c.work_space_short);
    // Every table block of both layouts erased, the unused blocks between the runs and 192 (128) too.
    Blocks blank = {79, 80, 84, 456, 457, 458, 459, 524, 525, 526, 527, 592, 593};
    for (uint32_t b = 82; b < 192; ++b) blank.push_back(b);
    Bytes image = TableImage(c.device == std::string(kDevice) ? 600 : 2, blank, {});
    if (c.block != 0) StoreBE32(image.data() + size_t{c.block} * BlockBytes() + c.at, c.value);
    SetImage(image);
    const auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quillmere2RefusedTest,
    ::testing::Values(
        RefusedCase{"Id51OnASmallerDevice", kId51, "SAM_K521Hxxx_BGA", {}, 0, 0, 0, 0, 553,
                    "Quillmere2: the region map needs at least 2037 blocks, the device has 1024"},
        RefusedCase{"Id65FiveGroupsOnASmallerDevice", kId65, kDevice, {{kLanguageCnt, 5}}, 0, 0, 0, 0, 553,
                    "Quillmere2: the region map needs at least 2439 blocks, the device has 2048"},
        RefusedCase{"Id65LanguageCountThree", kId65, kDevice, {{kLanguageCnt, 3}}, 0, 0, 0, 0, 553,
                    "Parameter out of range: Quillmere2 - language cnt "},
        RefusedCase{"Id65LanguageCountMissing", kId65, kDevice, {}, 0, 0, 0, 0, 553,
                    "Missing parameter: Quillmere2 - language cnt"},
        RefusedCase{"WorkSpaceOneByteShort", kId51, kDevice, {}, 0, 0, 0, 1, 545,
                    "Work Space not large enough, check Database !!!"},
        RefusedCase{"FixedTableAddressBeyondTheDevice", kId51, kDevice, {}, 79, 8, 2048 * kBlockMain, 0, 553,
                    "Quillmere2: address table in image block 79, byte 8: address 0x02000000 lies beyond the device"},
        RefusedCase{"GroupTableAddressBeyondTheDevice", kId51, kDevice, {}, 592, 4, 0xFFFFFFFE, 0, 553,
                    "Quillmere2: address table in image block 592, byte 4: address 0xFFFFFFFE lies beyond the device"},
        RefusedCase{"Id65QuadTableAddressBeyondTheDevice", kId65, kDevice, {{kLanguageCnt, 4}}, 84, 0, 0x7FFFFFFF, 0,
                    553, "Quillmere2: address table in image block 84, byte 0: address 0x7FFFFFFF lies beyond the device"},
        RefusedCase{"Id51UnusedBlockHoldsData", kId51, kDevice, {}, 100, 0, 0x12345678, 0, 553,
                    "Quillmere2: image block 100 holds data, but blocks 82-191 are left to the runs"},
        RefusedCase{"Id65UnusedBlockHoldsData", kId65, kDevice, {{kLanguageCnt, 4}}, 127, 40, 0, 0, 553,
                    "Quillmere2: image block 127 holds data, but blocks 88-127 are left to the runs"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });


}  // namespace
