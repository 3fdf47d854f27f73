// The scheme base class: set-up, the bad-block lists and socket rules, the
// bad-block summary, the linear page source and the helpers schemes share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMarkTemplate.h"
#include "bbm/BadBlockMgr.h"
#include "support/BlockRanges.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::BadBlocksByDut;
using bbtest::Blocks;
using bbtest::Geometry;
using bbtest::Span;

constexpr uint32_t SKIP = 1;
constexpr uint32_t NONE = 0;

class BadBlockMgrTest : public bbtest::SchemeFixture {
protected:
    // Event-log lines other than the bad-block summary ("SktN bad blocks= ..."
    // and its continuation pieces, which start with a blank).
    std::vector<std::string> RuleLines() {
        std::vector<std::string> lines;
        for (const auto& line : EventLog())
            if (line.find(" bad blocks= ") == std::string::npos && line.rfind("Bad blocking scheme", 0) != 0 &&
                line.rfind(" ", 0) != 0)
                lines.push_back(line);
        return lines;
    }
    std::vector<uint8_t> FailedMasks() {
        std::vector<uint8_t> masks;
        for (const auto& f : SocketFailures()) {
            EXPECT_EQ(f.op, AlgorithmTypes::READ);
            EXPECT_EQ(f.address, 0u);
            EXPECT_EQ(f.data, 1u);
            masks.push_back(f.mask);
        }
        return masks;
    }
};

// ---------------------------------------------------------------- socket rules

struct RuleCase {
    const char* name;
    uint32_t good_start, good_size;  // required-good area
    BadBlocksByDut bad;
    std::vector<std::string> lines;
    std::vector<uint8_t> failed;  // SocketFailSet masks in order
};

