// "Generic MPF NFC IMX28 BBT" (281): the i.MX28 boot area in whole jobs on
// the x16 build device and an x8 2 KB-page device: FCB copies checked and
// kept, each socket's DBBT header and table pages with checksum and BCH
// parity, the chip-identification page, in-place boot partitions and skipped
// later partitions; the DBBTs read back at the next power-up (and a device
// without them among devices with them); the settings and layouts refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ecc/Imx28Bch.h"
#include "ecc/Imx28FcbParity.h"
#include "support/BlockRanges.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;
using test::operator+;
using bbtest::operator+;

constexpr uint32_t kImx28 = 281;
constexpr uint32_t kChipIdBlock = 60;
constexpr uint32_t kImageBlocks = kChipIdBlock + 1;
const std::string kSignature = "IMX28-CHIP-ID-0123456789";  // shorter than the 32 signature bytes

// Boot partition 0..7 (FCB 0-3, DBBT 4-7), partition 1 8..29 with 16 blocks
// (kept in place while DBBTs are written), partition 2 30..55 with 21 (5 spare).
test::Settings Layout() {
    return test::QmpPartitions({{0, 7, 8}, {8, 29, 16}, {30, 55, 21}}) +
           test::Settings{{"iMX DBBT Create?", 1},
                          {"ChipID-Programming", 1},
                          {"ChipID-Sector", kChipIdBlock},
                          {"bad block detection", 2}};
}

void PutLE32(Bytes& page, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) page[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Ones' complement of the byte sum, low byte first (computed here, not by the codec).
void PutChecksum(Bytes& page, size_t at, size_t from, size_t count) {
    uint32_t sum = 0;
    for (size_t k = from; k < from + count; ++k) sum += page[k];
    PutLE32(page, at, ~sum);
}

// The image's block 0 page 0 with a valid FCB: checksum at 12 over 16-523,
// the per-byte parity of 12-523 from 524.
void PutFcb(Bytes& page) {
    PutChecksum(page, 12, 16, 508);
    for (size_t k = 0; k < 512; ++k) page[524 + k] = ecc::Imx28FcbParity(page[12 + k]);
}

class Imx28JobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<std::string> {
protected:
    Imx28JobTest() {
        if (!GetParam().empty()) UseDevice(GetParam());
    }

    Bytes MakeImage() const {
        Bytes image = DeviceImage(kImageBlocks);
        Bytes fcb(image.begin() + At(0, 0), image.begin() + At(0, 1));
        PutFcb(fcb);
        std::copy(fcb.begin(), fcb.end(), image.begin() + At(0, 0));
        for (uint32_t b = 4; b < 8; ++b) std::memcpy(&image[At(b, 0) + 14], "DBBT", 4);
        return image;
    }
    void Start(const Blocks bad[MAX_SOCKET_NUM], const test::Settings& extra = {}) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
        Begin(kImx28, Layout() + extra);
        Host().SetText("SIGNATURE", kSignature);
        SetImage(MakeImage());
    }
    // A page built in the controller's byte view as the device holds it: word by word swapped on x16.
    Bytes DeviceOrder(Bytes page) const {
        if (Device().WordBytes() == 2)
            for (size_t j = 0; j + 1 < page.size(); j += 2) std::swap(page[j], page[j + 1]);
        return page;
    }
    Bytes Header(uint32_t block, uint32_t count) const {
        Bytes page = ImagePage(block, 0);
        PutLE32(page, 22, count);
        PutLE32(page, 26, count * 4 / 2048 + 1);
        PutChecksum(page, 10, 14, 508);
        ecc::Imx28StoreBootPageParity(page.data(), PageBytes());
        return DeviceOrder(page);
    }
    Bytes Table(const Blocks& bad) const {
        Bytes page(PageBytes(), 0x00);
        std::fill(page.begin() + 1, page.begin() + 10, 0xFF);
        PutLE32(page, 14, static_cast<uint32_t>(bad.size()));
        for (size_t j = 0; j < bad.size(); ++j) PutLE32(page, 18 + 4 * j, bad[j]);
        page[MainBytes() / Device().WordBytes()] = 0xFF;  // the byte at the main area's word count
        ecc::Imx28StoreBootPageParity(page.data(), PageBytes());
        return DeviceOrder(page);
    }
    // The signature (0xFF behind the text) over bytes 0-31, moved to 10-41
    // because bytes 7-12 then hold it, bytes 0-9 0xFF.
    Bytes ChipId() const {
        Bytes page = ImagePage(kChipIdBlock, 0);
        Bytes signature(32, 0xFF);
        std::copy(kSignature.begin(), kSignature.end(), signature.begin());
        std::fill(page.begin(), page.begin() + 10, 0xFF);
        std::copy(signature.begin(), signature.end(), page.begin() + 10);
        ecc::Imx28StoreBootPageParity(page.data(), PageBytes());
        return DeviceOrder(page);
    }
    // Boot partitions in place (bad blocks left out), partition 2 skipped, the chip-ID block in place.
    static BlockPlacement Placement(const Blocks& bad) {
        auto is_bad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
        BlockPlacement placement;
        for (uint32_t L = 0; L < 24; ++L)
            if (!is_bad(L)) placement[L] = L;
        uint32_t phys = 30;
        for (uint32_t L = 30; L < 51; ++L, ++phys) {
            while (is_bad(phys)) ++phys;
            placement[L] = phys;
        }
        if (!is_bad(kChipIdBlock)) placement[kChipIdBlock] = kChipIdBlock;
        return placement;
    }
    PageMap Generated(const Blocks& bad) const {
        auto is_bad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
        PageMap pages;
        for (uint32_t b = 4; b < 8; ++b) {
            if (is_bad(b)) continue;
            pages[{b, 0}] = Header(b, static_cast<uint32_t>(bad.size()));
            // Without bad blocks the image's page 4, in the device's word order like every DBBT page.
            pages[{b, 4}] = bad.empty() ? DeviceOrder(ImagePage(b, 4)) : Table(bad);
        }
        if (!is_bad(kChipIdBlock)) pages[{kChipIdBlock, 0}] = ChipId();
        return pages;
    }
    static std::vector<BlockRun> Runs() { return {{0, 8}, {8, 16}, {30, 21}, {kChipIdBlock, 1}}; }
};

