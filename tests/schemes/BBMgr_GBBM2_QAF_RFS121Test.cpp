// "Samsung GBBM2.2 For QAF File" (77): whole jobs on the simulated programmer
// (replacement, six control blocks, the pages with their QAF sector codes per
// socket), the partition list read up to the first missing setting with the
// job going on, and the record count.
#include <gtest/gtest.h>

#include "SamsungPcbPages.h"
#include "ecc/XsrSectorEcc.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace pcbtest;
using test::operator+;
using test::Settings;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t kQaf = 77;
constexpr uint32_t kRba = 1000, kRbaSize = 24, kUba = 960, kUnlocked = 980, kDev = 1024;
constexpr uint32_t kData = kDev - kRbaSize - kUba;
constexpr uint32_t kBlockBytes = 64 * 2048;

// Partitions 1 to 3 complete, Start and Length in bytes; "Partition 4 ID" is missing.
Settings QafSettings() {
    return {{"Unlocked area: Start block", kUnlocked},
            {"RBA area: Start block", kRba},
            {"RBA area: Number of blocks", kRbaSize},
            {"UBA area: Start block", kUba},
            {"Partition Table Format start size", 1},
            {"Partition 1 ID", 0x11}, {"Partition 1 Attribute", 1}, {"Partition 1 Start", 0}, {"Partition 1 Length", 4 * kBlockBytes},
            {"Partition 2 ID", 0x22}, {"Partition 2 Attribute", 2}, {"Partition 2 Start", 4 * kBlockBytes},
            {"Partition 2 Length", 10 * kBlockBytes + 5},
            {"Partition 3 ID", 0x33}, {"Partition 3 Attribute", 3}, {"Partition 3 Start", 14 * kBlockBytes},
            {"Partition 3 Length", 26 * kBlockBytes}};
}
const std::vector<Record> kRecords = {{0x11, 1, 0, 4}, {0x22, 2, 4, 10}, {0x33, 3, 14, 26}};

// A generated sector on x16 with its chunk: the spare written low byte first
// (0xFE at 5, the QAF code of the unswapped sector at 8-11), then swapped.
void PutCoded(LargePage& page, int s, const Bytes& sector) {
    Bytes chunk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    xsr::QafSectorEcc(sector.data(), chunk.data() + 8);
    page.sector[s] = Swapped(sector);
    page.chunk[s] = Swapped(chunk);
}
Bytes EmptyMap() { return MapSector({}, 0); }

class QafJobTest : public PcbJobTest {
protected:
    void Run() {
        Begin(kQaf, QafSettings());
        SetImage(RandomImage(12));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        ASSERT_EQ(Road({{0, 12}, {kData, 6}}, {{0, 12}}), ALG_OK) << LastErrorText();
    }

    void ExpectSocket(int dut, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Replacement r = Replace(bad, kRba, kUnlocked, kDev, 4, 2);
        for (uint32_t l = 0; l < 12; ++l)
            for (uint32_t p : {0u, 63u}) ASSERT_EQ(Flash(dut, r.Of(l + kUba), p), ImagePage(l, p)) << l;
        for (uint32_t b : bad) EXPECT_TRUE(Untouched(dut, b)) << b;

        LargePage unlocked_header, unlocked_map, locked_header, locked_map;
        for (int s = 0; s < 2; ++s) {
            PutCoded(unlocked_header, s, HeaderSector("ULOCKPCH", r.pcb[3]));
            PutCoded(unlocked_map, s, MapSector(r.unlocked_map, kRba));
            PutCoded(locked_header, s, HeaderSector("LOCKPCHD", r.pcb[4]));  // names the block that carries it
            PutCoded(locked_header, s + 2, PartitionSector("XSRPARTI", 0x00011000, kRecords));
            PutCoded(locked_map, s, MapSector(r.locked_map, kRba));
        }
        for (int s = 2; s < 4; ++s) {
            unlocked_map.sector[s] = locked_map.sector[s] = EmptyMap();  // the bare header, as written
            unlocked_map.chunk[s] = unlocked_map.chunk[0];
            locked_map.chunk[s] = locked_map.chunk[0];
        }
        EXPECT_EQ(Flash(dut, r.pcb[2], 0), unlocked_header.Build());
        EXPECT_EQ(Flash(dut, r.pcb[2], 1), unlocked_map.Build());
        EXPECT_EQ(Flash(dut, r.pcb[4], 0), locked_header.Build());
        EXPECT_EQ(Flash(dut, r.pcb[4], 1), locked_map.Build());
        const Bytes blank(PAGE_BYTES, 0xFF);
        for (uint32_t d : {0u, 1u, 3u, 5u}) EXPECT_EQ(Flash(dut, r.pcb[d], 0), blank) << d;
        EXPECT_EQ(Flash(dut, r.pcb[4], 2), blank);
    }
};

