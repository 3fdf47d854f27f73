// "Skip_MX51" (177) on a small 4096 + 224-byte device in whole jobs: the body
// skipped from block 0, the last four blocks on each socket's top good
// blocks with its KVT copy (fields, translated entries and the controller's
// 8-bit BCH parity of chunks 0 and 1), the "BADT" page of each socket, a
// socket whose body would meet the top blocks, and the images and settings
// refused before anything is programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ecc/Imx51Bch.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;

constexpr uint32_t kMx51 = 177;
const char* const kDevice = "X8_4096_224_64B";  // 64 blocks of 32 pages, at most 8 bad
constexpr uint32_t kBlocks = 64;
constexpr uint32_t kBadMax = 8;
constexpr uint32_t kLastBody = kBlocks - kBadMax - 4;  // 52: the last body block written
constexpr uint32_t kFirstTop = kBlocks - 4;            // 60: the KVT block
constexpr uint32_t kTableBlock = 20;

void PutLE32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
size_t Raw(size_t structure_offset) { return structure_offset < 513 ? structure_offset : structure_offset + 26; }
size_t EntryAt(uint32_t j, uint32_t field) { return Raw(96 + 48 * j + field); }

void PutParity(Bytes& b, size_t chunk) {
    uint8_t parity[16];
    ecc::ECC_Skip_MX51_14BYTE(&b[chunk], parity);
    std::copy(parity, parity + 14, b.begin() + chunk + 524);
}

struct Entry {
    uint32_t type, block;
};

// Entries 0-2 name body blocks (the third, followed by a block of 0, is the
// table block), entry 10 a top block, 11-15 unused with non-zero blocks.
std::vector<Entry> StandardEntries() {
    std::vector<Entry> e(16, {255, 0});
    e[0] = {1, 2};
    e[1] = {2, 10};
    e[2] = {3, kTableBlock};
    e[10] = {4, 61};
    for (uint32_t j = 11; j < 16; ++j) e[j] = {255, 0x12345678};
    return e;
}

class SkipMx51JobTest : public test::SchemeJobTest {
protected:
    SkipMx51JobTest() { UseDevice(kDevice); }

    Bytes MakeImage(const std::vector<Entry>& entries = StandardEntries(), bool table_signature = true) const {
        Bytes image = DeviceImage(kBlocks);
        uint8_t* kvt = &image[At(kFirstTop, 0)];
        const uint8_t signature[4] = {0xB1, 0xB1, 0x0D, 0x40};
        std::memcpy(kvt, signature, 4);
        Bytes head(kvt, kvt + 4 * PageBytes());
        for (uint32_t j = 0; j < 16; ++j) {
            PutLE32(head, EntryAt(j, 4), entries[j].type);
            PutLE32(head, EntryAt(j, 8), entries[j].block);
        }
        std::copy(head.begin(), head.end(), image.begin() + At(kFirstTop, 0));
        if (table_signature) std::memcpy(&image[At(kTableBlock, 0)], "BADT", 4);
        return image;
    }
    void Start(const Blocks bad[MAX_SOCKET_NUM], Bytes image) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, bad[dut]);
        Begin(kMx51);
        SetImage(std::move(image));
    }
    static bool IsBad(const Blocks& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }
    // The body skipped from block 0, the top blocks from the device's end down.
    static BlockPlacement Placement(const Blocks& bad) {
        BlockPlacement placement;
        uint32_t phys = 0;
        for (uint32_t L = 0; L <= kLastBody; ++L, ++phys) {
            while (IsBad(bad, phys)) ++phys;
            placement[L] = phys;
        }
        phys = kBlocks - 1;
        for (uint32_t L = kBlocks; L-- > kFirstTop; --phys) {
            while (IsBad(bad, phys)) --phys;
            placement[L] = phys;
        }
        return placement;
    }
    // The socket's KVT pages, built here from the image.
    Bytes KvtCopy(const Blocks& bad, const BlockPlacement& at) const {
        Bytes kvt(Image().begin() + At(kFirstTop, 0), Image().begin() + At(kFirstTop, 4));
        const uint8_t field[4] = {0x02, 0x00, 0x00, 0xCB};
        std::copy(field, field + 4, kvt.begin() + 40);
        PutLE32(kvt, 52, at.at(kLastBody));
        PutLE32(kvt, 56, 1);
        PutLE32(kvt, 60, 1);
        PutLE32(kvt, 68, static_cast<uint32_t>(bad.size()));
        const std::vector<Entry> entries = StandardEntries();
        for (uint32_t j = 0; j < 16; ++j)
            if (entries[j].type != 255) PutLE32(kvt, EntryAt(j, 8), at.at(entries[j].block));
        PutParity(kvt, 0);
        PutParity(kvt, 538);
        return kvt;
    }
    Bytes TablePage(const Blocks& bad) const {
        Bytes page = ImagePage(kTableBlock, 0);
        PutLE32(page, 4, static_cast<uint32_t>(bad.size()));
        for (size_t k = 0; k < bad.size(); ++k) PutLE32(page, 8 + 4 * k, bad[k]);
        PutParity(page, 0);
        return page;
    }
    PageMap Generated(const Blocks& bad, const BlockPlacement& at) const {
        PageMap pages;
        const Bytes kvt = KvtCopy(bad, at);
        for (uint32_t L = kFirstTop; L < kBlocks; ++L)
            for (uint32_t p = 0; p < 4; ++p)
                pages[{at.at(L), p}] = Bytes(kvt.begin() + p * PageBytes(), kvt.begin() + (p + 1) * PageBytes());
        if (!bad.empty()) pages[{at.at(kTableBlock), 0}] = TablePage(bad);  // otherwise the image's page
        return pages;
    }
    static std::vector<BlockRun> Runs() { return {{0, kLastBody + 1}, {kFirstTop, 4}}; }
};

