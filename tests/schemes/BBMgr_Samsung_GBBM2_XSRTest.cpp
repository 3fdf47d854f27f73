// "Samsung GBBM2 XSR" (262): whole jobs on the simulated programmer (the
// GBBM2 blocks, the "PARTI" page, the map headers and the ECC_GenM codes of
// every sector per socket), and the page sizes it refuses.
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

constexpr uint32_t kXsr = 262;
constexpr uint32_t kRba = 1000, kRbaSize = 24, kUba = 960, kUnlocked = 980, kDev = 1024;
constexpr uint32_t kData = kDev - kRbaSize - kUba;

// Two complete partitions with Start 0 and 200 (two records); "Partition 3 ID" is missing.
Settings XsrSettings() {
    return {{"Unlocked area: Start block", kUnlocked}, {"RBA area: Start block", kRba},
            {"RBA area: Number of blocks", kRbaSize},  {"UBA area: Start block", kUba},
            {"Partition Table Format start size", 0},
            {"Partition 1 ID", 1}, {"Partition 1 Attribute", 0}, {"Partition 1 Start", 0}, {"Partition 1 Length", 200},
            {"Partition 2 ID", 2}, {"Partition 2 Attribute", 1}, {"Partition 2 Start", 200}, {"Partition 2 Length", 700}};
}

// Chunk bytes 8-11 of a programmed sector: e1 e0 FF e2 of the 16-bit ECC_GenM
// over the sector with the halves of each 32-bit word exchanged.
void PutCode(Bytes& chunk, const Bytes& sector) {
    Bytes copy(512);
    for (size_t w = 0; w < 512; w += 4) {
        copy[w] = sector[w + 2];
        copy[w + 1] = sector[w + 3];
        copy[w + 2] = sector[w];
        copy[w + 3] = sector[w + 1];
    }
    uint8_t e[3];
    ECC_GenM(e, copy.data(), 0);
    chunk[8] = e[1];
    chunk[9] = e[0];
    chunk[10] = 0xFF;
    chunk[11] = e[2];
}
const Bytes kKindChunk = Swapped({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

// Sectors as programmed (already in flash order) with their chunks before the codes.
Bytes CodedPage(const std::vector<Bytes>& sectors, const std::vector<Bytes>& chunks) {
    LargePage page;
    for (int s = 0; s < 4; ++s) {
        page.sector[s] = sectors[s];
        Bytes chunk = chunks[s];
        PutCode(chunk, sectors[s]);
        page.chunk[s] = chunk;
    }
    return page.Build();
}
Bytes Bare(uint8_t third) {
    Bytes s(512, 0xFF);
    s[0] = 0xFE;
    s[1] = 0xFC;
    s[2] = third;
    s[3] = 0x00;
    return s;
}

class XsrJobTest : public PcbJobTest {
protected:
    void Run(bool read) {
        Begin(kXsr, XsrSettings());
        SetImage(RandomImage(12));
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        ASSERT_EQ(PowerUp(), ALG_OK) << LastErrorText();
        const std::vector<BlockRun> reads = read ? std::vector<BlockRun>{{0, 12}} : std::vector<BlockRun>{};
        ASSERT_EQ(Road({{0, 12}, {kData, 3}}, reads), ALG_OK) << LastErrorText();
    }

    void ExpectSocket(int dut, const Blocks& bad) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Replacement r = Replace(bad, kRba, kUnlocked, kDev, 2, 1);
        for (uint32_t l = 0; l < 12; ++l)
            for (uint32_t p : {0u, 63u}) ASSERT_EQ(Flash(dut, r.Of(l + kUba), p), ImagePage(l, p)) << l;
        for (uint32_t b : bad) EXPECT_TRUE(Untouched(dut, b)) << b;

        Bytes f(512, 0xFF);
        f[4] = 0x01;
        f[5] = 0xF8;
        f[6] = 0x00;
        f[7] = 0x00;
        Bytes g(16, 0xFF);
        g[4] = 0xFE;
        const Bytes unlocked_header = Swapped(HeaderSector("ULOCKPCH", r.pcb[1]));
        const Bytes locked_header = Swapped(HeaderSector("LOCKPCHD", r.pcb[2]));
        const Bytes parti =
            Swapped(PartitionSector(std::string("PARTI\0\0\0", 8), 0x00011000, {{1, 0, 0, 200}, {2, 1, 200, 700}}, 0x00));
        const Bytes umap = Swapped(MapSector(r.unlocked_map, kRba));
        const Bytes lmap = Swapped(MapSector(r.locked_map, kRba, {0xFE, 0xFC, 0x00, 0x00}));
        const Bytes k = kKindChunk;
        EXPECT_EQ(Flash(dut, r.pcb[0], 0), CodedPage({unlocked_header, unlocked_header, f, f}, {k, k, g, g}));
        EXPECT_EQ(Flash(dut, r.pcb[0], 1), CodedPage({umap, umap, Bare(0x01), Bare(0x01)}, {k, k, k, k}));
        EXPECT_EQ(Flash(dut, r.pcb[2], 0), CodedPage({locked_header, locked_header, parti, parti}, {k, k, k, k}));
        EXPECT_EQ(Flash(dut, r.pcb[2], 1), CodedPage({lmap, lmap, Bare(0x00), Bare(0x00)}, {k, k, k, k}));
        const Bytes blank(PAGE_BYTES, 0xFF);
        EXPECT_EQ(Flash(dut, r.pcb[1], 0), blank);
        EXPECT_EQ(Flash(dut, r.pcb[0], 2), blank);
        EXPECT_EQ(Flash(dut, r.pcb[2], 63), blank);
    }
};

TEST_F(XsrJobTest, EachSocketGetsItsControlPagesWithSectorCodes) {
    const Blocks bad1 = {962, 985, 1000, 1023}, bad2 = {3, 1001};
    Blocks bad3;
    for (uint32_t b = 961; b < 982; ++b) bad3.push_back(b);  // 21 = 24 - 3
    BadBlocks(1, bad1);
    BadBlocks(2, bad2);
    BadBlocks(3, bad3);
    Run(true);
    EXPECT_EQ(EventLines("Partition info number").at(0), "Partition info number is 2 \n");
    ExpectSocket(0, {});
    ExpectSocket(1, bad1);
    ExpectSocket(2, bad2);
    ExpectSocket(3, bad3);
    EXPECT_TRUE(SocketFailures().empty());
}

TEST_F(XsrJobTest, OneBadBlockOverTheReserveFailsThatSocketAlone) {
    Blocks bad0;
    for (uint32_t b = 961; b < 983; ++b) bad0.push_back(b);  // 22
    BadBlocks(0, bad0);
    Run(false);
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u);
    ExpectSocket(1, {});
    ExpectSocket(3, {});
}