// DUT 0: a DBBT block and a partition-2 block bad; DUT 1: a block of the
// in-place partition 1 and five of partition 2 (its spare: at the limit);
// DUT 2: none; DUT 3: an FCB copy and the chip-ID block.
const Blocks kBad[MAX_SOCKET_NUM] = {{5, 40}, {12, 31, 33, 35, 37, 39}, {}, {2, kChipIdBlock}};

TEST_P(Imx28JobTest, BootAreaTablesAndPartitionsOnEverySocketAndReadBack) {
    Start(kBad);
    ASSERT_EQ(Road(Runs()), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, Placement(kBad[dut]), Generated(kBad[dut]));
        for (uint32_t b : kBad[dut]) EXPECT_TRUE(Erased(dut, b, 2)) << "factory bad block " << b << " written";
    }
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "ECC-SED: recalculated & Verified with image."));
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "iMX28 - Enabled CHIP_ID Block: 60"));
    // Partition 2 reads back as the image.
    const size_t from = At(30, 0), to = At(51, 0);
    EXPECT_TRUE(std::equal(Image().begin() + from, Image().begin() + to, ReadBack().begin() + from));

    // The next job takes each socket's bad blocks from its DBBT.
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_FALSE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram"));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), kBad[dut]) << "DUT " << dut;
}

TEST_P(Imx28JobTest, DeviceWithoutDbbtAmongProgrammedDevicesFailsAlone) {
    Start(kBad);
    ASSERT_EQ(Road(Runs()), "");
    for (uint32_t b = 4; b < 8; ++b) WriteFlash(2, b, 0, Bytes(PageBytes(), 0xFF));
    ASSERT_EQ(NextJobPowerUp(), "");
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(Host().SocketFailures()[0].address, 0x4242u);
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram devices are mixed  skt:2 badDUT:2"));
    for (int dut : {0, 1, 3}) EXPECT_EQ(ListedBad(dut), kBad[dut]) << "DUT " << dut;
}

// A header whose count no DBBT of this scheme holds is not taken for one:
// that device counts as one without a DBBT among devices with them.
TEST_P(Imx28JobTest, DbbtCountBeyondTheTableFailsOnlyThatSocket) {
    Start(kBad);
    ASSERT_EQ(Road(Runs()), "");
    for (uint32_t b = 4; b < 8; ++b) WriteFlash(1, b, 0, Header(b, 200));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_TRUE(test::AnyContains(Host().EventLog(),
                                  "DBBT count 200 read back from DUT3 exceeds the table's 126 entries: header ignored"));
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Fresh and Reprogram devices are mixed  skt:3 badDUT:1"));
    for (int dut : {0, 2, 3}) EXPECT_EQ(ListedBad(dut), kBad[dut]) << "DUT " << dut;
}

