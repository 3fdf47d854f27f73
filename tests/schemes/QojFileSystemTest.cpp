// "QOJ File System for PKGV4C" (146): the skip layout with its two fixed
// file-system blocks required good, a fixed mark template, and the file
// system's sector code.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/schemes/BBMgr_QOJ_PKGV4C.h"
#include "ecc/Hamming512.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Blocks;
using bbtest::Geometry;
using Code = std::array<uint8_t, 3>;

constexpr uint32_t kQoj = 146;

class QojFileSystemTest : public bbtest::SchemeFixture {
protected:
    BBMgr_QOJ_PKGV4C* Qoj() { return dynamic_cast<BBMgr_QOJ_PKGV4C*>(Scheme()); }
    static Code CodeOf(const std::vector<uint8_t>& sector) {
        Code code{};
        BBMgr_QOJ_PKGV4C::LLCalculateECC512(sector.data(), code.data());
        return code;
    }
};

TEST_F(QojFileSystemTest, TheFixedBlocksMustBeGood) {
    Build(kQoj);
    EXPECT_FALSE(ReportBadBlocks({{2, {1, 300}}}));
    EXPECT_EQ(EventLog().back(), "\tIFBS block of DUT3\tis bad\n");
    ASSERT_EQ(SocketFailures().size(), 1u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(SocketFailures()[0].mask, 0x04);
    EXPECT_EQ(SocketFailures()[0].address, 0u);
    EXPECT_EQ(SocketFailures()[0].data, 0);
    EXPECT_EQ(Translation(2, 0, 2), (Blocks{0, 2}));
    EXPECT_EQ(Translation(0, 0, 2), (Blocks{0, 1}));
}

TEST_F(QojFileSystemTest, ABadMbbsBlockFailsByTheBaseRuleFirst) {
    Build(kQoj);
    Host().SetSocketFailAnswer(1);  // the host lets the job go on
    EXPECT_FALSE(ReportBadBlocks({{0, {0}}}));
    const auto lines = EventLines("");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Block 0 is bad on Skt4");
    EXPECT_EQ(lines.back(), "\tMBBS block of DUT1\tis bad\n");
    EXPECT_EQ(SocketFailures().size(), 2u);
}

TEST_F(QojFileSystemTest, TheTemplateIsTheSameOnBothBusWidths) {
    for (const Geometry& geometry : {Geometry::BuildDevice(), Geometry::X8LargePage()}) {
        Build(kQoj, geometry);
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        EXPECT_EQ(std::vector<uint16_t>(codes, codes + 9),
                  (std::vector<uint16_t>{SBM_AND_FF00, SBM_AND_FF00, SBM_SKIP, SBM_SKIP, SBM_SKIP, SBM_AND_FF00, SBM_END,
                                         SBM_SKIP, SBM_SKIP}));
    }
}

TEST_F(QojFileSystemTest, SectorCodeIsTheInvertedHammingCode) {
    EXPECT_EQ(CodeOf(std::vector<uint8_t>(512, 0xFF)), (Code{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(CodeOf(std::vector<uint8_t>(512, 0x00)), (Code{0xFF, 0xFF, 0xFF}));
    std::vector<uint8_t> sector(512, 0);
    sector[0] = 0x01;
    EXPECT_EQ(CodeOf(sector), (Code{0xAA, 0xAA, 0xAA}));
}

TEST_F(QojFileSystemTest, SpareCodesAreComparedPerSector) {
    for (const Geometry& geometry : {Geometry::X8LargePage(), Geometry().Page(2048, 64)}) {
        Build(kQoj, geometry);
        const bool x16 = geometry.bus_width == 16;
        std::vector<uint8_t> page(2048);
        for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 512);
        std::vector<uint8_t> spare(geometry.spare_words * geometry.WordBytes(), 0xFF);
        for (uint32_t s = 0; s < 4; ++s) {
            std::vector<uint8_t> sector(page.begin() + 512 * s, page.begin() + 512 * (s + 1));
            if (x16) BBMgr_QOJ_PKGV4C::SwapBuff(sector.data(), 512);
            const Code code = CodeOf(sector);
            std::copy(code.begin(), code.end(), spare.begin() + 11 + 3 * s);
        }
        if (x16) BBMgr_QOJ_PKGV4C::SwapBuff(spare.data(), 64);
        const std::vector<uint8_t> page_before = page;
        EXPECT_TRUE(Qoj()->CompareSpareValue(page.data(), spare.data())) << int(geometry.bus_width);
        EXPECT_EQ(page, page_before);  // the caller's page is not swapped
        page[1500] ^= 0x10;
        EXPECT_FALSE(Qoj()->CompareSpareValue(page.data(), spare.data()));
    }
    Build(kQoj, Geometry::X8SmallPage());
    std::vector<uint8_t> small(528, 0xFF);
    auto error = ErrorOf([&] { Qoj()->CompareSpareValue(small.data(), small.data() + 512); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "QOJ sector codes do not fit this device's page");
}

TEST_F(QojFileSystemTest, SwapBuffSwapsEachWord) {
    std::vector<uint8_t> bytes{1, 2, 3, 4};
    BBMgr_QOJ_PKGV4C::SwapBuff(bytes.data(), 4);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 1, 4, 3}));
}

TEST_F(QojFileSystemTest, DestructorReturnsTheTemplate) {
    const auto heap_before = Host().LiveAllocations();
    Build(kQoj);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), heap_before);
    EXPECT_EQ(DebugLines().front(), "BBMgr_QOJ_PKGV4C:\tdtor");
}

}  // namespace
