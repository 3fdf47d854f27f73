// The FlashFX Pro 3.3 and Tera schemes (206, 208, 263) in jobs on the
// simulated programmer: the "dBBM5.00" table with its CRC-32 on the header
// block of each socket, the header block G translated there, data-area bad
// blocks replaced from the reserve below the header blocks, the spare tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ecc/Crc32Reflected.h"
#include "ecc/NANDCalcSwEcc.h"
#include "base/ByteOrder.h"
#include "support/HostErrors.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using Bytes = test::SchemeJobTest::Bytes;
using Blocks = test::SchemeJobTest::Blocks;
using test::Settings;

constexpr uint32_t kMain = test::SchemeJobTest::MAIN_BYTES;
constexpr uint32_t kPage = test::SchemeJobTest::PAGE_BYTES;
constexpr uint32_t kImageBlocks = 12;

enum class Tag { kNone, kBcm5892, kTera };

struct Member {
    const char* name;
    uint32_t id;
    Settings settings;
    uint32_t x;          // bad blocks allowed
    uint32_t header;     // G on a 1024-block image
    bool table_on_upper;
    Tag tag;
};

// The tags put 0x0F into spare word 0 of the table page, where the data-file check expects an erased mark.
const Member kMembers[] = {
    {"Pro33", 206, {}, 24, 1022, false, Tag::kNone},
    {"Pro33Bcm5892", 208, {{"Check BB Marker In DataFile", 0}}, 24, 1022, false, Tag::kBcm5892},
    {"Tera", 263, {{"ECC store from", 32}, {"Check BB Marker In DataFile", 0}}, 20, 1023, true, Tag::kTera},
};

struct Socket {
    Blocks bad;
    uint32_t upper, lower;
    std::vector<std::pair<uint32_t, uint32_t>> replaced;  // bad block, replacement
};

// The table in the byte order of an x8 device (an x16 device exchanges the bytes of each word).
Bytes Table(const Member& m, const Socket& s) {
    const uint32_t r = m.x + 2, h = 4 * r + 48;
    Bytes t(h, 0xFF);
    const uint8_t sig[] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
    std::copy(std::begin(sig), std::end(sig), t.begin());
    StoreLE32(&t[8], 0);
    StoreLE32(&t[12], 12);
    StoreLE16(&t[16], 64);
    t[18] = 11, t[19] = 0;
    StoreLE16(&t[20], static_cast<uint16_t>(r));
    StoreLE16(&t[22], 0);
    StoreLE32(&t[24], 1024 - r);
    StoreLE32(&t[28], r);
    StoreLE32(&t[32], 1);
    StoreLE32(&t[36], m.table_on_upper ? s.lower : s.upper);
    StoreLE32(&t[40], 0);
    StoreLE32(&t[44], 0);
    for (const auto& [bad, replacement] : s.replaced) StoreLE32(&t[44 + 4 * (1024 - replacement)], bad);
    for (uint32_t b : s.bad)
        if (b > 1024 - m.x) StoreLE32(&t[44 + 4 * (1024 - b)], b);
    for (uint32_t header : {s.upper, s.lower}) StoreLE32(&t[44 + 4 * (1024 - header)], 0x10000000 + header);
    StoreLE32(&t[44], ecc::Crc32Ieee(t.data(), t.size()));
    return t;
}

