// BadBlockMgr::BadList, the one query over a DUT's bad-block list: membership,
// first and last entry, counts and first entry in a range, replacements, each
// over the listed entries or a scheme's own prefix of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "support/SchemeFixture.h"

namespace {

using BadBlkTable = BadBlockMgr::BadBlkTable;
using BadList = BadBlockMgr::BadList;

// Report order, unsorted, block 3 twice with two replacements, block 0 and
// the highest block number present.
std::vector<BadBlkTable> Entries() {
    return {{7, 70}, {3, 30}, {12, 120}, {3, 31}, {0, 5}, {UINT32_MAX, 9}};
}

constexpr uint32_t NONE = UINT32_MAX;  // no entry: IndexOf gives Count(), Find nullptr

int IndexOrNone(const BadBlkTable* e, const std::vector<BadBlkTable>& entries) {
    return e == nullptr ? -1 : static_cast<int>(e - entries.data());
}

struct LookupCase {
    const char* name;
    uint32_t count;  // entries the view covers
    uint32_t block;
    uint32_t first;  // index of the first entry holding the block, NONE
    uint32_t last;   // index of the last one, NONE
    uint32_t replacement;
};

class BadListLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BadListLookupTest, AnswersFromTheEntryItNames) {
    const LookupCase& c = GetParam();
    std::vector<BadBlkTable> entries = Entries();
    const BadList list(entries.data(), c.count);
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.Has(c.block), c.first != NONE);
    EXPECT_EQ(list.IndexOf(c.block), c.first != NONE ? c.first : c.count);
    EXPECT_EQ(IndexOrNone(list.Find(c.block), entries), c.first != NONE ? static_cast<int>(c.first) : -1);
    EXPECT_EQ(IndexOrNone(list.FindLast(c.block), entries), c.last != NONE ? static_cast<int>(c.last) : -1);
    EXPECT_EQ(list.ReplacementOf(c.block), c.replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, BadListLookupTest,
    ::testing::Values(LookupCase{"FirstEntry", 6, 7, 0, 0, 70},
                      LookupCase{"TwiceListedFirstWinsLastFound", 6, 3, 1, 3, 30},
                      LookupCase{"PrefixHidesTheSecondEntry", 3, 3, 1, 1, 30},
                      LookupCase{"PrefixHidesTheBlock", 2, 12, NONE, NONE, 12},
                      LookupCase{"NotListedKeepsItsNumber", 6, 8, NONE, NONE, 8},
                      LookupCase{"BlockZero", 6, 0, 4, 4, 5},
                      LookupCase{"HighestBlockNumber", 6, UINT32_MAX, 5, 5, 9},
                      LookupCase{"EmptyView", 0, 7, NONE, NONE, 7}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

struct RangeCase {
    const char* name;
    uint32_t count;
    uint32_t lo;
    uint64_t hi;
    uint32_t in_range;
    int first;  // index of the first entry in [lo, hi), -1
};

class BadListRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BadListRangeTest, CountsAndFindsTheHalfOpenRange) {
    const RangeCase& c = GetParam();
    std::vector<BadBlkTable> entries = Entries();
    const BadList list(entries.data(), c.count);
    EXPECT_EQ(list.CountIn(c.lo, c.hi), c.in_range);
    EXPECT_EQ(IndexOrNone(list.FindIn(c.lo, c.hi), entries), c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, BadListRangeTest,
    ::testing::Values(RangeCase{"LowEndIncludedHighEndNot", 6, 3, 12, 3, 0},
                      RangeCase{"DuplicatesCountTwice", 6, 3, 4, 2, 1},
                      RangeCase{"FromBlockZero", 6, 0, 4, 3, 1},
                      RangeCase{"FirstInListOrderNotLowest", 6, 0, 13, 5, 0},
                      RangeCase{"EmptyWhenHighNotAboveLow", 6, 12, 12, 0, -1},
                      RangeCase{"ReversedRangeIsEmpty", 6, 12, 3, 0, -1},
                      RangeCase{"BeyondAnyBlockTakesTheHighest", 6, 13, BadList::BEYOND_ANY_BLOCK, 1, 5},
                      RangeCase{"PrefixOnly", 2, 0, BadList::BEYOND_ANY_BLOCK, 2, 0},
                      RangeCase{"EmptyView", 0, 0, BadList::BEYOND_ANY_BLOCK, 0, -1}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// ListedBad(dut) covers the entries the DUT's reports stored; ListedBad(dut, n)
// the scheme's own count, which may be shorter.
class ListedBadTest : public bbtest::SchemeFixture {};

TEST_F(ListedBadTest, ViewsEachDutsStoredEntries) {
    Build(1);
    ReportBadBlocks({{0, {4, 9}}, {2, {4}}});  // reported block by block, lowest first
    EXPECT_EQ(Scheme()->ListedBad(0).Count(), 2u);
    EXPECT_TRUE(Scheme()->ListedBad(0).Has(9));
    EXPECT_TRUE(Scheme()->ListedBad(0, 1).Has(4));
    EXPECT_FALSE(Scheme()->ListedBad(0, 1).Has(9));
    EXPECT_EQ(Scheme()->ListedBad(1).Count(), 0u);
    EXPECT_FALSE(Scheme()->ListedBad(1).Has(4));
    EXPECT_EQ(Scheme()->ListedBad(2).IndexOf(4), 0u);
}

}  // namespace
