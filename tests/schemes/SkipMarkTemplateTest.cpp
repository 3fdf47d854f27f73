// "Skip with Specail Bad Block Mark" (60): the mark template built from the
// job's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

using bbtest::Geometry;
using Codes = std::vector<uint16_t>;

class SkipSpecialMarkTest : public bbtest::SchemeFixture {
protected:
    // The 32 codes of the template.
    Codes Template() {
        const uint16_t* codes = Scheme()->GetSpecialBBmark();
        return codes != nullptr ? Codes(codes, codes + 32) : Codes();
    }
    // A template of SBM_SKIP with SBM_END last and `code` at `positions`.
    static Codes Expected(std::initializer_list<uint32_t> positions, uint16_t code) {
        Codes codes(32, SBM_SKIP);
        for (uint32_t p : positions) codes[p] = code;
        codes[31] = SBM_END;
        return codes;
    }
};

struct MarkCase {
    uint8_t bus;
    uint32_t offset;
    int masks;  // -1: no "Bad Block Mark Masks" setting
    Codes expected;
};

TEST_F(SkipSpecialMarkTest, JudgesPositionsZeroFiveAndTheOffset) {
    const MarkCase cases[] = {
        {8, 0, -1, Expected({0, 5}, SBM_AND_FF00)},
        {8, 9, 2, Expected({0, 5, 9}, SBM_AND_FF00)},  // the mask setting serves x16 only
        {16, 3, 2, Expected({0, 3, 5}, SBM_AND_00FF)},
        {16, 3, 1, Expected({0, 3, 5}, SBM_AND_FF00)},
        {16, 12, -1, Expected({0, 5, 12}, SBM_AND_0000)},
        {16, 3, 7, Expected({}, SBM_SKIP)},
        {16, 31, 0, Expected({0, 5}, SBM_AND_0000)},  // the last entry stays the end
    };
    for (const MarkCase& c : cases) {
        Setting("Bad Block Marker Offset", c.offset);
        if (c.masks >= 0)
            Setting("Bad Block Mark Masks", static_cast<uint32_t>(c.masks));
        else
            Host().RemoveSetting("Bad Block Mark Masks");
        Build(60, c.bus == 8 ? Geometry::X8LargePage() : Geometry());
        EXPECT_TRUE(Scheme()->HasSpecialBBmark());
        EXPECT_EQ(Template(), c.expected) << int(c.bus) << " offset " << c.offset << " masks " << c.masks;
    }
}

TEST_F(SkipSpecialMarkTest, TheOffsetIsRequired) {
    auto error = ErrorOf([&] { Build(60); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Missing parameter: Bad Block Marker Offset");
}

TEST_F(SkipSpecialMarkTest, AnOffsetOutsideTheTemplateOrTheSpareAreaIsRefused) {
    struct Case {
        Geometry geometry;
        uint32_t offset;
    };
    for (const Case& c : {Case{Geometry(), 32}, Case{Geometry::X8LargePage(), 40}, Case{Geometry::X8SmallPage(), 16}}) {
        Setting("Bad Block Marker Offset", c.offset);
        auto error = ErrorOf([&] { Build(60, c.geometry); });
        ASSERT_TRUE(error) << c.offset;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, "Invalid setting for \"Bad Block Marker Offset\"");
    }
    Setting("Bad Block Marker Offset", 15);
    Build(60, Geometry::X8SmallPage());
    EXPECT_EQ(Template(), Expected({0, 5, 15}, SBM_AND_FF00));
}

TEST_F(SkipSpecialMarkTest, SettingsAreReadOncePerObject) {
    Setting("Bad Block Marker Offset", 7);
    Build(60);
    Setting("Bad Block Marker Offset", 9);
    Scheme()->Initialize();
    EXPECT_EQ(Template(), Expected({0, 5, 7}, SBM_AND_0000));
}

TEST_F(SkipSpecialMarkTest, TheTemplateGoesBackToTheHostHeap) {
    Setting("Bad Block Marker Offset", 7);
    const auto before = Host().LiveAllocations();
    Build(60);
    EXPECT_EQ(Host().LiveAllocations(), before + 1);
    ClearDebug();
    Destroy();
    EXPECT_EQ(Host().LiveAllocations(), before);
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BBMgr_Skip_BBMark: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

TEST_F(SkipSpecialMarkTest, AHostHeapWithoutRoomIsAnError) {
    Setting("Bad Block Marker Offset", 7);
    Construct(60);
    Host().FailMallocAfter(0);
    auto error = ErrorOf([&] { Scheme()->Initialize(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
}

}  // namespace