// DUT 0: a body block and the top block; DUT 1: the table block; DUT 2:
// none; DUT 3: seven body blocks (its last body block just below the top ones).
const Blocks kBad[MAX_SOCKET_NUM] = {{5, 63}, {kTableBlock}, {}, {1, 2, 3, 4, 5, 6, 7}};

TEST_F(SkipMx51JobTest, BodyTopBlocksKvtAndTablePagePerSocket) {
    Start(kBad, MakeImage());
    ASSERT_EQ(Road(Runs()), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const BlockPlacement at = Placement(kBad[dut]);
        ExpectFlash(dut, at, Generated(kBad[dut], at));
        for (uint32_t b : kBad[dut]) EXPECT_TRUE(Erased(dut, b, 2)) << "factory bad block " << b << " written";
    }
    // With the top block bad the last four blocks land on 62 down to 59.
    EXPECT_EQ(Placement(kBad[0]).at(kFirstTop), 59u);
    EXPECT_EQ(Translate(kBlocks - 1), (Blocks{62, 63, 63, 63}));
}

TEST_F(SkipMx51JobTest, SocketWhoseBodyMeetsTheTopBlocksFailsAlone) {
    // Eight bad body blocks (the most allowed) push block 52 onto block 60.
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {9}};
    Start(bad, MakeImage());
    ASSERT_EQ(Road(Runs()), "");
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Image block 52 meets the boot blocks on SKT3"));
    for (int dut : {0, 2, 3}) {
        const BlockPlacement at = Placement(bad[dut]);
        ExpectFlash(dut, at, Generated(bad[dut], at));
    }
}

TEST_F(SkipMx51JobTest, TablePageWithoutSignatureFailsTheSocketsThatNeedIt) {
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {30}, {}, {}};
    Start(bad, MakeImage(StandardEntries(), false));
    ASSERT_EQ(Road(Runs()), "");
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u << 1);
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "BBT Signature is not correct in SKT3"));
    ExpectFlash(0, Placement({}), Generated({}, Placement({})));
}

TEST_F(SkipMx51JobTest, WithoutATableBlockInTheKvtNoTablePageIsWritten) {
    std::vector<Entry> entries = StandardEntries();
    for (uint32_t j = 3; j < 10; ++j) entries[j].block = 0x77;  // no used block followed by a block of 0
    const Blocks bad[MAX_SOCKET_NUM] = {{}, {30}, {}, {}};
    Start(bad, MakeImage(entries));
    ASSERT_EQ(Road(Runs()), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Flash(1, kTableBlock, 0), ImagePage(kTableBlock, 0));
}

