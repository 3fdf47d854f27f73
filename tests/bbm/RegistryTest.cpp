// The scheme registry: construction by ID, its errors, the 256-entry limit,
// the registered IDs in link order, and objects placed in the aligned pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bbm/families/BBMgr_None.h"
#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/families/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "support/SchemeFixture.h"

namespace {

using bbtest::Geometry;

// Every scheme ID this build registers, in registration (link) order. Extend
// it as scheme files are added.
const std::vector<uint32_t> kRegisteredIds = {0, 1, 53, 72, 11, 33, 28, 39, 51, 60, 16, 21, 54, 65, 66, 6, 26, 9, 88, 84, 93, 94, 116, 114, 115, 98, 95, 107, 108, 112, 120, 111, 76, 105, 99, 127, 129, 134, 23, 56, 138, 176, 186, 140, 141, 142, 149, 150, 43, 152, 136, 153, 139, 156, 157, 160, 77, 166, 173, 174, 146, 181, 86, 177, 197, 184, 183, 190, 192, 201, 206, 203, 208, 209, 172, 178, 148, 210, 212, 213, 214, 215, 217, 169, 220, 219, 182, 222, 221, 225, 227, 230, 233, 185, 232, 236, 237, 231, 238, 240, 242, 243, 118, 244, 218, 247, 248, 251, 249, 234, 254, 257, 252, 250, 259, 261, 262, 263, 266, 267, 270, 275, 163, 278, 277, 279, 280, 281, 284, 283, 228, 256, 75, 154, 282};

// Adds nothing to the fixture; the separate name gives the TEST_F cases a suite of their own
// beside the parameterised one below.
class RegistryTest : public bbtest::SchemeFixture {};

// One row for ExpectNamedLifetime. The name is the one the registry shows, the destructor line
// carries the class name: ID 1 is "Skip Bad Blocks" in one and BBMgr_Skip in the other.
struct ByIdCase {
    uint32_t id;
    const char* name;
    const char* dtor_line;
};

class ConstructByIdTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<ByIdCase> {};

TEST_P(ConstructByIdTest, BuildsTheSchemeAndLogsItsName) {
    const ByIdCase& c = GetParam();
    ExpectNamedLifetime(c.id, c.name, c.dtor_line);
}

// The generator turns the ID into the test name (Id0, Id1, Id6). gtest wants these names unique,
// so an ID can stand in this list once.
INSTANTIATE_TEST_SUITE_P(BaseSchemes, ConstructByIdTest,
                         ::testing::Values(ByIdCase{0, "None", "BBMgr_None: dtor"},
                                           ByIdCase{1, "Skip Bad Blocks", "BBMgr_Skip: dtor"},
                                           ByIdCase{6, "Qualcomm MSM6100 style", "BBMgr_Qualcomm: dtor"}),
                         [](const ::testing::TestParamInfo<ByIdCase>& info) { return "Id" + std::to_string(info.param.id); });

TEST_F(RegistryTest, BuildsTheClassOfTheId) {
    EXPECT_NE(dynamic_cast<BBMgr_None*>(Construct(0)), nullptr);
    BadBlockMgr* skip = Construct(1);
    // This check also carries the next one: a dynamic_cast of a null pointer gives null as well,
    // so the Qualcomm check alone would pass if nothing had been built.
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(skip), nullptr);
    EXPECT_EQ(dynamic_cast<BBMgr_Qualcomm*>(skip), nullptr);
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(Construct(6)), nullptr);
}