// Without generated DBBTs the image's own DBBT header pages are programmed as
// they are; one whose count (bytes 22-25) is beyond any table is read back at
// power-down and at the next power-up, and ignored: the marks give the bad blocks.
TEST_P(Imx28JobTest, ImageDbbtHeaderWithAnOversizedCountIsIgnoredAtReadBack) {
    const Blocks bad[MAX_SOCKET_NUM] = {{40}, {31}, {}, {2}};
    Start(bad, {{"iMX DBBT Create?", 0}});
    Bytes image = Image();
    for (uint32_t b = 4; b < 8; ++b) PutLE32(image, At(b, 0) + 22, 200);
    SetImage(image);
    ASSERT_EQ(Road(Runs()), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    // (An x16 device holds the image's bytes in its words as they come: the
    // header reads back word-swapped there and is no DBBT at all.)
    if (Device().WordBytes() == 1) {
        EXPECT_TRUE(test::AnyContains(Host().EventLog(), "DBBT count 200 read back from DUT4"));
    }
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        ExpectFlash(dut, Placement(bad[dut]), {{{kChipIdBlock, 0}, ChipId()}});
    }
    const size_t boot_end = At(8, 0);
    EXPECT_TRUE(std::equal(Image().begin() + At(4, 0), Image().begin() + boot_end, ReadBack().begin() + At(4, 0)));
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), bad[dut]) << "DUT " << dut;
}

// The firmware must start on the device; at its block count every block from
// the FCB copies up would take DBBT pages in place of the image's.
TEST_P(Imx28JobTest, FirmwareStartAtTheDeviceSizeIsRefusedBeforeAnythingIsProgrammed) {
    const Blocks none[MAX_SOCKET_NUM] = {};
    Start(none, {{"iMX FW Starting Block #", DevBlocks()}});
    const std::string result = Road(Runs());
    EXPECT_NE(result.find("Initialize: error 553"), std::string::npos) << result;
    EXPECT_NE(result.find("iMX FW Starting Block # " + std::to_string(DevBlocks())), std::string::npos) << result;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        for (uint32_t b : {0u, 4u, 8u, 30u, 60u}) EXPECT_TRUE(Erased(dut, b, 0)) << dut << " " << b;
}

// A "SIGNATURE" text turns the chip-ID page on; with "ChipID-Sector" at its
// default beyond the device the job runs and writes no chip-ID page.
TEST_P(Imx28JobTest, SignatureWithTheDefaultChipIdSectorWritesNoChipIdPage) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, kBad[dut]);
    test::Settings settings = Layout();
    settings.erase("ChipID-Programming");
    settings.erase("ChipID-Sector");
    Begin(kImx28, settings);
    Host().SetText("SIGNATURE", kSignature);
    SetImage(MakeImage());
    ASSERT_EQ(Road(Runs()), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "No CHIP_ID page: ChipID-Sector 4096"));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        BlockPlacement placement = Placement(kBad[dut]);
        placement.erase(kChipIdBlock);  // outside every partition: not programmed
        PageMap generated = Generated(kBad[dut]);
        generated.erase({kChipIdBlock, 0});
        ExpectFlash(dut, placement, generated);
    }
    ASSERT_EQ(NextJobPowerUp(), "");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(ListedBad(dut), kBad[dut]) << "DUT " << dut;
}

TEST_P(Imx28JobTest, PartitionOverItsSpareFailsOnlyThatSocket) {
    Blocks bad[MAX_SOCKET_NUM] = {{}, {31, 33, 35, 37, 39, 41}, {}, {}};
    Start(bad);
    ASSERT_EQ(Road(Runs()), "");
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Not enough blocks in partition 2 on DUT3 \n"));
    for (int dut : {0, 2, 3}) ExpectFlash(dut, Placement({}), Generated({}));
}

INSTANTIATE_TEST_SUITE_P(Devices, Imx28JobTest, ::testing::Values(std::string(), std::string("X8_2048_64")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.empty() ? std::string("BuildDeviceX16") : info.param;
                         });

// ---------------------------------------------------------------- set-up and mapping

class Imx28Test : public bbtest::SchemeFixture {
protected:
    void Partitions(const std::vector<test::QmpPart>& parts) {
        for (const auto& [name, value] : test::QmpPartitions(parts)) Setting(name, value);
    }
    void StandardLayout() { Partitions({{0, 7, 8}, {8, 29, 16}, {30, 55, 21}}); }
};