TEST_F(QafJobTest, ControlPagesCarryTheQafCodeAndThePartitionListEndsAtTheFirstMissingSetting) {
    const Blocks bad1 = {962, 985, 1000, 1023}, bad2 = {3, 1002};
    Blocks bad3;
    for (uint32_t b = 961; b < 979; ++b) bad3.push_back(b);  // 18 = 24 - 6
    BadBlocks(1, bad1);
    BadBlocks(2, bad2);
    BadBlocks(3, bad3);
    Run();
    // The host's error for "Partition 4 ID" ended the list; the job went on.
    ASSERT_EQ(Host().Exceptions().size(), 1u);
    EXPECT_EQ(Host().Exceptions()[0].message, "Missing parameter: Partition 4 ID");
    EXPECT_EQ(EventLines("Partition info number").at(0), "Partition info number is 3 \n");
    EXPECT_EQ(EventLines("Last partition info").at(0),
              "Last partition info = 3, ID =   33, Attribute =    3, Start = 1C0000, m_Length = 340000, \n");
    ExpectSocket(0, {});
    ExpectSocket(1, bad1);
    ExpectSocket(2, bad2);
    ExpectSocket(3, bad3);
    EXPECT_TRUE(SocketFailures().empty());
}

class QafTest : public bbtest::SchemeFixture {
protected:
    void Settle(const Settings& settings) {
        for (const auto& [name, value] : settings) Setting(name, value);
    }
    // The partition sector that the locked PCB's page 0 carries in S2 (unswapped).
    Bytes PartitionPage() {
        ReportBadBlocks({});
        const Replacement r = Replace({}, kRba, kUnlocked, kDev, 4, 2);
        (void)r;
        return Swapped(bbtest::Slice(PageBytes(0, kData + 4, 0), 1024, 512));
    }
};

struct RecordCase {
    const char* name;
    Settings partitions;
    std::vector<Record> records;
    std::vector<std::string> lines;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class QafRecordsTest : public QafTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(QafRecordsTest, RecordCountFollowsTheStartsOfTheCompletePartitions) {
    const RecordCase& c = GetParam();
    Settings base = QafSettings();
    for (auto it = base.begin(); it != base.end();)
        it = it->first.rfind("Partition ", 0) == 0 ? base.erase(it) : std::next(it);
    Settle(base + Settings{{"Partition Table Format start size", 0}} + c.partitions);
    Build(kQaf);
    std::vector<std::string> lines = EventLines("Partition info");
    for (const auto& line : EventLines("Last partition")) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(PartitionPage(), PartitionSector("XSRPARTI", 0x00011000, c.records));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QafRecordsTest,
    ::testing::Values(
        RecordCase{"partition 1 missing: one record, no last partition to show", {}, {{0, 0, 0, 0}},
                   {"Partition info number is 0 \n"}},
        RecordCase{"starts 0, 100, 300: three records",
                   {{"Partition 1 ID", 1}, {"Partition 1 Attribute", 0}, {"Partition 1 Start", 0}, {"Partition 1 Length", 100},
                    {"Partition 2 ID", 2}, {"Partition 2 Attribute", 0}, {"Partition 2 Start", 100}, {"Partition 2 Length", 200},
                    {"Partition 3 ID", 3}, {"Partition 3 Attribute", 0}, {"Partition 3 Start", 300}, {"Partition 3 Length", 50}},
                   {{1, 0, 0, 100}, {2, 0, 100, 200}, {3, 0, 300, 50}},
                   {"Partition info number is 3 \n",
                    "Last partition info = 3, ID =    3, Attribute =    0, Start =  12C, m_Length =   32, \n"}},
        RecordCase{"starts 5, 100 and partition 3 without Length: three records, the third from the partial row",
                   {{"Partition 1 ID", 1}, {"Partition 1 Attribute", 0}, {"Partition 1 Start", 5}, {"Partition 1 Length", 95},
                    {"Partition 2 ID", 2}, {"Partition 2 Attribute", 0}, {"Partition 2 Start", 100}, {"Partition 2 Length", 200},
                    {"Partition 3 ID", 3}, {"Partition 3 Attribute", 7}, {"Partition 3 Start", 300}},
                   {{1, 0, 5, 95}, {2, 0, 100, 200}, {3, 7, 300, 0}},
                   {"Partition info number is 2 \n",
                    "Last partition info = 2, ID =    2, Attribute =    0, Start =   64, m_Length =   C8, \n"}}));

TEST_F(QafTest, AllThirtyOnePartitionsPostNoLineAndGiveAtMostThirtyOneRecords) {
    Settings s = QafSettings() + Settings{{"Partition Table Format start size", 0}};
    std::vector<Record> records;
    for (uint32_t n = 1; n <= 31; ++n) {
        const std::string p = "Partition " + std::to_string(n);
        s[p + " ID"] = n;
        s[p + " Attribute"] = 0;
        s[p + " Start"] = n;  // partition 1's Start is not 0 either: 32 by the count, 31 rows
        s[p + " Length"] = 1;
        records.push_back({n, 0, n, 1});
    }
    Settle(s);
    Build(kQaf);
    EXPECT_TRUE(EventLines("Partition info").empty());
    EXPECT_EQ(PartitionPage(), PartitionSector("XSRPARTI", 0x00011000, records));
}

}  // namespace