TEST_F(RegistryTest, UnknownIdFailsWith553AndTheSettingName) {
    // Neither 2 nor 0x1AB (427) is in kRegisteredIds. The message prints the ID in hex, padded
    // with a blank to two places: 2 becomes " 2", while 1AB is wider and stands in full. If a
    // scheme with one of these IDs is added, pick another unused ID here.
    auto error = ErrorOf([&] { Construct(2); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Unsupported Bad block handling type ID=0x 2");
    EXPECT_EQ(Scheme(), nullptr);
    EXPECT_EQ(PoolBlocks(), 0);

    error = ErrorOf([&] { Construct(0x1AB); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Unsupported Bad block handling type ID=0x1AB");
}

// The second argument of Construct selects the setting that holds the ID, and the same name then
// appears in the error text in place of "Bad block handling type".
TEST_F(RegistryTest, ReadsTheIdFromTheGivenSettingName) {
    Setting("Die 1 scheme", 6);
    BadBlockMgr::BB_SCHEME_PARAMS params = Geometry().Params(&Host());
    BadBlockMgr* scheme = BadBlockMgr::Construct(&params, "Die 1 scheme");
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(scheme), nullptr);
    // Built by the static Construct and not by the fixture's helper, so the test ends the object
    // itself before it goes on to the failing ID.
    scheme->DeleteObj();

    Setting("Die 2 scheme", 3);
    auto error = ErrorOf([&] { BadBlockMgr::Construct(&params, "Die 2 scheme"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Unsupported Die 2 scheme ID=0x 3");
}

TEST_F(RegistryTest, MissingSchemeSettingFailsWith553) {
    BadBlockMgr::BB_SCHEME_PARAMS params = Geometry().Params(&Host());
    // A null name stands for the default setting: the error names "Bad block handling type", which
    // this test has not set.
    auto error = ErrorOf([&] { BadBlockMgr::Construct(&params, nullptr); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Missing parameter: Bad block handling type");
}

// Refuses every query, so a name or an object asked of it fails. It serves as the unhelpful
// callback in the composite test and as the filler in the last test.
bool DummyQuery(BadBlockMgr::BB_SUPPORT_QUERY_E, void**) { return false; }

// The IDs in the order the listing of GetAllBBSchemes shows them.
std::vector<uint32_t> ListedIds(const std::vector<std::string>& lines) {
    std::vector<uint32_t> ids;
    for (const auto& line : lines) {
        auto at = line.find("\tID=0x");
        // The marker is six characters long, tab included, so the number starts at + 6. strtoul
        // skips the padding blank and stops at the blank after the digits: "0x 1  FileName" gives
        // 1. Lines without the marker, such as the heading, add nothing.
        if (at != std::string::npos) ids.push_back(static_cast<uint32_t>(std::strtoul(line.c_str() + at + 6, nullptr, 16)));
    }
    return ids;
}

TEST_F(RegistryTest, RegistryHoldsEveryExpectedIdInLinkOrder) {
    // Empties the log first, so that its first line is the heading of this listing.
    ClearDebug();
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), static_cast<int>(kRegisteredIds.size()));
    const auto lines = DebugLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Registered Bad Blocking schemes are:");
    // Compares whole vectors: a missing, extra or doubled ID fails, and so does a changed order.
    EXPECT_EQ(ListedIds(lines), kRegisteredIds);
    for (uint32_t id : kRegisteredIds) {
        BadBlockMgr::BBSchemeQuery query = nullptr;
        EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &query)) << id;
        EXPECT_NE(query, nullptr) << id;
    }
}

TEST_F(RegistryTest, ListingShowsNameIdAndSourceFile) {
    ClearDebug();
    BadBlockMgr::GetAllBBSchemes();
    const auto lines = DebugLines();
    auto skip = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Skip Bad Blocks") != std::string::npos; });
    // An ASSERT, because the next line dereferences the iterator.
    ASSERT_NE(skip, lines.end());
    // The exact columns: the name padded to 30 characters, the hex ID to 2 and the file name to
    // 20, which is why the line ends in blanks.
    EXPECT_EQ(*skip, "    Skip Bad Blocks               \tID=0x 1  FileName=BBMgr_Skip.cpp      ");
}

TEST_F(RegistryTest, CallBackNameAndConstructServeCompositeSchemes) {
    // Starts as a valid pointer, so the null found after the failed lookup shows that the call
    // cleared it. The name further down is tested the same way: it still holds the Qualcomm text
    // when DummyQuery is asked.
    BadBlockMgr::BBSchemeQuery query = &DummyQuery;
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(2, &query));
    EXPECT_EQ(query, nullptr);

    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(6, &query));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
    EXPECT_STREQ(name, "Qualcomm MSM6100 style");
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&DummyQuery, &name));
    EXPECT_EQ(name, nullptr);

    BadBlockMgr::BB_SCHEME_PARAMS params = Geometry().Params(&Host());
    BadBlockMgr* scheme = nullptr;
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&DummyQuery, &params, &scheme));
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &scheme));
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(scheme), nullptr);
    EXPECT_FALSE(scheme->m_init_done);  // constructor only; the caller initialises
    EXPECT_TRUE(EventLog().empty());
    scheme->DeleteObj();
}

TEST_F(RegistryTest, SchemeLivesInThePoolAndDestroyPopsIt) {
    // Counts are compared with this starting value, so the test does not depend on the pool being
    // empty.
    const int before = PoolBlocks();
    BadBlockMgr* scheme = Build(1);
    EXPECT_EQ(PoolBlocks(), before + 1);
    Destroy();
    EXPECT_EQ(PoolBlocks(), before);
    // The next pool block takes the freed place.
    void* next = LM_Phapi::AlignedBufGet(8);
    // The object is gone by now; its old pointer serves only as an address to compare. Equality
    // shows that the pool hands out the place just released.
    EXPECT_EQ(next, static_cast<void*>(scheme));
    LM_Phapi::AlignedBufFree(next);
}

TEST_F(RegistryTest, FailingConstructorReleasesItsPoolBlock) {
    // ID 0 is registered, so the lookup succeeds and the refusal comes from building the scheme,
    // when its pool block is already taken. The final count of 0 shows that the block was given
    // back.
    Setting("Bad Block Marker Offset", 1);
    auto error = ErrorOf([&] { Construct(0, Geometry::X8SmallPage()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ALG_FAILURE);
    EXPECT_EQ(error->message, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(PoolBlocks(), 0);
}

// Fills the registry: kept last, so that a run of all cases in one process
// still sees the build's registry in the cases before it.
TEST_F(RegistryTest, The257thRegistrationFailsAndChangesNothing) {
    int count = BadBlockMgr::GetAllBBSchemes();
    while (count < BadBlockMgr::MAX_BB_SCHEMES) {
        // The same callback is accepted again and again, and each call returns the new number of
        // entries. From the 135 schemes of kRegisteredIds it takes 121 calls to reach 256.
        int next = BadBlockMgr::AddBBScheme(&DummyQuery);
        // An ASSERT, since a result that does not grow could keep the loop running for ever.
        ASSERT_EQ(next, count + 1);
        count = next;
    }
    // Drops the output of the listing and of the filling, so the comparison below sees the refusal
    // line alone.
    ClearDebug();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&DummyQuery), -1);
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256"}));
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 256);
    // The real schemes are still found.
    EXPECT_NE(Construct(1), nullptr);
}

}  // namespace