// Page 0 of the table block in the x8 byte view, then on an x16 device each word exchanged.
Bytes TablePage(const Member& m, const Socket& s, bool wide = true) {
    Bytes page(kPage, 0xFF);
    const Bytes t = Table(m, s);
    std::copy(t.begin(), t.end(), page.begin());
    uint8_t* spare = page.data() + kMain;
    auto page_ecc = [&](size_t from) {
        for (size_t k = 0; k < 4; ++k) {
            const uint32_t c = ~NANDCalcSwEcc(page.data() + 512 * k, 512);
            for (size_t b = 0; b < 3; ++b) spare[from + 3 * k + b] = static_cast<uint8_t>(c >> (8 * b));
        }
    };
    if (m.tag == Tag::kBcm5892) {
        const uint8_t tag[] = {0x0F, 0x42, 0x64, 0xD9, 0x12};
        std::copy(std::begin(tag), std::end(tag), spare + 1);
        page_ecc(32);
        Bytes buffer(512, 0xFF);
        std::copy(spare, spare + 32, buffer.begin());
        const uint32_t c = ~NANDCalcSwEcc(buffer.data(), 512);
        spare[44] = static_cast<uint8_t>(c);
        spare[45] = static_cast<uint8_t>(((c >> 16) & 0xF) << 4 | ((c >> 12) & 0xF));
    } else if (m.tag == Tag::kTera) {
        const uint8_t tag[] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
        std::copy(std::begin(tag), std::end(tag), spare);
        spare[44] = spare[45] = 0xC2;
        page_ecc(32);
    }
    if (wide)
        for (size_t b = 0; b < kPage; b += 2) std::swap(page[b], page[b + 1]);
    return page;
}

class Dbbm5JobTest : public test::SchemeJobTest, public ::testing::WithParamInterface<Member> {
protected:
    void Run() {
        Begin(GetParam().id, GetParam().settings);
        SetImage(RandomImage(kImageBlocks));
        ASSERT_EQ(Road({{0, kImageBlocks}, {GetParam().header, 1}}), "");
    }
};

TEST_P(Dbbm5JobTest, TablePerSocketOnItsHeaderBlock) {
    const Socket sockets[MAX_SOCKET_NUM] = {
        {{}, 1023, 1022, {}},
        {{10, 11}, 1023, 1022, {{10, 1021}, {11, 1020}}},
        {{1023}, 1022, 1021, {}},
        {{5, 1021}, 1023, 1022, {{5, 1020}}},
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, sockets[dut].bad);
    Run();
    EXPECT_TRUE(Host().SocketFailures().empty());
    const Member& m = GetParam();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Socket& s = sockets[dut];
        const uint32_t table_block = m.table_on_upper ? s.upper : s.lower;
        EXPECT_EQ(Flash(dut, table_block, 0), TablePage(m, s));
        EXPECT_TRUE(Erased(dut, table_block, 1) || Flash(dut, table_block, 1) == Bytes(kPage, 0xFF));
        const uint32_t other = m.table_on_upper ? s.lower : s.upper;
        EXPECT_TRUE(Erased(dut, other, 0));
        for (const auto& [bad, replacement] : s.replaced) EXPECT_EQ(Flash(dut, replacement, 2), ImagePage(bad, 2));
        EXPECT_EQ(Flash(dut, 4, 0), ImagePage(4, 0));
        EXPECT_TRUE(Erased(dut, kImageBlocks, 0));
    }
    for (uint32_t b = 1024 - m.x; b < 1024; ++b) EXPECT_EQ(Host().BlockEnabled(1, b), b == m.header) << b;
}

// The reserve holds X blocks, two of them the header blocks: a socket with
// more data-area bad blocks than the rest fails alone instead of a
// replacement landing on a programmed block.
TEST_P(Dbbm5JobTest, ReplacementsStayInsideTheReserve) {
    const uint32_t usable = GetParam().x - 2;
    Blocks over, at;
    for (uint32_t k = 0; k <= usable; ++k) over.push_back(100 + k);
    for (uint32_t k = 0; k < usable; ++k) at.push_back(300 + k);
    BadBlocks(0, over);
    BadBlocks(2, at);
    Run();
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].mask, 1u);
    const auto& log = Host().EventLog();
    const std::string line = "No reserve block left for bad block " + std::to_string(100 + usable) + " at dut0\n";
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
    EXPECT_EQ(Flash(1, 5, 0), ImagePage(5, 0));
}

