// "Skip With ReedSolomonECC" (ID 242): a reduced copy of the MT6516 scheme.
// It keeps the one extra logical block in its count, but that block is an
// ordinary skipped image block: there is no marker block, and no
// Reed-Solomon or other code is computed.
#include <algorithm>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SkipPlacement.h"
#include "platform/ose.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    void Initialize() override {
        BadBlockMgr::Initialize();
        dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
    }
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        BlockNumTranslate(logical, phys, 0);
    }
    uint32_t NumBlocksProgGet() override {
        return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0u) + 1;
    }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override {
        const bool stop = BadBlockMgr::BadBlocksReadNotify();
        dbgprintf("m_bSetBBTable = %d\n", 1);
        // The extra block needs one good block more than the skip walk keeps
        // free, when the job programs it (an image that reaches it).
        m_unfit.Clear();
        const uint32_t end = ProgramListEnd(NumBlocksProgGet());
        if (end > 0) m_unfit.FailWhereBeyondDevice(*this, end - 1);
        return stop || m_unfit.NoSocketLeft();
    }
    ~BBMgr_Skip_With_ReedSolomonECC() override { dbgprintf("BBMgr_MTK6516: dtor\n"); }
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) override {
        SkipTranslateFitting(*this, logical, phys, start, m_unfit);
    }

private:
    UnfitSockets m_unfit;
};

BB_REGISTER_SCHEME("Skip With ReedSolomonECC", 242, ConstructIn<BBMgr_Skip_With_ReedSolomonECC>);
