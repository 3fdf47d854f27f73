// "Skip with KVT" (84): body and top translation, the boot header of the top
// blocks patched per socket with its sector codes, the special-mark template,
// and the geometries it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/ControllerHamming.h"
#include "base/ByteOrder.h"
#include "support/SchemeFixture.h"
#include "support/SchemeJob.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kKvt = 84;

size_t EntryAt(uint32_t m) { return m <= 8 ? 104 + 48 * m : 120 + 48 * m; }

class SkipKvtTest : public bbtest::SchemeFixture {
protected:
    // 1024 blocks of 2 pages: the image holds N = 1004 blocks, the top ones 1000 to 1003.
    static Geometry Device() { return Geometry::X8LargePage().Pages(2); }

    // Writes a header into page 0 of top block `block`: 52 = 10, E[0..14] = entries, E[15] = top.
    void PutHeader(uint32_t block, const std::vector<uint32_t>& entries, uint32_t top) {
        Bytes& image = Image();
        const size_t page = size_t{block} * Device().BlockBytes();
        StoreLE32(image.data() + page + 52, 10);
        for (uint32_t m = 0; m < 15; ++m) StoreLE32(image.data() + page + EntryAt(m), entries[m]);
        StoreLE32(image.data() + page + 840, top);
        SetImage(image);
    }
    // The header page of the format: the given values, then the four sector codes.
    Bytes Expected(uint32_t block, uint32_t at52, uint32_t count, const std::vector<uint32_t>& entries, uint32_t top) {
        Bytes page = ImagePage(block, 0);
        StoreLE32(page.data() + 52, at52);
        StoreLE32(page.data() + 68, count);
        for (uint32_t m = 0; m < 15; ++m) StoreLE32(page.data() + EntryAt(m), entries[m]);
        StoreLE32(page.data() + 840, top);
        for (size_t n = 0; n < 4; ++n) {
            const uint32_t code = make_ecc_256word(page.data() + 528 * n);
            for (int k = 0; k < 3; ++k) page[528 * n + 518 + k] = static_cast<uint8_t>(code >> (8 * k));
        }
        return page;
    }
};

TEST_F(SkipKvtTest, BodyFromTheBottomTopFromTheDeviceEnd) {
    Build(kKvt, Device());
    EXPECT_FALSE(ReportBadBlocks({{1, {1020, 1022}}, {2, {3}}}));
    EXPECT_EQ(Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(Scheme()->NumBlocksReadGet(), 1000u);
    EXPECT_EQ(Translation(0, 1000, 4), (Blocks{1020, 1021, 1022, 1023}));
    EXPECT_EQ(Translation(1, 1000, 4), (Blocks{1018, 1019, 1021, 1023}));
    EXPECT_EQ(Translation(2, 2, 3), (Blocks{2, 4, 5}));
    EXPECT_EQ(Translate(999)[2], 1000u);
}

TEST_F(SkipKvtTest, HeaderPatchedPerSocket) {
    Build(kKvt, Device());
    const std::vector<uint32_t> entries = {5, 9, 200, 7, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60};
    PutHeader(1001, entries, 1022);
    ReportBadBlocks({{1, {6, 1022}}});
    // Socket 3: 10 -> 11; the run 5, 9, 200 -> 5, 10, 201; E[15] 1022 -> 1021.
    std::vector<uint32_t> patched = entries;
    patched[1] = 10;
    patched[2] = 201;
    EXPECT_EQ(PageBytes(1, 1001, 0), Expected(1001, 11, 2, patched, 1021));
    EXPECT_EQ(PageBytes(0, 1001, 0), Expected(1001, 10, 0, entries, 1022));
    // Pages 1 on of the top blocks, and the body, are the image's; a read sees the image unpatched.
    EXPECT_EQ(PageBytes(1, 1001, 1), ImagePage(1001, 1));
    EXPECT_EQ(PageBytes(1, 999, 0), ImagePage(999, 0));
    ImagePageInfo window = Window(1001, 1);
    uint8_t* read = nullptr;
    Scheme()->PageDataGetRead(1001, 0, read, window);
    EXPECT_EQ(Bytes(read, read + 2112), ImagePage(1001, 0));
}

TEST_F(SkipKvtTest, AFullyIncreasingRunStopsBeforeE14) {
    Build(kKvt, Device());
    std::vector<uint32_t> entries;
    for (uint32_t m = 0; m < 15; ++m) entries.push_back(100 + m);
    PutHeader(1000, entries, 2000);
    ReportBadBlocks({{3, {50}}});
    std::vector<uint32_t> patched = entries;
    for (uint32_t m = 0; m < 14; ++m) patched[m] += 1;
    EXPECT_EQ(PageBytes(3, 1000, 0), Expected(1000, 10, 1, patched, 2000));
}

TEST_F(SkipKvtTest, ZeroSectorsGetTheInvertedCode) {
    Build(kKvt, Device());
    Bytes& image = Image();
    std::fill(image.begin() + size_t{1002} * Device().BlockBytes(), image.begin() + size_t{1002} * Device().BlockBytes() + 2112, 0);
    SetImage(image);
    ReportBadBlocks({});
    const Bytes page = PageBytes(0, 1002, 0);
    EXPECT_EQ(Bytes(page.begin() + 3 * 528 + 518, page.begin() + 3 * 528 + 521), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST_F(SkipKvtTest, BBMarkTemplate) {
    Build(kKvt, Device());
    ASSERT_TRUE(Scheme()->HasSpecialBBmark());
    const uint16_t* codes = Scheme()->GetSpecialBBmark();
    std::vector<uint16_t> expected(56, SBM_SKIP);
    expected[0] = SBM_AND_FF00;
    expected[53] = SBM_AND_FF00;
    expected[54] = SBM_END;
    EXPECT_EQ(std::vector<uint16_t>(codes, codes + 56), expected);
}

TEST_F(SkipKvtTest, RefusesSixteenBitDevicesAndOtherPages) {
    auto error = ErrorOf([&] { Build(kKvt, Geometry::BuildDevice()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "device data width specified niether 16 nor 8!?");
    for (const Geometry& g : {Geometry::X8SmallPage(), Device().ImageBlocks(3)}) {
        error = ErrorOf([&] { Build(kKvt, g); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, "Skip with KVT needs 2112-byte pages and an image of at least 4 blocks");
    }
}

TEST_F(SkipKvtTest, RefusedHostMemory) {
    Host().FailMallocAfter(1);  // the template is granted, the first page buffer not
    auto error = ErrorOf([&] { Build(kKvt, Device()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Allocation of KVT Failed.");
}

TEST_F(SkipKvtTest, DestructorReturnsPagesAndTemplate) {
    Build(kKvt, Device());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip_KVT: dtor", "BadBlockMgr: dtor"}));
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

class SkipKvtJobTest : public test::SchemeJobTest {
protected:
    SkipKvtJobTest() { UseDevice("X8_2048_64"); }
};

TEST_F(SkipKvtJobTest, ReadTakesTheBodyBackAsTheReadSocketHoldsIt) {
    // 12 image blocks: the body is logical 0-7 (what Read covers), the top 8-11.
    Begin(kKvt);
    SetImage(DeviceImage(12));
    ASSERT_EQ(Road(), "");
    EXPECT_TRUE(Host().SocketFailures().empty());
    ExpectReadIsFlash(0, {{0, 8}});
    for (uint32_t l = 0; l < 8; ++l)
        EXPECT_EQ(bbtest::Slice(ReadBack(), At(l, 0), BlockBytes()), bbtest::Slice(Image(), At(l, 0), BlockBytes())) << l;
}

}  // namespace