class SocketRuleTest : public BadBlockMgrTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SocketRuleTest, FailsTheSocketsThatBreakARule) {
    const RuleCase& c = GetParam();
    Setting("Required good block area: Start block", c.good_start);
    Setting("Required good block area: Number of blocks", c.good_size);
    Build(SKIP);
    EXPECT_FALSE(ReportBadBlocks(c.bad));
    EXPECT_EQ(RuleLines(), c.lines);
    EXPECT_EQ(FailedMasks(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SocketRuleTest,
    ::testing::Values(
        RuleCase{"TooManyBadBlocks", 0, 0, {{0, Span(1, 25)}}, {"To many bad blocks on Skt4, need:22 blocks"}, {0x01}},
        RuleCase{"ExactlyTheAllowance", 0, 0, {{0, Span(1, 20)}}, {}, {}},
        RuleCase{"BlockZero", 0, 0, {{3, {0, 7}}}, {"Block 0 is bad on Skt1"}, {0x08}},
        RuleCase{"LastBlockOfRequiredGoodArea", 10, 10, {{1, {19}}}, {"Bad block in Required good block area on Skt3"}, {0x02}},
        RuleCase{"FirstBlockOfRequiredGoodArea", 10, 10, {{1, {10}}}, {"Bad block in Required good block area on Skt3"}, {0x02}},
        RuleCase{"JustOutsideRequiredGoodArea", 10, 10, {{1, {9, 20}}}, {}, {}},
        RuleCase{"FirstFindingOfASocketWins", 10, 10, {{2, {0, 12}}}, {"Block 0 is bad on Skt2"}, {0x04}},
        RuleCase{"EachSocketOnItsOwn", 0, 0, {{0, {0}}, {1, {4}}, {2, Span(30, 21)}},
                 {"Block 0 is bad on Skt4", "To many bad blocks on Skt2, need:22 blocks"}, {0x01, 0x04}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(BadBlockMgrTest, ListsKeepOneEntryBeyondTheAllowanceAndTheRuleCutsThem) {
    Build(SKIP);
    ReportBadBlocks({{0, Span(1, 25)}});
    EXPECT_EQ(Scheme()->m_bad_blk_found[0], 25u);
    EXPECT_EQ(Scheme()->m_bad_blk_listed[0], 20u);  // 21 stored, cut to 20 by BadBlocksReadNotify
    EXPECT_EQ(Scheme()->m_bad_blk_table[0][20].bad_blk, 21u);
}

TEST_F(BadBlockMgrTest, ListsNeverGrowBeyondWhatInitializeAllocated) {
    Build(SKIP, Geometry().BadMax(4));
    Scheme()->m_blk_bad_max = 40;  // raised after the lists were sized
    ReportBadBlocks({{1, Span(1, 30)}});
    EXPECT_EQ(Scheme()->m_bad_blk_found[1], 30u);
    EXPECT_EQ(Scheme()->m_bad_blk_listed[1], 5u);
}

TEST_F(BadBlockMgrTest, AnAllowanceAboveTheDevicesBlocksIsRefusedBeforeTheListsAreAllocated) {
    Build(SKIP, Geometry().Blocks(16).BadMax(16));
    EXPECT_EQ(Scheme()->m_blk_bad_max, 16u);
    Destroy();
    const auto error = ErrorOf([&] { Build(SKIP, Geometry().Blocks(16).BadMax(17)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 553u);
    EXPECT_EQ(error->message, "Bad block allowance of 17 blocks exceeds the device's 16 blocks.");
}

TEST_F(BadBlockMgrTest, NoSocketLeftEndsTheJob) {
    Build(SKIP);
    // The host answers 0 once the last socket fails.
    EXPECT_TRUE(ReportBadBlocks({{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}}));
    EXPECT_EQ(FailedMasks(), (std::vector<uint8_t>{0x01, 0x02, 0x04, 0x08}));
}

TEST_F(BadBlockMgrTest, OneSocketFailingWhileOthersGoOnIsNotTheEnd) {
    Build(SKIP);
    EXPECT_FALSE(ReportBadBlocks({{0, {0}}, {1, {0}}, {2, {0}}}));
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{2, {0}}}));
}

TEST_F(BadBlockMgrTest, ReportsNeedInitialize) {
    Construct(SKIP);
    for (auto action : {+[](BadBlockMgr* s) { s->NewDevicesNotify(); }, +[](BadBlockMgr* s) { s->ReportBadBlock(1, 5); }}) {
        auto error = ErrorOf([&] { action(Scheme()); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ERR_INTERNAL);
        EXPECT_EQ(error->message, "not intialized");
    }
}

TEST_F(BadBlockMgrTest, GetBadBlockTableCopiesOneDutsList) {
    Build(SKIP);
    ReportBadBlocks({{1, {5, 9}}, {2, {7}}});
    uint32_t* table = nullptr;
    ASSERT_EQ(Scheme()->GetBadBlockTable(1, &table), 2u);
    EXPECT_EQ(Blocks(table, table + 2), (Blocks{5, 9}));
    auto error = ErrorOf([&] { Scheme()->GetBadBlockTable(1, nullptr); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "assert failed: pBBTable != NULL");
    error = ErrorOf([&] { Scheme()->GetBadBlockTable(4, &table); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_INTERNAL);
    EXPECT_EQ(error->message, "assert failed: nDUT < MAX_SOCKET_NUM");
}

// ---------------------------------------------------------------- bad-block summary

TEST_F(BadBlockMgrTest, SummaryIsOneTextPerSocket) {
    Build(SKIP);
    ReportBadBlocks({{2, {10, 11, 13}}});
    EXPECT_EQ(EventLines("Skt"), (std::vector<std::string>{"Skt4 bad blocks= < 0>", "Skt3 bad blocks= < 0>",
                                                            "Skt2 bad blocks= < 3> 10, 11, 13,", "Skt1 bad blocks= < 0>"}));
    EXPECT_EQ(Scheme()->m_post_count, 1u);
}

TEST_F(BadBlockMgrTest, SummaryOfADisabledSocketStillListsItsBlocks) {
    Build(SKIP);
    ActiveDuts(0x7);
    ReportBadBlocks({{3, {5, 7}}});
    EXPECT_EQ(EventLines("Skt1"), (std::vector<std::string>{"Skt1 bad blocks= <disabled>  5, 7,"}));
}

TEST_F(BadBlockMgrTest, LongSummaryShowsFoundAndListedAndIsCutAtCommas) {
    Build(SKIP);
    ReportBadBlocks({{0, Span(1, 25)}});
    std::string expected = "Skt4 bad blocks= <25> found(only 21 listed)";
    for (uint32_t b = 1; b <= 21; ++b) expected += " " + std::to_string(b) + ",";

    const auto pieces = EventLines("");
    std::string joined;
    size_t k = 0;
    for (; k < pieces.size() && pieces[k].rfind("Skt3", 0) != 0; ++k) {
        if (pieces[k].rfind("Bad blocking", 0) == 0) continue;
        EXPECT_LE(pieces[k].size(), 85u);
        EXPECT_EQ(pieces[k].back(), ',');
        joined += pieces[k];
    }
    EXPECT_EQ(joined, expected);
    EXPECT_GT(pieces.size(), 5u);  // socket 4 took more than one line
    EXPECT_EQ(pieces[k], "Skt3 bad blocks= < 0>");
}

// ---------------------------------------------------------------- MgrLogMsg

struct CutCase {
    const char* name;
    std::string text;
    int buf_len;
    std::vector<size_t> pieces;  // lengths
};

std::string WithCommasAt(size_t length, std::vector<size_t> commas) {
    std::string text(length, 'x');
    for (size_t c : commas) text[c] = ',';
    return text;
}

class MgrLogMsgTest : public BadBlockMgrTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(MgrLogMsgTest, CutsAfterTheLastCommaOfEach85CharacterWindow) {
    const CutCase& c = GetParam();
    Construct(NONE);
    Scheme()->MgrLogMsg(c.text.c_str(), c.buf_len);
    std::vector<size_t> lengths;
    std::string joined;
    for (const auto& line : EventLines("")) {
        if (line.rfind("Bad blocking scheme", 0) == 0) continue;
        lengths.push_back(line.size());
        joined += line;
    }
    EXPECT_EQ(lengths, c.pieces);
    EXPECT_EQ(joined, c.text.substr(0, static_cast<size_t>(c.buf_len)));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, MgrLogMsgTest,
    ::testing::Values(CutCase{"OnlyCommaAt40", WithCommasAt(100, {40}), 200, {41, 59}},
                      CutCase{"Exactly85", WithCommasAt(85, {}), 200, {85}},
                      CutCase{"LastCommaOfTheWindowWins", WithCommasAt(180, {10, 50, 84, 100}), 200, {85, 16, 79}},
                      CutCase{"NoCommaTakesOneCharacter", WithCommasAt(86, {}), 200, {1, 85}},
                      CutCase{"CommaJustOutsideTheWindow", WithCommasAt(100, {85}), 200, {1, 85, 14}},
                      CutCase{"CountsAtMostTheBufferLength", WithCommasAt(100, {40}), 60, {60}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- linear page source

// 8 blocks of 32 pages of 512 + 16 bytes.
Geometry SmallDevice() { return Geometry::X8SmallPage().Blocks(8).BadMax(2); }

TEST_F(BadBlockMgrTest, PageDataOfTheLinearImage) {
    Build(NONE, SmallDevice());
    ImagePageInfo window = Window(7, 1);
    bbtest::PageData page = Page(7, 31, window);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.data[0], window.beg_data_p + 31 * 528);
    for (int i = 1; i < MAX_SOCKET_NUM; ++i) EXPECT_EQ(page.data[i], page.data[0]);
    EXPECT_EQ(PageBytes(2, 3, 5), ImagePage(3, 5));

    uint8_t* read = nullptr;
    Scheme()->PageDataGetRead(7, 31, read, window);
    EXPECT_EQ(read, page.data[0]);
}

struct WindowCase {
    const char* name;
    uint32_t scheme;
    uint32_t window_first, window_blocks;
    int32_t end_shift;  // added to end_data_p
    uint32_t block, page;
};

class PageWindowTest : public BadBlockMgrTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PageWindowTest, PagesOutsideTheImageOrTheWindowAreError40) {
    const WindowCase& c = GetParam();
    Build(c.scheme, SmallDevice());
    ImagePageInfo window = Window(c.window_first, c.window_blocks);
    window.end_data_p += c.end_shift;
    auto error = ErrorOf([&] { Page(c.block, c.page, window); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_TRUE(error->message.find("lies beyond the image") != std::string::npos ||
                error->message.find("lies outside the image window") != std::string::npos)
        << error->message;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PageWindowTest,
    ::testing::Values(WindowCase{"PageBeyondTheBlock", NONE, 7, 1, 0, 7, 32},
                      WindowCase{"BlockBeyondTheImage", NONE, 7, 1, 0, 8, 0},
                      WindowCase{"BlockBeyondTheSchemesCounts", SKIP, 6, 1, 0, 6, 0},
                      WindowCase{"PageAfterTheWindow", NONE, 3, 1, 0, 4, 0},
                      WindowCase{"PageBeforeTheWindow", NONE, 3, 1, 0, 2, 31},
                      WindowCase{"LastByteOutsideTheWindow", NONE, 3, 1, -1, 3, 31}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(BadBlockMgrTest, WordsPerPageIncludeTheSpareAfterInitialize) {
    Construct(SKIP, Geometry::BuildDevice());
    EXPECT_EQ(Scheme()->NumWordsProgPerPageGet(0, 0), 1024u);
    Scheme()->Initialize();
    EXPECT_EQ(Scheme()->NumWordsProgPerPageGet(0, 0), 1056u);
    EXPECT_EQ(Scheme()->NumWordsReadPerPageGet(0, 0), 1056u);
    EXPECT_EQ(Scheme()->m_page_sz_bytes, 2112u);
    EXPECT_EQ(Scheme()->m_spare_sz_bytes, 64u);
    EXPECT_EQ(Scheme()->m_dev_word_size, 2u);
}

// ---------------------------------------------------------------- set-up

TEST_F(BadBlockMgrTest, RequiredGoodAreaMustFitTheDevice) {
    Setting("Required good block area: Start block", 1000);
    Setting("Required good block area: Number of blocks", 25);
    auto error = ErrorOf([&] { Build(SKIP); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "NeededGoodBlock area exceeds device size.");

    Setting("Required good block area: Number of blocks", 24);
    Build(SKIP);
    EXPECT_EQ(Scheme()->m_needed_good_blk_start, 1000u);
    EXPECT_EQ(Scheme()->m_needed_good_blk_size, 24u);
}

TEST_F(BadBlockMgrTest, SpareAreaSettingIsShownByName) {
    const char* names[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31", "unkonw option"};
    for (uint32_t value = 0; value <= 6; ++value) {
        Setting("Spare area", value);
        Build(SKIP);
    }
    std::vector<std::string> expected;
    for (const char* name : names) expected.push_back(std::string("Spare Area settings = ") + name);
    EXPECT_EQ(EventLines("Spare Area"), expected);
}

TEST_F(BadBlockMgrTest, NoSpareAreaLineWithoutTheSetting) {
    Build(SKIP);
    EXPECT_TRUE(EventLines("Spare Area").empty());
}

TEST_F(BadBlockMgrTest, RequiredSettingThroughSFValueGetPrivate) {
    Construct(SKIP);
    Setting("Some number", 77);
    uint32_t value = 0;
    EXPECT_NE(Scheme()->SFValueGetPrivate("Some number", &value, 10, "X.cpp"), 0);
    EXPECT_EQ(value, 77u);
    auto error = ErrorOf([&] { Scheme()->SFValueGetPrivate("Absent number", &value, 1234, "Caller.cpp"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Missing parameter: Absent number");
    EXPECT_EQ(error->line, 1234);
    EXPECT_EQ(error->file, "Caller.cpp");
}

TEST_F(BadBlockMgrTest, DefaultHooksAnswerNothingToDo) {
    Build(SKIP);
    BadBlockMgr* s = Scheme();
    EXPECT_EQ(s->GetBlocksToMarkBad(nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(s->GetPreProgBlock(0, nullptr), -1);
    EXPECT_EQ(s->GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s->BB_QueryStyle(), BBMARK_DEFAULT);
    EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
    EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(s->ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(0), -1);
    EXPECT_EQ(s->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
}

// ---------------------------------------------------------------- shared skip walk

TEST_F(BadBlockMgrTest, SkipTranslationFromAStartBlock) {
    Build(SKIP);
    ReportBadBlocks({{0, {3, 4}}});
    auto translate = [&](uint32_t logical, uint32_t start) {
        uint32_t phys[MAX_SOCKET_NUM];
        Scheme()->BlockNumTranslate_Skip(logical, phys, start);
        return phys[0];
    };
    EXPECT_EQ(translate(2, 0), 2u);
    EXPECT_EQ(translate(3, 0), 5u);
    EXPECT_EQ(translate(4, 0), 6u);
    EXPECT_EQ(translate(3, 4), 3u);
    EXPECT_EQ(translate(4, 4), 5u);
}

TEST_F(BadBlockMgrTest, SkipTranslationBeyondTheDeviceIsError40OnlyOnActiveDuts) {
    Build(SKIP, Geometry().Blocks(16).BadMax(4));
    ReportBadBlocks({{3, {12, 13, 14, 15}}});
    uint32_t phys[MAX_SOCKET_NUM];
    ActiveDuts(0x7);
    Scheme()->BlockNumTranslate_Skip(12, phys, 0);
    EXPECT_EQ(phys[3], 16u);  // kept, never used: the DUT takes no part
    ActiveDuts(0xF);
    auto error = ErrorOf([&] { Scheme()->BlockNumTranslate_Skip(12, phys, 0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "logical block 12 lands on block 16 of DUT 3, beyond the device's 16 blocks");
}

// ---------------------------------------------------------------- byte helpers

TEST_F(BadBlockMgrTest, SwapEndianByWidth) {
    Build(SKIP);
    const std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8};
    auto swapped = [&](uint8_t width) {
        std::vector<uint8_t> in = src, out(src.size(), 0);
        Scheme()->BBMgr_SwapEndian(in.data(), 8, out.data(), width);
        return out;
    };
    EXPECT_EQ(swapped(16), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7}));
    EXPECT_EQ(swapped(32), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    EXPECT_EQ(swapped(8), src);
    EXPECT_EQ(swapped(0), swapped(16));  // the device's word width (x16)

    std::vector<uint8_t> in_place = src;
    Scheme()->BBMgr_SwapEndian(in_place.data(), 4, nullptr, 16);
    EXPECT_EQ(in_place, (std::vector<uint8_t>{2, 1, 4, 3, 5, 6, 7, 8}));
}

TEST_F(BadBlockMgrTest, SwapEndianOfAWholePageByDefault) {
    Build(SKIP, Geometry::X8SmallPage().Bus(16).Page(256, 8));
    std::vector<uint8_t> page(528);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i);
    Scheme()->BBMgr_SwapEndian(page.data(), 0, nullptr, 0);
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(page[527], static_cast<uint8_t>(526));
}

TEST_F(BadBlockMgrTest, SwapEndianRejectsBadArguments) {
    Build(SKIP);
    uint8_t buf[8] = {};
    struct Bad {
        uint8_t* src;
        uint32_t count;
        uint8_t width;
        const char* message;
    };
    for (const Bad& b : {Bad{nullptr, 8, 16, "wrong parameters 1\n"}, Bad{buf, 3, 16, "wrong parameters A\n"},
                         Bad{buf, 6, 32, "wrong parameters A\n"}, Bad{buf, 8, 24, "wrong parameters 2\n"}}) {
        auto error = ErrorOf([&] { Scheme()->BBMgr_SwapEndian(b.src, b.count, nullptr, b.width); });
        ASSERT_TRUE(error) << b.message;
        EXPECT_EQ(error->code, ERR_ALG_FAILURE);
        EXPECT_EQ(error->message, b.message);
    }
}

TEST_F(BadBlockMgrTest, FlexmemcpyGivesTheTargetsByteOrderOfTheWordsReadBack) {
    Build(SKIP);
    const uint16_t words[] = {0xAA01, 0xBB02, 0xCC03};
    uint8_t out[6] = {};
    Scheme()->BBTable_Flexmemcpy(out, words, 3, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    Scheme()->BBTable_Flexmemcpy(out, words, 3, 16);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0xAA, 0x01, 0xBB, 0x02, 0xCC, 0x03}));
    auto error = ErrorOf([&] { Scheme()->BBTable_Flexmemcpy(out, words, 3, 32); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "BBTable_Flexmemcpy Error\n");
}

// ---------------------------------------------------------------- user image size

struct SizeCase {
    const char* name;
    uint32_t whole_max;
    uint32_t die_start, die_img_start, die_end, die_img_end;
    uint32_t max_size;
    const char* message;  // nullptr: accepted
};

class UserDataSizeTest : public BadBlockMgrTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UserDataSizeTest, ChecksTheImageAgainstTheRoom) {
    const SizeCase& c = GetParam();
    SetImage(std::vector<uint8_t>(1000, 0xFF));
    Build(SKIP, Geometry().WholeMaxSize(c.whole_max).Die(c.die_start, c.die_img_start, c.die_end, c.die_img_end));
    if (c.message == nullptr) {
        EXPECT_EQ(Scheme()->UserDataSizeCheck(c.max_size), 1000u);
        return;
    }
    auto error = ErrorOf([&] { Scheme()->UserDataSizeCheck(c.max_size); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_IMAGE_SIZE);
    EXPECT_EQ(error->message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, UserDataSizeTest,
    ::testing::Values(
        SizeCase{"FitsTheMaximum", 0, 0, 0, 0, 0, 1000, nullptr},
        SizeCase{"ExceedsTheMaximum", 0, 0, 0, 0, 0, 999,
                 "User data image size exceeds maximum available size (1000 bytes provided, 999 bytes max)"},
        SizeCase{"ExceedsTheWholeDevice", 900, 0, 0, 0, 0, 5000,
                 "Whole user data image size exceeds whole maximum available size on the devic (1000 bytes provided, 900 bytes max)"},
        SizeCase{"DiePartExceedsTheDie", 2000, 100, 100, 600, 700, 5000,
                 "User data image size for the Die exceeds maximum available size on the Die (600 bytes provided, 500 bytes max)"},
        SizeCase{"DieExceedsTheSchemesRoom", 2000, 0, 0, 800, 600, 700,
                 "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme (800 bytes provided, 700 bytes max)"},
        SizeCase{"DieFits", 2000, 0, 0, 800, 600, 800, nullptr}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- image, text and failure helpers

// 8 blocks of 32 pages of 512 + 16 bytes; the image's byte k is k mod 251.
class ImageHelperTest : public BadBlockMgrTest {
protected:
    void SetUp() override {
        std::vector<uint8_t> image(8 * 32 * 528);
        for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k % 251);
        SetImage(image);
        Build(NONE, SmallDevice());
    }
    std::vector<uint8_t> ImageBytes(size_t from, size_t n) { return bbtest::Slice(Image(), from, n); }
};

TEST_F(ImageHelperTest, ImageBytesGetCopiesIntoTheSchemesBufferAndCountsAShortDelivery) {
    const size_t size = Image().size();
    std::vector<uint8_t> buf(600, 0xEE);
    EXPECT_EQ(Scheme()->ImageBytesGet(1000, buf.data(), 600), 600u);
    EXPECT_EQ(buf, ImageBytes(1000, 600));

    // At the image's end: what is left, the rest of the buffer as it was.
    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_EQ(Scheme()->ImageBytesGet(size - 100, buf.data(), 600), 100u);
    EXPECT_EQ(bbtest::Slice(buf, 0, 100), ImageBytes(size - 100, 100));
    EXPECT_EQ(bbtest::Slice(buf, 100, 500), std::vector<uint8_t>(500, 0xEE));
    EXPECT_EQ(Scheme()->ImageBytesGet(size, buf.data(), 600), 0u);

    EXPECT_FALSE(ErrorOf([&] { Scheme()->ImageBytesGetAll(size - 600, buf.data(), 600); }));
    auto error = ErrorOf([&] { Scheme()->ImageBytesGetAll(size - 599, buf.data(), 600, ERR_ALG_FAILURE, "short"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "short");
    error = ErrorOf([&] { Scheme()->ImageBytesGetAll(size, buf.data(), 1); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
}

TEST_F(ImageHelperTest, ImagePageFetchServesTheWindowOrFetchesThePage) {
    ImagePageInfo window = Window(3, 1);
    std::vector<uint8_t> buf(528, 0);
    // Inside the window: the window's own page, nothing fetched.
    const uint64_t inside = (3 * 32 + 4) * 528;
    uint8_t* page = Scheme()->ImagePageFetch(inside, window, buf.data());
    EXPECT_EQ(page, window.beg_data_p + 4 * 528);
    EXPECT_EQ(buf, std::vector<uint8_t>(528, 0));
    // Outside (before, after, straddling its end): fetched into the scheme's buffer.
    for (uint64_t offset : {uint64_t{0}, uint64_t{4 * 32 * 528}, uint64_t{4 * 32 * 528 - 1}, uint64_t{7 * 32 * 528 + 31 * 528}}) {
        std::fill(buf.begin(), buf.end(), 0);
        EXPECT_EQ(Scheme()->ImagePageFetch(offset, window, buf.data()), buf.data()) << offset;
        EXPECT_EQ(buf, ImageBytes(offset, 528)) << offset;
    }
    // A page the host cannot deliver whole.
    auto error = ErrorOf([&] { Scheme()->ImagePageFetch(Image().size() - 527, window, buf.data()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
}

TEST_F(BadBlockMgrTest, TextSettingCopyIsBoundedByTheTextAndTheBuffer) {
    Text("SIGNATURE", "ABCDEF");
    Build(NONE);
    std::vector<uint8_t> buf(10, 0xFF);
    EXPECT_EQ(Scheme()->TextSettingCopy("SIGNATURE", buf.data(), 10), 6);
    EXPECT_EQ(buf, (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 0xFF, 0xFF, 0xFF, 0xFF}));
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(Scheme()->TextSettingCopy("SIGNATURE", buf.data(), 4), 4);
    EXPECT_EQ(buf, (std::vector<uint8_t>{'A', 'B', 'C', 'D', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Scheme()->TextSettingCopy("missing", buf.data(), 4), -1);
    EXPECT_EQ(buf[0], 'A');
}

TEST_F(BadBlockMgrTest, FailSocketOpReportsTheOperationAndData) {
    Build(NONE);
    EXPECT_FALSE(Scheme()->FailSocketOp(AlgorithmTypes::BBSCAN, 2, "line", 0x1234, 0xFF));
    EXPECT_FALSE(Scheme()->FailSocketOp(AlgorithmTypes::PROGRAM, 0, nullptr));
    ASSERT_EQ(SocketFailures().size(), 2u);
    EXPECT_EQ(SocketFailures()[0].op, AlgorithmTypes::BBSCAN);
    EXPECT_EQ(SocketFailures()[0].mask, 0x4);
    EXPECT_EQ(SocketFailures()[0].address, 0x1234u);
    EXPECT_EQ(SocketFailures()[0].data, 0xFFu);
    EXPECT_EQ(SocketFailures()[1].op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(SocketFailures()[1].data, 1u);
    EXPECT_EQ(EventLines("line"), (std::vector<std::string>{"line"}));
}

TEST_F(BadBlockMgrTest, ImageWordOrderFollowsByteOrderGetOnX16Only) {
    const std::vector<uint8_t> low_first = {1, 2, 3, 4, 5};
    struct Case {
        uint8_t bus;
        bool host_low_first;
        std::vector<uint8_t> expected;
    };
    for (const Case& c : {Case{16, false, {2, 1, 4, 3, 5}}, Case{16, true, low_first}, Case{8, false, low_first}}) {
        Host().SetByteOrderLowFirst(c.host_low_first);
        Build(NONE, Geometry().Bus(c.bus));
        EXPECT_EQ(Scheme()->ImageWordsLowFirst(), c.host_low_first);
        std::vector<uint8_t> page = low_first;
        Scheme()->ToImageWordOrder(page.data(), 5);
        EXPECT_EQ(page, c.expected) << int{c.bus} << " " << c.host_low_first;
    }
}

TEST_F(BadBlockMgrTest, FormattedFailureAndLogLine) {
    Build(NONE);
    Scheme()->EvtLogf("Skt%u: %s", 3u, "bad");
    EXPECT_EQ(EventLines("Skt3"), (std::vector<std::string>{"Skt3: bad"}));
    auto error = ErrorOf([&] { BadBlockMgr::Failf(ERR_ALG_FAILURE, 7, "f.cpp", "block %u of %u", 5u, 9u); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "block 5 of 9");
}

// ---------------------------------------------------------------- mark templates on any scheme

TEST_F(BadBlockMgrTest, PlainAndSkipSchemesBuildMarkTemplates) {
    auto codes = [](BBMarkTemplate& mark) { return std::vector<uint16_t>(mark.Codes(), mark.Codes() + mark.Entries()); };
    for (uint32_t id : {NONE, SKIP}) {
        Build(id, Geometry::X8SmallPage());
        {
            BBMarkTemplate mark;
            BuildFixedMarkTemplate(mark, *Scheme(), 8, {0, 5});
            EXPECT_EQ(codes(mark), (std::vector<uint16_t>{3, 0, 0, 0, 0, 3, 0, 15})) << id;
            BuildFixedMarkTemplate(mark, *Scheme(), 4, {1});  // built once
            EXPECT_EQ(mark.Entries(), 8u);
        }
        {
            Setting("Special BB Mark Valid", 1);
            Setting("Bad Block Marker Offset", 6);
            BBMarkTemplate mark;
            BuildQmpMarkTemplate(mark, *Scheme(), 16);
            EXPECT_EQ(codes(mark), (std::vector<uint16_t>{3, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 15})) << id;
        }
        Build(id, Geometry::BuildDevice());
        BBMarkTemplate mark;
        BuildFixedMarkTemplate(mark, *Scheme(), 4, {0, 2});
        EXPECT_EQ(codes(mark), (std::vector<uint16_t>{1, 0, 1, 15})) << id;
        Setting("Special BB Mark Valid", 0);
    }
}

}  // namespace
