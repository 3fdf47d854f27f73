// Skip schemes that write pages of their own, in jobs on the simulated
// programmer: StdNand's power-up hands each socket's factory bad blocks to the
// scheme, program writes the scheme's page per socket beside the skipped
// image, and verify reads it all back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ecc/EffsCrc32.h"
#include "ecc/EffsParityWord.h"
#include "stdnand/RoadFixture.h"

namespace stdnand_test {
namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::vector<uint32_t>;

// Factory bad blocks: socket 4 (DUT 0) block 5, socket 2 (DUT 2) blocks 3 and 700.
class SchemePagesJobTest : public RoadTest {
protected:
    SchemePagesJobTest() {
        Faults(4).bad_blocks = {5};
        Faults(2).bad_blocks = {3, 700};
    }
    Blocks BadBlocksOf(int dut) { return config.nand.duts[dut].faults.bad_blocks; }

    // Every image block but `skip_block`'s page `skip_page` where the skip
    // layout from skip position `first` puts it.
    void ExpectImageSkippedFrom(int dut, uint32_t first, uint32_t skip_block = UINT32_MAX, uint32_t skip_page = 0) {
        for (uint32_t l = 0; l < ImageBlocks(); ++l)
            for (uint32_t page = 0; page < PAGES; ++page) {
                if (l == skip_block && page == skip_page) continue;
                ASSERT_EQ(FlashPage(dut, SkipPhysical(dut, l + first), page), ImagePage(l, page))
                    << "DUT " << dut << " logical " << l << " page " << page;
            }
    }
};

// The EFFS list page of the format for a list of bad blocks.
Bytes EffsListPage(const Blocks& bad) {
    Bytes page(PAGE_BYTES, 0xFF);
    const Bytes magic = {0x42, 0x23, 0x1A, 0xBB};
    std::copy(magic.begin(), magic.end(), page.begin());
    page[8] = static_cast<uint8_t>(bad.size());
    page[9] = 0;
    for (size_t k = 0; k < bad.size(); ++k) {
        page[10 + 2 * k] = static_cast<uint8_t>(bad[k]);
        page[11 + 2 * k] = static_cast<uint8_t>(bad[k] >> 8);
    }
    CalculateECC_Page63_CRC32(page.data() + 4, page.data() + 8, MAIN_BYTES - 8);
    CalculateECC_SpareArea(page.data() + 2052, page.data(), MAIN_BYTES);
    const Bytes spare_magic = {0x53, 0x74, 0x98, 0x78};
    std::copy(spare_magic.begin(), spare_magic.end(), page.begin() + 2056);
    return page;
}

TEST_F(SchemePagesJobTest, HccEffsListPageOnEverySocket) {
    Host().SetSetting("Bad block handling type", 166);
    StartJob(MakeImage(8));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    ASSERT_EQ(Windows(Op::Verify), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        // The list page replaces the image's last page of block 0.
        EXPECT_EQ(FlashPage(dut, 0, PAGES - 1), EffsListPage(BadBlocksOf(dut))) << "DUT " << dut;
        ExpectImageSkippedFrom(dut, 0, 0, PAGES - 1);
    }
    // The known values of a socket without bad blocks: CRC 0x81688C7C, parity word 0x0026FFD9.
    const Bytes clean = FlashPage(1, 0, PAGES - 1);
    EXPECT_EQ(Bytes(clean.begin() + 4, clean.begin() + 8), (Bytes{0x7C, 0x8C, 0x68, 0x81}));
    EXPECT_EQ(Bytes(clean.begin() + 2052, clean.begin() + 2056), (Bytes{0xD9, 0xFF, 0x26, 0x00}));
}

TEST_F(SchemePagesJobTest, Mode5TablePageOnTheFirstGoodBlock) {
    Host().SetSetting("Bad block handling type", 72);
    StartJob(MakeImage(6));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    // The table block follows the device's 1004 image blocks; the scheme puts it into the program list.
    ASSERT_EQ(Window(Op::Program, 1004, 1), ALG_OK);
    ASSERT_EQ(Windows(Op::Verify), ALG_OK);
    ASSERT_EQ(Window(Op::Verify, 1004, 1), ALG_OK);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        const Blocks bad = BadBlocksOf(dut);
        Bytes table(PAGE_BYTES, 0xFF);
        const std::string magic = "NAND002GMODE5";
        std::copy(magic.begin(), magic.end(), table.begin());
        const Bytes fields = {0x00, 0xFF, 0xFF, static_cast<uint8_t>(bad.size() + 1), 0x00, 0x00, 0x00};
        std::copy(fields.begin(), fields.end(), table.begin() + 13);
        for (size_t k = 0; k < bad.size(); ++k) {
            table[20 + 2 * k] = static_cast<uint8_t>(bad[k]);
            table[21 + 2 * k] = static_cast<uint8_t>(bad[k] >> 8);
        }
        for (uint32_t page = 0; page < PAGES; ++page)
            ASSERT_EQ(FlashPage(dut, SkipPhysical(dut, 0), page), table) << "DUT " << dut << " page " << page;
        ExpectImageSkippedFrom(dut, 1);
    }
}

TEST_F(SchemePagesJobTest, SkipBbtTranslationTableInBlock0) {
    Host().SetSetting("Bad block handling type", 247);
    StartJob(MakeImage(6));
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program), ALG_OK);
    ASSERT_EQ(Windows(Op::Verify), ALG_OK);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        // One page of 1024 entries: logical blocks 0 to 1003 - n, high byte first, then 0xFFFF.
        Bytes table(PAGE_BYTES, 0xFF);
        const uint32_t entries = 1004 - static_cast<uint32_t>(BadBlocksOf(dut).size());
        for (uint32_t l = 0; l < entries; ++l) {
            table[2 * l] = static_cast<uint8_t>(SkipPhysical(dut, l) >> 8);
            table[2 * l + 1] = static_cast<uint8_t>(SkipPhysical(dut, l));
        }
        EXPECT_EQ(FlashPage(dut, 0, 0), table) << "DUT " << dut;
        for (uint32_t page = 1; page < PAGES; ++page)
            ASSERT_EQ(FlashPage(dut, 0, page), Bytes(PAGE_BYTES, 0xFF)) << "DUT " << dut << " page " << page;
        for (uint32_t l = 1; l < ImageBlocks(); ++l)
            for (uint32_t page = 0; page < PAGES; ++page)
                ASSERT_EQ(FlashPage(dut, SkipPhysical(dut, l), page), ImagePage(l, page)) << "DUT " << dut << " logical " << l;
    }
}

}  // namespace
}  // namespace stdnand_test