class XsrTest : public bbtest::SchemeFixture {
protected:
    void Settle(const Settings& settings) {
        for (const auto& [name, value] : settings) Setting(name, value);
    }
};

TEST_F(XsrTest, EightBitLargePagesAreRefusedBeforeAnythingIsProgrammed) {
    Settle(XsrSettings());
    const auto error = ErrorOf([&] { Build(kXsr, bbtest::Geometry::X8LargePage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 552u);
    EXPECT_EQ(error->message, "Under development.");
}

TEST_F(XsrTest, SmallPagesCarryThePartitionPageOnTheLockedBlock) {
    Settle(XsrSettings());
    Build(kXsr, bbtest::Geometry::X8SmallPage());
    ReportBadBlocks({});
    Bytes parti = PartitionSector(std::string("PARTI\0\0\0", 8), 0x00011000, {{1, 0, 0, 200}, {2, 1, 200, 700}}, 0x00);
    EXPECT_EQ(bbtest::Slice(PageBytes(0, kData + 2, 2), 0, 512), parti);
    EXPECT_EQ(bbtest::Slice(PageBytes(0, kData + 2, 2), 512, 16), Bytes(16, 0xFF));  // kind 1 keeps an erased spare
    EXPECT_EQ(bbtest::Slice(PageBytes(0, kData + 2, 4), 0, 4), (Bytes{0xFE, 0xFC, 0x00, 0x00}));
    EXPECT_EQ(bbtest::Slice(PageBytes(0, kData, 4), 0, 4), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
}

}  // namespace