TEST_F(Imx28Test, LayoutErrorsPostTheirDetailLineFirst) {
    Partitions({{0, 7, 8}, {20, 10, 1}});
    auto error = ErrorOf([&] { Build(kImx28); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Partition Start address exceeds end address.");
    EXPECT_EQ(EventLines("Partition Table Error"),
              (std::vector<std::string>{"Partition Table Error: Partition Start address exceeds end address 1  1024 20 10"}));
    Destroy();
    Partitions({{0, 1024, 8}});
    error = ErrorOf([&] { Build(kImx28); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Partition End Address exceeds device size.");
}

struct RefusalCase {
    const char* what;
    bbtest::Geometry geometry;
    std::vector<std::pair<std::string, uint32_t>> settings;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class Imx28RefusalTest : public Imx28Test, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Imx28RefusalTest, RefusesBeforeAnythingIsProgrammed) {
    StandardLayout();
    for (const auto& [name, value] : GetParam().settings) Setting(name, value);
    auto error = ErrorOf([&] { Build(kImx28, GetParam().geometry); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_NE(error->message.find(GetParam().message), std::string::npos) << error->message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Imx28RefusalTest,
    ::testing::Values(
        // The default "ChipID-Sector" 4096 is beyond a 1024-block device.
        RefusalCase{"ChipIdBeyondDevice", bbtest::Geometry(), {{"ChipID-Programming", 1}}, "ChipID-Sector 4096"},
        RefusalCase{"FirmwareBeyondDevice", bbtest::Geometry(), {{"iMX FW Starting Block #", 1025}},
                    "iMX FW Starting Block # 1025"},
        RefusalCase{"SmallPages", bbtest::Geometry::X8SmallPage(), {}, "2048 bytes"},
        RefusalCase{"MarkOffsetBeyondTemplate", bbtest::Geometry::X8LargePage(),
                    {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, "Bad Block Marker Offset"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.what; });

TEST_F(Imx28Test, ChipIdBlockIsProgrammedOnlyWhenEnabled) {
    StandardLayout();
    Build(kImx28);
    EXPECT_EQ(ProgramList(), bbtest::Range(0, 23) + bbtest::Range(30, 50));
    Destroy();
    StandardLayout();
    Setting("ChipID-Programming", 1);
    Setting("ChipID-Sector", 100);
    Build(kImx28);
    EXPECT_EQ(ProgramList(), bbtest::Range(0, 23) + bbtest::Range(30, 50) + Blocks{100});
}

TEST_F(Imx28Test, WithoutDbbtsPartitionOneSkipsAndMustHoldItsData) {
    StandardLayout();
    Build(kImx28);
    // Partition 1 (22 blocks, 16 of data) skips its bad blocks: six fit, seven
    // leave data without a block and fail the socket.
    EXPECT_FALSE(ReportBadBlocks({{0, {9, 10, 11, 12, 13, 14}}, {2, {9, 10, 11, 12, 13, 14, 15}}}));
    EXPECT_EQ(Translation(0, 8, 3), (Blocks{8, 15, 16}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 2);
    EXPECT_EQ(EventLines("Not enough"), (std::vector<std::string>{"Not enough blocks in partition 1 on DUT2 \n"}));
}

TEST_F(Imx28Test, PartitionZeroKeepsBadBlocksInPlaceAndFailsOnlyWhenAllAreBad) {
    StandardLayout();
    Build(kImx28);
    EXPECT_FALSE(ReportBadBlocks({{1, bbtest::Range(1, 7)}}));
    EXPECT_TRUE(SocketFailures().empty());
    EXPECT_EQ(Translation(1, 0, 3), (Blocks{0, 1, 2}));
    EXPECT_EQ(Page(3, 0).For(1), nullptr);
}

TEST_F(Imx28Test, TableSwitchOffWritesTheLastPartitionFromItsEnd) {
    StandardLayout();
    Setting("BBT Enabled", 0);
    Build(kImx28);
    EXPECT_EQ(ProgramList(), bbtest::Range(0, 23) + bbtest::Range(35, 55));
    // Its top block has a place only while the partition has no bad block.
    EXPECT_FALSE(ReportBadBlocks({{3, {40}}}));
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].mask, 1u << 3);
    EXPECT_EQ(Translation(0, 55, 1), (Blocks{55}));
}

TEST_F(Imx28Test, FcbParityThatDoesNotMatchTheImageIsRefused) {
    StandardLayout();
    std::vector<uint8_t> image(size_t{8} * bbtest::Geometry().BlockBytes(), 0x3C);
    std::vector<uint8_t> fcb(image.begin(), image.begin() + 2112);
    PutFcb(fcb);
    fcb[524 + 100] ^= 0x01;
    std::copy(fcb.begin(), fcb.end(), image.begin());
    SetImage(image);
    Build(kImx28);
    ReportBadBlocks({});
    auto error = ErrorOf([&] { Page(0, 0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_USAGE);
    EXPECT_EQ(error->message, "FCB ECC error in Image!");
    EXPECT_EQ(EventLines("FCB  Blk:0 P:0 S:840 ECC:").size(), 1u);
}

}  // namespace
