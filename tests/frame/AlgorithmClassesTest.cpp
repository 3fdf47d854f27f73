// The algorithm class layer: defaults, host link, power and destruction by kind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/LM_Phapi.h"
#include "support/ProgrammerFixture.h"
#include "support/TinyAlgorithm.h"

namespace {

using test::TinyAlg;

// Checks algorithm objects called directly, through the host's base-class view, and with no host
// registered. An object is linked with ProgApiPtrSet before a default operation is called, and the
// simulated host then turns the reported error into an exception whose code, line, file and
// message are compared. With the static host pointer set to null, the same defaults print and
// return instead, so tests that clear it put it back at their end. The destruction tests pass
// pool, heap and stack objects to AlgorithmDestruct and read a static destructor counter, which
// SetUp zeroes.
class AlgorithmClassesTest : public test::FacadeTest {
protected:
    void SetUp() override {
        test::FacadeTest::SetUp();
        // The counter is static and outlives each test, so a TinyAlg destroyed by an earlier test
        // would otherwise be counted in the exact comparisons below.
        TinyAlg::destructions = 0;
    }
};

struct DefaultCase {
    const char* name;
    std::function<void(TinyAlg&)> call;
    // The source line inside the header at which the default reports its error. Adding or removing
    // lines above a default in that header shifts this number, and the table must follow.
    uint16_t line;
    const char* file;
};

class DefaultOperationTest : public test::FacadeTest, public ::testing::WithParamInterface<DefaultCase> {};

// Runs one table row: the object is linked to the host first, because only a linked host raises
// the exception that carries the four compared values. Code and message are the same for the whole
// table; line and file tell which default really ran.
TEST_P(DefaultOperationTest, ReportsError33WithItsLineAndFile) {
    TinyAlg alg;
    alg.ProgApiPtrSet(&Host());
    try {
        GetParam().call(alg);
        // Reached only when the call returns normally, so a default that silently does nothing
        // fails here instead of passing without a check.
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, ERR_NOT_SUPPORTED);
        EXPECT_EQ(e.line, GetParam().line);
        EXPECT_EQ(e.file, GetParam().file);
        EXPECT_EQ(e.message, "operation not supported by this algorithm");
    }
}

constexpr const char* FLASHALG = "include/FlashAlg.h";
constexpr const char* FLASHALG64 = "include/FlashAlg64.h";
// The window operations take an ImagePageInfo, and the table's lambdas capture nothing, so the
// argument has to be an object with static storage. Its contents are zero.
ImagePageInfo g_window{};

// Each row's name becomes the last part of the test name, so names must be unique and hold only
// letters, digits or underscores. The rows with a window argument end in Window to stay apart from
// the inherited forms without one.
INSTANTIATE_TEST_SUITE_P(
    Defaults, DefaultOperationTest,
    ::testing::Values(
        DefaultCase{"PowerUp", [](TinyAlg& a) { a.PowerUp(); }, 27, FLASHALG64},
        DefaultCase{"PowerDown", [](TinyAlg& a) { a.PowerDown(); }, 33, FLASHALG64},
        DefaultCase{"IDCheck", [](TinyAlg& a) { a.IDCheck(); }, 39, FLASHALG64},
        DefaultCase{"BlankCheck", [](TinyAlg& a) { a.BlankCheck(); }, 46, FLASHALG64},
        DefaultCase{"Erase", [](TinyAlg& a) { a.Erase(); }, 53, FLASHALG64},
        DefaultCase{"ProgramWindow", [](TinyAlg& a) { a.Program(g_window); }, 60, FLASHALG64},
        DefaultCase{"Protect", [](TinyAlg& a) { a.Protect(); }, 67, FLASHALG64},
        DefaultCase{"VerifyWindow", [](TinyAlg& a) { a.Verify(g_window); }, 74, FLASHALG64},
        DefaultCase{"ReadWindow", [](TinyAlg& a) { a.Read(g_window); }, 81, FLASHALG64},
        DefaultCase{"VerifySecProt", [](TinyAlg& a) { a.VerifySecProt(); }, 90, FLASHALG64},
        DefaultCase{"ReadSecProt", [](TinyAlg& a) { a.ReadSecProt(); }, 96, FLASHALG64},
        DefaultCase{"EraseBlock", [](TinyAlg& a) { a.EraseBlock(1); }, 108, FLASHALG64},
        DefaultCase{"ProgramBlock", [](TinyAlg& a) { a.ProgramBlock(1); }, 116, FLASHALG64},
        DefaultCase{"ProtectBlock", [](TinyAlg& a) { a.ProtectBlock(1); }, 124, FLASHALG64},
        DefaultCase{"Function1", [](TinyAlg& a) { a.Function1(nullptr, 0); }, 133, FLASHALG64},
        DefaultCase{"Function2", [](TinyAlg& a) { a.Function2(nullptr, 0); }, 142, FLASHALG64},
        DefaultCase{"Function3", [](TinyAlg& a) { a.Function3(nullptr, 0); }, 151, FLASHALG64},
        DefaultCase{"Op1", [](TinyAlg& a) { a.Op1(nullptr, 0); }, 160, FLASHALG64},
        DefaultCase{"Op2", [](TinyAlg& a) { a.Op2(nullptr, 0); }, 169, FLASHALG64},
        DefaultCase{"Op3", [](TinyAlg& a) { a.Op3(nullptr, 0); }, 178, FLASHALG64},
        // Kept from FlashAlg, reached through the host's view.
        DefaultCase{"Program", [](TinyAlg& a) { static_cast<FlashAlg&>(a).Program(); }, 61, FLASHALG},
        DefaultCase{"Verify", [](TinyAlg& a) { static_cast<FlashAlg&>(a).Verify(); }, 75, FLASHALG},
        DefaultCase{"Read", [](TinyAlg& a) { static_cast<FlashAlg&>(a).Read(); }, 82, FLASHALG},
        DefaultCase{"FlashAlgPowerUp", [](TinyAlg& a) { a.FlashAlg::PowerUp(); }, 28, FLASHALG},
        DefaultCase{"FlashAlgIDCheck", [](TinyAlg& a) { a.FlashAlg::IDCheck(); }, 40, FLASHALG},
        DefaultCase{"FlashAlgOp3", [](TinyAlg& a) { a.FlashAlg::Op3(nullptr, 0); }, 160, FLASHALG}),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

TEST_F(AlgorithmClassesTest, DefaultsThroughTheHostsViewUseTheVirtualTable) {
    TinyAlg alg;
    CVAlgorithm* view = alg.View();
    view->ProgApiPtrSet(&Host());
    try {
        view->PowerUp();
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.line, 27);
        EXPECT_EQ(e.file, "include/FlashAlg64.h");
    }
}

