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
#include "frame/ByteOrder.h"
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

    void Start(uint32_t id, const Settings& settings = {}) {
        Begin(id, settings);
        Host().SetWorkSpaceSize(100 * BlockBytes());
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

}  // namespace
