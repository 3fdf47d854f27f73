// The GBBM 2.2 schemes "GBBM v2.2 for KPW Image Format" (95) and "YELK GBBM
// v2.2" (112): whole jobs on the simulated programmer (replacement blocks,
// six partition-control blocks and their pages per socket, byte for byte),
// the layout checks, and the page kinds on the other page geometries.
#include <gtest/gtest.h>

#include <cstring>

#include "SamsungPcbPages.h"
#include "ecc/Hamming512.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using namespace pcbtest;
using test::operator+;
using test::Settings;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t kKpw = 95, kYelk = 112;
constexpr uint32_t kRba = 1000, kRbaSize = 24, kUba = 2, kUnlocked = 8, kDev = 1024;
constexpr uint32_t kData = kDev - kRbaSize - kUba;  // logical blocks of the image area

Settings Gbbm22Settings() {
    return {{"NumOfPartEntry", 2},
            {"Partition 1 ID", 0x10}, {"Partition 1 Attribute", 1}, {"Partition 1 Start", 0}, {"Partition 1 Length", 18},
            {"Partition 2 ID", 0x20}, {"Partition 2 Attribute", 2}, {"Partition 2 Start", 18}, {"Partition 2 Length", 900},
            {"Unlocked area: Start block", kUnlocked},
            {"RBA area: Start block", kRba},
            {"RBA area: Number of blocks", kRbaSize},
            {"UBA area: Start block", kUba},
            {"EQAFID", 0x1234},
            {"EQAFSize", 0x40}};
}

const std::vector<Record> kRecords = {{0x10, 1, 0, 18}, {0x20, 2, 18, 900}};