TEST_F(AlgorithmClassesTest, DefaultWithoutAHostPrintsAndReturnsItsResult) {
    TinyAlg alg;
    // With no host the error report prints and returns instead of throwing, so the defaults run on
    // to their return values: a status code, false and 0.
    LM_Phapi::m_flashapi_p = nullptr;
    EXPECT_EQ(alg.BlankCheck(), ALG_NOT_SUPPORTED);
    EXPECT_FALSE(alg.IDCheck());
    EXPECT_EQ(alg.EraseBlock(3), 0);
    EXPECT_EQ(Kernel().DebugLines().back(), "Error at include/FlashAlg64.h line 108: operation not supported by this algorithm");
    // The host pointer is static, so it is restored for whatever runs after this body.
    LM_Phapi::m_flashapi_p = &Host();
}

TEST_F(AlgorithmClassesTest, LinkRegistersTheFlashHostAndInitializeCachesItsAddresses) {
    TinyAlg alg;
    EXPECT_EQ(Kernel().DebugLines().back(), "CVAlgorithm Constructed");
    alg.ProgApiPtrSet(&Host());
    EXPECT_EQ(alg.FlashApi(), &Host());
    EXPECT_EQ(alg.Initialize(), ALG_OK);
    EXPECT_EQ(Kernel().DebugLines().back(), "CVAlgorithm Initialized");
    const uint32_t base = Host().BaseAddrGet(), gang = Host().GangSktBaseAddrGet();
    // The cached array holds the single and gang socket addresses as a pair three times over, at
    // indexes 0 to 5, then the compare address at 6 and the auxiliary port at 7.
    const uint32_t expected[8] = {base, gang, base, gang, base, gang, Host().CompareAddrGet(), Host().AuxPortAddrGet()};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(alg.HostAddrs()[i], expected[i]) << i;
}

TEST_F(AlgorithmClassesTest, RecordsAndKindsAnswer) {
    TinyAlg alg;
    // The record getters are compared by address: they must return the static tables themselves,
    // not copies of them.
    EXPECT_EQ(alg.GetDevParms(), &TinyAlg::parms);
    EXPECT_EQ(alg.GetDevPins(), TinyAlg::pins);
    EXPECT_EQ(alg.GetDevSectors(), TinyAlg::sects);
    EXPECT_EQ(alg.GetNumSectors(), 1024u);
    EXPECT_EQ(alg.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_STDNAND);
    EXPECT_EQ(alg.APITypeGet(), PROG_API_FLASH);
    EXPECT_EQ(alg.GetDevSectorGroups(), nullptr);
    EXPECT_EQ(alg.GetDevParms64(), nullptr);
}