struct ImageCase {
    const char* what;
    std::function<void(Bytes&, uint32_t page_bytes)> damage;
    uint32_t code;
    const char* message;  // part of the error's text ("" for none)
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.what; }

class SkipMx51ImageTest : public SkipMx51JobTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(SkipMx51ImageTest, RefusesBeforeAnythingIsProgrammed) {
    Bytes image = MakeImage();
    GetParam().damage(image, PageBytes());
    Start(kBad, std::move(image));
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, GetParam().code);
    EXPECT_NE(error->message.find(GetParam().message), std::string::npos) << error->message;
    EXPECT_TRUE(Erased(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipMx51ImageTest,
    ::testing::Values(
        ImageCase{"WrongKvtSignature",
                  [](Bytes& image, uint32_t page_bytes) { image[size_t{kFirstTop} * 32 * page_bytes] = 0xB2; },
                  ERR_ADDR_RANGE, "Wrong KVT Signature in data file"},
        ImageCase{"ImageEndsBeforeTheKvt",
                  [](Bytes& image, uint32_t page_bytes) { image.resize(size_t{kFirstTop} * 32 * page_bytes + 100); },
                  ERR_ADDR_RANGE, "KVT pages are missing"},
        ImageCase{"EntryInTheUnwrittenGap",
                  [](Bytes& image, uint32_t page_bytes) {
                      PutLE32(image, size_t{kFirstTop} * 32 * page_bytes + EntryAt(1, 8), 55);
                  },
                  ERR_ALG_FAILURE, "KVT entry 1 names block 55"},
        ImageCase{"EntryBeyondTheDevice",
                  [](Bytes& image, uint32_t page_bytes) {
                      PutLE32(image, size_t{kFirstTop} * 32 * page_bytes + EntryAt(12, 4), 7);  // entry 12 used
                  },
                  ERR_ALG_FAILURE, "KVT entry 12 names block 305419896"}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.what; });

TEST_F(SkipMx51JobTest, WrongSignatureIsNamedInTheEventLog) {
    Bytes image = MakeImage();
    image[At(kFirstTop, 0)] = 0;
    Start(kBad, std::move(image));
    ASSERT_TRUE(InitializeError());
    EXPECT_TRUE(test::AnyContains(Host().EventLog(), "Wrong KVT Signature in data file"));
}

TEST_F(SkipMx51JobTest, SmallWorkSpaceIsRefused) {
    Start(kBad, MakeImage());
    Host().SetWorkSpaceSize(5 * 17280 - 1);
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_WORKSPACE);
    EXPECT_EQ(error->message, "Work Space not large enough, check Database !!!");
}

// ---------------------------------------------------------------- settings and geometry

class SkipMx51Test : public bbtest::SchemeFixture {};

TEST_F(SkipMx51Test, OtherPageSizesAreRefusedWithError40) {
    auto error = ErrorOf([&] { Build(kMx51); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.");
    EXPECT_TRUE(test::AnyContains(DebugLines(), "BBM Skip_MX51 only support device with 4096 + 224 bytes page size."));
}

TEST_F(SkipMx51JobTest, MarkerOffsetCodes) {
    for (const auto& [code, offset] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {2, 96}, {3, 183}, {7, 0}}) {
        Begin(kMx51, {{"Bad Block Marker Offset", code}});
        SetImage(MakeImage());
        auto error = InitializeError();
        ASSERT_FALSE(error) << error->what();
        EXPECT_EQ(Scheme().GetBadBlockMarkOffset(), offset) << code;
    }
}

TEST_F(SkipMx51JobTest, SpecialMarkBeyondTheTemplateIsRefused) {
    Begin(kMx51, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 199}});
    SetImage(MakeImage());
    auto error = InitializeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_NE(error->message.find("Bad Block Marker Offset"), std::string::npos) << error->message;
    Begin(kMx51, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 198}});
    SetImage(MakeImage());
    ASSERT_FALSE(InitializeError());
    const uint16_t* codes = Scheme().GetSpecialBBmark();
    EXPECT_EQ(codes[0], SBM_AND_FF00);
    EXPECT_EQ(codes[198], SBM_AND_FF00);
    EXPECT_EQ(codes[199], SBM_END);
    EXPECT_EQ(std::count(codes, codes + 200, SBM_SKIP), 197);
}

}  // namespace