// On an x8 device the table lies as built: every page of each socket is the
// image's or the table page, bytes 40-43 of the table 0 under its CRC.
TEST_P(Dbbm5JobTest, EveryPageOnAByteWideDevice) {
    UseDevice("X8_2048_64");
    const Socket sockets[MAX_SOCKET_NUM] = {
        {{}, 1023, 1022, {}},
        {{10}, 1023, 1022, {{10, 1021}}},
        {{1023}, 1022, 1021, {}},
        {{5, 1021}, 1023, 1022, {{5, 1020}}},
    };
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BadBlocks(dut, sockets[dut].bad);
    Begin(GetParam().id, GetParam().settings);
    SetImage(DeviceImage(kImageBlocks));
    ASSERT_EQ(Road({{0, kImageBlocks}, {GetParam().header, 1}}), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    const Member& m = GetParam();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Socket& s = sockets[dut];
        BlockPlacement placement;
        for (uint32_t l = 0; l < kImageBlocks; ++l) placement[l] = l;
        for (const auto& [bad, replacement] : s.replaced) placement[bad] = replacement;
        const Bytes table = TablePage(m, s, false);
        EXPECT_EQ(bbtest::Slice(table, 40, 4), Bytes(4, 0x00));
        ExpectFlash(dut, placement, {{{m.table_on_upper ? s.upper : s.lower, 0}, table}});
    }
    ASSERT_EQ(NextJobPowerUp(), "");
    EXPECT_EQ(ListedBad(3), (Blocks{5, 1021}));
}

INSTANTIATE_TEST_SUITE_P(Members, Dbbm5JobTest, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.name; });

class Dbbm5SchemeTest : public bbtest::SchemeFixture {};

TEST_F(Dbbm5SchemeTest, HeaderBlockSearchFailsBelowTheReserve) {
    Setting("BB: max allowed", 4);
    Build(206, bbtest::Geometry::X8LargePage());
    // U would fall to D - X = 1020: the upper block cannot be found.
    ASSERT_FALSE(ReportBadBlocks({{1, {1021, 1022, 1023}}, {2, {1022, 1023}}}));
    const auto& log = EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "FAILED to found m_HeaderPhyBlockNext at dut1"), log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "FAILED to found m_HeaderPhyBlock at dut2"), 0);
    EXPECT_EQ(Translate(1022)[2], 1020u);  // DUT 2: U = 1021, W = 1020 carries the table
    ASSERT_EQ(SocketFailures().size(), 1u);
}

TEST_F(Dbbm5SchemeTest, TeraNeedsItsEccStart) {
    auto error = ErrorOf([&] { Build(263); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 545u);
    EXPECT_EQ(error->message, "<<ECC store from>> missed, check Database !!!");
    Destroy();
    Setting("ECC store from", 60);
    error = ErrorOf([&] { Build(263); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553u);
}

TEST_F(Dbbm5SchemeTest, Bcm5892KeepsItsDefaultWhenTheTagEccWouldNotFit) {
    Setting("ECC store from", 51);  // 51 + 12 page ECC bytes + 2 tag ECC bytes > 64
    Build(208);
    const auto lines = EventLines("WARNNING!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n");
    EXPECT_EQ(EventLines("ECC result store from"),
              (std::vector<std::string>{"ECC result store from #32 byte of spare area, 0 based.\n"}));
}

TEST_F(Dbbm5SchemeTest, MaxAllowedAtTheDeviceSizeIsIgnored) {
    Setting("BB: max allowed", 1024);
    Build(206);
    EXPECT_EQ(Scheme()->m_blk_bad_max, 24u);
    Destroy();
    Setting("BB: max allowed", 30);
    Build(206);
    EXPECT_EQ(Scheme()->m_blk_bad_max, 30u);
}

struct Named {
    uint32_t id;
    const char* name;
    const char* dtor_line;
};

class Dbbm5NameTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<Named> {};

TEST_P(Dbbm5NameTest, NameAndLifetime) {
    Setting("ECC store from", 32);
    ExpectNamedLifetime(GetParam().id, GetParam().name, GetParam().dtor_line);
}

INSTANTIATE_TEST_SUITE_P(Members, Dbbm5NameTest,
                         ::testing::Values(Named{206, "Datalight FlashFX Pro 3.3", "BBMgrDatalight_v33: dtor"},
                                           Named{208, "FlashFX Pro 3.3 with BCM5892", "BBMgrDatalight_v33_BCM5892 Destruct()"},
                                           Named{263, "Datalight FlashFX Tera", "BBMgr_Datalight_FlashFX_Tera: dtor"}),
                         [](const ::testing::TestParamInfo<Named>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
