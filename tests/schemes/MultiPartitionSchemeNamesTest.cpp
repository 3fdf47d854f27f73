// The settings-driven partition schemes by "Bad block handling type": each ID
// builds its class, posts its display name and destroys itself with its own line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SchemeFixture.h"

namespace {

struct NameCase {
    uint32_t id;
    const char* name;
    const char* dtor_line;
};

class MultiPartitionNamesTest : public bbtest::SchemeFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MultiPartitionNamesTest, IdBuildsTheSchemeUnderItsName) {
    const NameCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ExpectNamedLifetime(c.id, c.name, c.dtor_line));
    EXPECT_EQ(PoolBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, MultiPartitionNamesTest,
    ::testing::Values(NameCase{56, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS: dtor"},
                      NameCase{66, "Skip with Partition style", "BBMgr_SkipMPF: dtor"},
                      NameCase{93, "Zerb MultiPartition", "BBMgr_ZerbMP: dtor"},
                      NameCase{114, "X-Loader Skip", "BBMgr_XLoader_Skip: dtor"},
                      NameCase{115, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21: dtor"},
                      NameCase{120, "Skip with Partition style", "BBMgr_SkipMPF_OMAP: dtor"},
                      NameCase{129, "NFC MPF", "BBMgr_NFC_ECC_Multiple_Parition: dtor"},
                      NameCase{149, "Skip with Partition style", "BBMgr_SkipMPF_No_OMAP: dtor"},
                      NameCase{203, "Mixed style Multiple Partition", "BBMgr_GlimbarSkipType: dtor"},
                      NameCase{213, "MTK_MTD_MP", "BBMgr_MTK_MTD_MP: dtor"},
                      NameCase{215, "Skip with Partition V21 style", "BBMgr_SkipMPF_V21: dtor"},
                      NameCase{256, "Tolvek Multiple Partition V3 Zembu", "BBMgr_QualcommMPF: dtor"},
                      NameCase{266, "QMP v2.1 Enhance", "BBMgr_QualcommMPF_21: dtor"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