TEST_F(AlgorithmClassesTest, IsSupportedAnswersOnlyImagePagingAndClearsTheOutPointer) {
    TinyAlg alg;
    // Starts non-null so that the clearing can be seen; it is set again before the second query
    // for the same reason.
    void* out = &alg;
    EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    out = &alg;
    EXPECT_FALSE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, &out));
    EXPECT_EQ(out, nullptr);
    // The out pointer is optional: null is accepted and the answer stays the same.
    EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, nullptr));
}

// A base algorithm keeps its own power operations: the three supplies, last = 1 on every call.
TEST_F(AlgorithmClassesTest, BasePowerOperationsSetTheThreeSupplies) {
    CVAlgorithm base(&TinyAlg::parms, TinyAlg::pins);
    EXPECT_EQ(base.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_BASE);
    EXPECT_EQ(base.APITypeGet(), PROG_API_BASE);
    // Cleared before linking, so that a registration made by ProgApiPtrSet would show up as a
    // non-null pointer.
    LM_Phapi::m_flashapi_p = nullptr;
    base.ProgApiPtrSet(&Host());
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);  // a base interface is not registered
    base.PowerUp();
    base.PowerDown();
    const auto& calls = Host().SupplyCalls();
    // Stops the test on a wrong count, because the loop below indexes arrays of six entries by the
    // number of calls.
    ASSERT_EQ(calls.size(), 6u);
    // The first three entries come from PowerUp and the last three from PowerDown. Both go through
    // the supplies in the order A, B, C, with levels 330, 180 and 0 going up and 0 for all three
    // going down.
    const char supplies[] = {'A', 'B', 'C', 'A', 'B', 'C'};
    const uint16_t levels[] = {330, 180, 0, 0, 0, 0};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].supply, supplies[i]);
        EXPECT_EQ(calls[i].level, levels[i]);
        EXPECT_EQ(calls[i].last, 1);
    }
    LM_Phapi::m_flashapi_p = &Host();
}

// --- AlgorithmDestruct by kind ------------------------------------------------------------

TEST_F(AlgorithmClassesTest, PoolObjectIsDestroyedInPlaceAndItsBlockReleased) {
    // A second live block under the algorithm. The count going from 2 to 1 shows that destruction
    // releases one block and not the whole pool.
    void* below = LM_Phapi::AlignedBufGet(16);
    TinyAlg* alg = TinyAlg::CreateInPool();
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 2);
    // Drops the constructor's output, since the whole list of lines is compared below, including
    // their order: the message comes before the destructor's line.
    Kernel().ClearDebug();
    CVAlgorithm::AlgorithmDestruct(alg->View());
    EXPECT_EQ(TinyAlg::destructions, 1);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    EXPECT_EQ(Kernel().DebugLines(),
              (std::vector<std::string>{"CVAlg Destruct: manual delete from LM_Phapi buffer", "TinyAlg: dtor"}));
    LM_Phapi::AlignedBufFree(below);
}

class DestructKindTest : public AlgorithmClassesTest,
                         public ::testing::WithParamInterface<AlgorithmTypes::ALGO_TYPE_E> {};

// Kinds 3, 4, 5 (without the pool bit), 6, 8 and 9 delete the object; the
// sanitizer build checks that the whole object goes.
TEST_P(DestructKindTest, HeapObjectIsDeleted) {
    // The test never deletes the object itself: AlgorithmDestruct takes ownership, and the counter
    // shows that deleting through the base view reaches TinyAlg's destructor.
    auto* alg = new TinyAlg(GetParam());
    CVAlgorithm::AlgorithmDestruct(alg->View());
    EXPECT_EQ(TinyAlg::destructions, 1);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DestructKindTest,
                         ::testing::Values(AlgorithmTypes::ALGO_TYPE_3, AlgorithmTypes::ALGO_TYPE_4,
                                           AlgorithmTypes::ALGO_TYPE_STDNAND, AlgorithmTypes::ALGO_TYPE_6,
                                           AlgorithmTypes::ALGO_TYPE_8, AlgorithmTypes::ALGO_TYPE_9));

TEST_F(AlgorithmClassesTest, OtherKindsAndNullAreLeftAlone) {
    CVAlgorithm::AlgorithmDestruct(nullptr);
    for (uint32_t kind : {1u, 2u, 7u}) {
        // The object from the previous round is destroyed when its scope ends, after that round's
        // check, so the counter has to go back to zero here.
        TinyAlg::destructions = 0;
        // A stack object, which must not be deleted: for these kinds AlgorithmDestruct has to
        // leave destruction to the owner.
        TinyAlg alg(static_cast<AlgorithmTypes::ALGO_TYPE_E>(kind));
        CVAlgorithm::AlgorithmDestruct(alg.View());
        EXPECT_EQ(TinyAlg::destructions, 0) << kind;
    }
}

}  // namespace
