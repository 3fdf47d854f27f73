// "Multi bad block scheme multi partition style" (ID 243): three groups of
// partitions with their own bad-block rules. Partitions 0 .. B0 keep every
// block in place and leave bad blocks out; B0 + 1 .. B1 do the same with
// pairs of blocks (a bad block takes its pair partner out too); the rest skip
// bad blocks inside the partition. B0 and B1 are "ALG_MBBS: BBS 0 partition"
// and "ALG_MBBS: BBS 1 partition" (defaults 0 and 1).
#include "bbm/families/BBMgr_MbbsMPF.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPair = 2;

}  // namespace

class BBMgr_MBBS_MPF : public BBMgr_MbbsMPF {
public:
    using BBMgr_MbbsMPF::BBMgr_MbbsMPF;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_MBBS_MPF() override { dbgprintf("BBMgr_MBBS_MPF: dtor\n"); }

    uint32_t m_bbs_part[2] = {0, 1};  // last partition of the first and of the second group

private:
    void CheckPairAlignment() const;
    void MapSocket(int dut);
};

void BBMgr_MBBS_MPF::Initialize() {
    BadBlockMgr::Initialize();
    ReadMbbsPartitions(false);
    m_bbs_part[0] = ReadBoundary(0, 0);
    m_flashapi_p->BlockEnableCommit();
    m_bbs_part[1] = ReadBoundary(1, 1);
    if (m_bbs_part[1] <= m_bbs_part[0])
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BBS Partition index error.");
    m_flashapi_p->BlockEnableCommit();
    RequireDefined(m_bbs_part[1]);
    CheckPairAlignment();
    SwitchOffGapBlocks(GapRules{});
    m_maps.Allocate();
    m_bad_flags.Allocate(m_flashapi_p, m_dev_blocks, 0);
    BuildQmpMarkTemplate(m_spare_sz_words * m_dev_word_size);
}

// The pair partitions start and end on pair boundaries.
void BBMgr_MBBS_MPF::CheckPairAlignment() const {
    for (uint32_t n = m_bbs_part[0] + 1; n <= m_bbs_part[1]; ++n)
        if (m_part_start[n] % kPair != 0 || m_part_size[n] % kPair != 0)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BBS 2 must be aligned to 2.");
}

bool BBMgr_MBBS_MPF::BadBlocksReadNotify() {
    const bool failed = BadBlockMgr::BadBlocksReadNotify();
    if (failed) return true;
    m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) MapSocket(i);
    return false;
}

void BBMgr_MBBS_MPF::MapSocket(int dut) {
    m_maps.Clear(dut);
    FlagListedBadBlocks(dut);
    for (uint32_t n = 0; n <= m_bbs_part[0]; ++n)
        if (!MapInPlace(dut, n, 1, true, false)) break;
    for (uint32_t n = m_bbs_part[0] + 1; n <= m_bbs_part[1]; ++n)
        if (!MapInPlace(dut, n, kPair, true, false)) break;
    for (uint32_t n = m_bbs_part[1] + 1; n < PARTITIONS; ++n)
        if (IsPartitionUsed(n)) MapSkipped(dut, n);
}

BB_REGISTER_SCHEME("Multi bad block scheme multi partition style", 243, ConstructIn<BBMgr_MBBS_MPF>);
