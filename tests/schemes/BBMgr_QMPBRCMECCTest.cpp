// "QMP with BRCM ECC" (231): the Qualcomm multi-partition scheme under its
// own name, with its construction, set-up and destruction lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionFixture.h"

namespace {

using bbtest::Geometry;
using bbtest::Range;
using bbtest::operator+;
using Lines = std::vector<std::string>;

constexpr uint32_t kBrcm = 231;
constexpr uint32_t kQmp = 26;

class QmpBrcmEccTest : public bbtest::PartitionFixture {
protected:
    void ThreePartitions() { Partitions({{0, 99, 90}, {100, 199, 95}, {200, 1023, 800}}); }
    // What the scheme does with one layout and one set of bad blocks.
    struct Outcome {
        bbtest::Blocks list;
        std::vector<bbtest::Blocks> programmed;
        std::vector<uint16_t> codes;
        Lines reserve_lines;
        bool operator==(const Outcome& o) const {
            return list == o.list && programmed == o.programmed && codes == o.codes && reserve_lines == o.reserve_lines;
        }
    };
    Outcome Run(uint32_t id) {
        ThreePartitions();
        Setting("Special BB Mark Valid", 1);
        Setting("Bad Block Marker Offset", 7);
        Build(id, Geometry::X8SmallPage());
        Outcome o{ProgramList(), {}, Template(), {}};
        const size_t logged = EventLog().size();
        ReportBadBlocks({{0, {5, 150}}, {1, Range(101, 106)}, {3, {300, 301}}});
        // DUT 1 fails for partition 2 and leaves the job.
        for (int dut : {0, 2, 3}) o.programmed.push_back(ProgrammedBlocks(dut));
        for (size_t k = logged; k < EventLog().size(); ++k)
            if (EventLog()[k].rfind("Not enough", 0) == 0) o.reserve_lines.push_back(EventLog()[k]);
        return o;
    }
};

TEST_F(QmpBrcmEccTest, LaysOutEveryJobAsTheQualcommScheme) {
    const Outcome qmp = Run(kQmp);
    Destroy();
    const Outcome brcm = Run(kBrcm);
    EXPECT_TRUE(brcm == qmp);
    EXPECT_EQ(brcm.reserve_lines, (Lines{"Not enough blocks in partition 1 on SKT 3 \n"}));
    EXPECT_EQ(brcm.list, Range(0, 89) + Range(100, 194) + Range(200, 999));
    EXPECT_EQ(brcm.programmed[0], Range(0, 4) + Range(6, 90) + Range(100, 149) + Range(151, 195) + Range(200, 999));
    EXPECT_EQ(EventLines("Bad blocking scheme = "),
              (Lines{"Bad blocking scheme = Qualcomm Multiple Partition style", "Bad blocking scheme = QMP with BRCM ECC"}));
}

TEST_F(QmpBrcmEccTest, NoSocketLeftEndsThePowerUp) {
    ThreePartitions();
    Build(kBrcm);
    Host().SetSocketFailAnswer(0);
    EXPECT_TRUE(ReportBadBlocks({{2, Range(101, 106)}}));
}

TEST_F(QmpBrcmEccTest, PrintsItsOwnDebugLines) {
    ThreePartitions();
    Build(kBrcm);
    const auto lines = DebugLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_QMP_BRCM_ECC construct"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BBMgr_QMP_BRCM_ECC Initialize()"), lines.end());
    ClearDebug();
    Destroy();
    EXPECT_EQ(DebugLines(), (Lines{"BBMgr_QMP_BRCM_ECC Destruct()", "BBMgr_QualcommMPF: dtor", "BBMgr_Qualcomm: dtor",
                                   "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

}  // namespace