// A generated sector as programmed on x16 (high byte first) with its chunk:
// the page buffer's spare bytes 0-15 (0xFE at 5, swapped to 4) and the
// complemented 3-byte code over the programmed sector at 8-10.
Bytes CodedChunk(const Bytes& programmed_sector) {
    Bytes chunk = Swapped({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EccGen3(programmed_sector.data(), true);
    std::copy(ecc_gen, ecc_gen + 3, chunk.begin() + 8);
    return chunk;
}
// Sectors (little-endian views) pairwise: S0 = S1 = a, S2 = S3 = b (nullopt: blank).
Bytes PairedPage(const Bytes& a, const std::optional<Bytes>& b) {
    LargePage page;
    for (int s = 0; s < 4; ++s) {
        const std::optional<Bytes> sector = s < 2 ? std::optional<Bytes>(a) : b;
        if (!sector) continue;
        page.sector[s] = Swapped(*sector);
        page.chunk[s] = CodedChunk(*page.sector[s]);
    }
    return page.Build();
}

class Gbbm22JobTest : public PcbJobTest {
protected:
    static constexpr uint32_t kImageBlocks = 12;

    // `read`: the image is read back (from the socket the host reads, DUT 0).
    void Run(uint32_t id, bool read = true) {
        Begin(id, Gbbm22Settings());
        SetImage(RandomImage(kImageBlocks));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        ASSERT_EQ(Road({{0, kImageBlocks}, {kData, 6}}, read ? std::vector<BlockRun>{{0, kImageBlocks}} : std::vector<BlockRun>{}), ALG_OK) << LastErrorText();
    }

    // Every page of DUT `dut`: image blocks where the rule puts them, the six
    // partition-control blocks with their pages, bad blocks untouched.
    void ExpectSocket(int dut, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Replacement r = Replace(bad, kRba, kUnlocked, kDev, 4, 2);
        for (uint32_t l = 0; l < kImageBlocks; ++l)
            for (uint32_t p : {0u, 1u, 63u}) ASSERT_EQ(Flash(dut, r.Of(l + kUba), p), ImagePage(l, p)) << l;
        for (uint32_t b : bad) EXPECT_TRUE(Untouched(dut, b)) << b;
        EXPECT_TRUE(Erased(dut, 0, 0));  // below the UBA start
        EXPECT_TRUE(Erased(dut, kUba + kImageBlocks + 40, 0));

        const Bytes blank(PAGE_BYTES, 0xFF);
        const uint32_t upcb1 = r.pcb[2], upcb2 = r.pcb[3], lpcb1 = r.pcb[4], lpcb2 = r.pcb[5];
        EXPECT_EQ(Flash(dut, upcb1, 0), PairedPage(HeaderSector("ULOCKPCH", upcb2), std::nullopt));
        EXPECT_EQ(Flash(dut, upcb1, 1),
                  PairedPage(MapSector(r.unlocked_map, kRba), MapSector({}, kRba)));
        EXPECT_EQ(Flash(dut, lpcb1, 0),
                  PairedPage(HeaderSector("LOCKPCHD", lpcb2), PartitionSector("XSRPARTI", 0x00011000, kRecords)));
        EXPECT_EQ(Flash(dut, lpcb1, 1), PairedPage(MapSector(r.locked_map, kRba), MapSector({}, kRba)));
        for (uint32_t p : {2u, 63u}) {
            EXPECT_EQ(Flash(dut, upcb1, p), blank);
            EXPECT_EQ(Flash(dut, lpcb1, p), blank);
        }
        for (uint32_t d : {0u, 1u, 3u, 5u}) EXPECT_EQ(Flash(dut, r.pcb[d], 0), blank) << d;
    }
};

TEST_F(Gbbm22JobTest, EachSocketGetsItsReplacementsAndControlPages) {
    // DUT 1: locked, unlocked, RBA-bottom and top blocks bad; DUT 2: a block
    // below the UBA and one inside the RBA; DUT 3: the limit, 18 = 24 - 6.
    const Blocks bad1 = {5, 12, 1000, 1023}, bad2 = {1, 1002};
    Blocks bad3;
    for (uint32_t b = 8; b < 26; ++b) bad3.push_back(b);
    BadBlocks(1, bad1);
    BadBlocks(2, bad2);
    BadBlocks(3, bad3);
    Run(kKpw);
    ExpectSocket(0, {});
    ExpectSocket(1, bad1);
    ExpectSocket(2, bad2);
    ExpectSocket(3, bad3);
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(Gbbm22JobTest, OneBadBlockOverTheReserveFailsThatSocketAlone) {
    Blocks bad0;
    for (uint32_t b = 40; b < 59; ++b) bad0.push_back(b);  // 19 > 18
    BadBlocks(0, bad0);
    BadBlocks(2, {7});
    Run(kYelk, false);
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u);
    EXPECT_EQ(EventLines("To many bad blocks").at(0), "To many bad blocks on Skt4, need:20 blocks");
    ExpectSocket(1, {});
    ExpectSocket(2, {7});
    ExpectSocket(3, {});
}

TEST_F(Gbbm22JobTest, SmallPageMapsTakeUpTo254BadBlocksWhereEachMapFitsItsSector) {
    // 512-byte pages hold one map sector of 127 entries per map: DUT 3's 70
    // locked and 70 unlocked bad blocks fit both maps; DUT 2's 128 unlocked
    // ones do not fit its unlocked map, and that socket alone fails.
    UseDevice("X8_512_16");
    constexpr uint32_t rba = 724, unlocked = 100, data = kDev - 300 - kUba;
    Blocks bad3, bad2;
    for (uint32_t b = 20; b < 90; ++b) bad3.push_back(b);
    for (uint32_t b = 200; b < 270; ++b) bad3.push_back(b);
    for (uint32_t b = 200; b < 328; ++b) bad2.push_back(b);
    BadBlocks(3, bad3);
    BadBlocks(2, bad2);
    Begin(kKpw, Gbbm22Settings() + Settings{{"RBA area: Start block", rba}, {"RBA area: Number of blocks", 300},
                                            {"Unlocked area: Start block", unlocked}});
    SetImage(DeviceImage(data + 6));
    ASSERT_EQ(test::SchemeJobTest::Road({{0, 12}, {data, 6}}), "");
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(EventLines("Map table"), std::vector<std::string>{"Map table is too small for 128 blocks on DUT3 \n"});
    for (int dut : {0, 3}) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Replacement r = Replace(dut == 3 ? bad3 : Blocks{}, rba, unlocked, kDev, 4, 2);
        for (uint32_t l = 0; l < 12; ++l)
            for (uint32_t p : {0u, 31u}) ASSERT_EQ(Flash(dut, r.Of(l + kUba), p), ImagePage(l, p)) << l;
        auto main = [&](uint32_t block, uint32_t page) { return bbtest::Slice(Flash(dut, block, page), 0, 512); };
        EXPECT_EQ(main(r.pcb[2], 0), HeaderSector("ULOCKPCH", r.pcb[3]));
        EXPECT_EQ(main(r.pcb[2], 4), MapSector(r.unlocked_map, rba));
        EXPECT_EQ(main(r.pcb[4], 4), MapSector(r.locked_map, rba));
        EXPECT_EQ(r.locked_map.size(), dut == 3 ? 70u : 0u);
    }
    // Read takes the image blocks back from DUT 0.
    for (uint32_t l = 0; l < 12; ++l)
        EXPECT_EQ(bbtest::Slice(ReadBack(), At(l, 0), BlockBytes()), bbtest::Slice(Image(), At(l, 0), BlockBytes())) << l;
}

// ---- layout checks and page kinds on other geometries ----

class Gbbm22Test : public bbtest::SchemeFixture {
protected:
    void Settle(const Settings& settings) {
        for (const auto& [name, value] : settings) Setting(name, value);
    }
};

TEST_F(Gbbm22Test, RefusesLayoutsItCannotBuild) {
    const struct {
        const char* name;
        Settings change;
        uint32_t code;
        const char* message;
    } cases[] = {
        {"UBA beyond the device", {{"UBA area: Start block", 1024}}, 553, "UBA area exceeds device size."},
        {"RBA beyond the device", {{"RBA area: Start block", 1001}}, 553, "RBA area exceeds device size."},
        {"RBA not at the end", {{"RBA area: Start block", 999}}, 553, "RBA area is not at the end of the device"},
        {"UBA in the RBA", {{"UBA area: Start block", 1000}}, 553, "UBA start block is in RBA area."},
        {"unlocked below UBA", {{"Unlocked area: Start block", 1}}, 553, "Start of second partition is below UBA start"},
        {"unlocked at the RBA", {{"Unlocked area: Start block", 1000}}, 553,
         "Start of second partition overlaps with RBA area"},
        {"a partition setting missing", {{"NumOfPartEntry", 3}}, 553, "Missing parameter: Partition 3 ID"},
        {"more than 31 partitions", {{"NumOfPartEntry", 32}}, 553, "NumOfPartEntry is above 31 partitions."},
        {"RBA smaller than the control blocks", {{"RBA area: Number of blocks", 5}, {"RBA area: Start block", 1019}},
         553, "RBA area: Number of blocks is below the 6 partition-control blocks."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settle(Gbbm22Settings() + c.change);
        const auto error = ErrorOf([&] { Build(kKpw); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->message, c.message);
        Destroy();
    }
    // The edge the checks accept: the unlocked area starting at the UBA start.
    Settle(Gbbm22Settings() + Settings{{"Unlocked area: Start block", kUba}});
    EXPECT_FALSE(ErrorOf([&] { Build(kKpw); }));
}

TEST_F(Gbbm22Test, WorkSpaceTooSmallForTheControlPages) {
    Settle(Gbbm22Settings());
    Host().SetWorkSpaceSize(28 * 2112 - 1);
    const auto error = ErrorOf([&] { Build(kKpw); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 545u);
}

TEST_F(Gbbm22Test, MapLimitIs254ListedBadBlocks) {
    // RBA of 300 blocks: the reserve (294) lets 255 bad blocks reach the map check.
    Settle(Gbbm22Settings() + Settings{{"RBA area: Start block", 724}, {"RBA area: Number of blocks", 300}});
    Build(kKpw);
    Blocks many;
    for (uint32_t b = 30; b < 30 + 255; ++b) many.push_back(b);
    ReportBadBlocks({{0, many}, {1, Blocks(many.begin(), many.end() - 1)}});
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u);
    EXPECT_EQ(EventLines("Map table").at(0), "Map table is too small for 255 blocks on DUT1 \n");
    // DUT 1's 254 entries fill map sectors 0 and 1 of the unlocked map (page 1 of its first UPCB).
    const Replacement r = Replace(Blocks(many.begin(), many.end() - 1), 724, kUnlocked, kDev, 4, 2);
    const Bytes page = PageBytes(1, kDev - 300 - kUba + 2, 1);
    std::vector<std::pair<uint32_t, uint32_t>> first(r.unlocked_map.begin(), r.unlocked_map.begin() + 127);
    std::vector<std::pair<uint32_t, uint32_t>> second(r.unlocked_map.begin() + 127, r.unlocked_map.end());
    EXPECT_EQ(bbtest::Slice(page, 0, 512), Swapped(MapSector(first, 724)));
    EXPECT_EQ(bbtest::Slice(page, 1024, 512), Swapped(MapSector(second, 724)));
}

TEST_F(Gbbm22Test, YelkRebuildsAtBlockZeroPageZeroAndKpwDoesNot) {
    for (uint32_t id : {kKpw, kYelk}) {
        SCOPED_TRACE(id);
        Settle(Gbbm22Settings());
        Build(id);
        ReportBadBlocks({});
        Scheme()->ReportBadBlock(1u << 2, 40);  // a bad block that arrives after the pages were built
        Page(0, 0);
        const Replacement r = Replace({40}, kRba, kUnlocked, kDev, 4, 2);
        const Bytes map = bbtest::Slice(PageBytes(2, kData + 2, 1), 0, 512);
        EXPECT_EQ(map, Swapped(MapSector(id == kYelk ? r.unlocked_map : decltype(r.unlocked_map){}, kRba)));
        Destroy();
    }
}

TEST_F(Gbbm22Test, SmallPagesCarryAddressAndCodeInTheSpare) {
    // x8, 512 + 16 bytes, 32 pages: RBA start 1000 gives the header address 32000.
    Settle(Gbbm22Settings());
    Build(kKpw, bbtest::Geometry::X8SmallPage());
    ReportBadBlocks({{0, {30}}});
    const Replacement r = Replace({30}, kRba, kUnlocked, kDev, 4, 2);
    auto expect = [&](uint32_t d, uint32_t page, const Bytes& sector, int kind) {
        Bytes expected = sector;
        expected.resize(528, 0xFF);
        EccGen3(sector.data(), false);
        const uint32_t a = kind == 0 ? kRba * 32 : kind == 2 ? (kDev - 1) * 32 : kRba * 32 + 2;
        if (kind == 0 || kind == 2 || kind == 3) {
            const Bytes s = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
                             0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00, 0x00};
            std::copy(s.begin(), s.end(), expected.begin() + 512);
        } else if (kind == 4) {
            const Bytes s = {0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00, 0x00};
            std::copy(s.begin(), s.end(), expected.begin() + 512);
        }
        EXPECT_EQ(PageBytes(0, kData + d, page), expected) << d << " " << page;
    };
    expect(2, 0, HeaderSector("ULOCKPCH", r.pcb[3]), 0);
    expect(2, 4, MapSector(r.unlocked_map, kRba), 3);
    expect(4, 1, HeaderSector("LOCKPCHD", r.pcb[5]), 2);
    expect(4, 2, PartitionSector("XSRPARTI", 0x00011000, kRecords), 1);
    expect(4, 31, MapSector({}, kRba), 4);
    EXPECT_EQ(PageBytes(0, kData + 2, 2), Bytes(528, 0xFF));
}

TEST_F(Gbbm22Test, X8LargePagesCarryTheEqafSectorWithShortTexts) {
    Settle(Gbbm22Settings());
    Text("EQAFInf1", "short");  // EQAFInf2 missing: its field stays 0xFF
    Build(kKpw, bbtest::Geometry::X8LargePage());
    ReportBadBlocks({});
    Bytes eqaf(512, 0xFF);
    Le32(eqaf, 0, 0x1234);
    Le32(eqaf, 4, 0x40);
    std::memcpy(eqaf.data() + 8, "short", 5);
    const Replacement r = Replace({}, kRba, kUnlocked, kDev, 4, 2);
    auto page_of = [](const Bytes& a, const Bytes& b) {
        LargePage page;
        for (int s = 0; s < 4; ++s) {
            page.sector[s] = s < 2 ? a : b;
            Bytes chunk = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            EccGen3(page.sector[s]->data(), true);
            std::copy(ecc_gen, ecc_gen + 3, chunk.begin() + 8);
            page.chunk[s] = chunk;
        }
        return page.Build();
    };
    EXPECT_EQ(PageBytes(3, kData + 2, 0), page_of(HeaderSector("ULOCKPCH", r.pcb[3]), eqaf));
    EXPECT_EQ(PageBytes(3, kData + 3, 0), page_of(HeaderSector("ULOCKPCH", r.pcb[2]), eqaf));
    EXPECT_EQ(PageBytes(3, kData + 3, 1), page_of(MapSector({}, kRba), MapSector({}, kRba)));
}

}  // namespace
