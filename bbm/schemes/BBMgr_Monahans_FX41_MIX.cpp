// "Monahans_FX41_MIX" (ID 236): "Monahans BBM" (108) manages the whole device
// for the first F blocks ("MONFX41_MIX: Monahans blocks", 6) and keeps its
// reserve at the device end ("MON: Number of Reserved blocks", F - 1 by
// default); a FlashFX Pro 4.1 part (210) lays out the blocks between. Every
// bad block goes to the Monahans part, those of the FlashFX area to the
// FlashFX part as well. The FlashFX blocks are written with the device's
// on-chip ECC.
#include <cstdio>

#include "bbm/families/BBMgr_FlashFxComposite.h"

namespace {

constexpr CompositeMember kMember = [] {
    CompositeMember member;
    member.class_name = "BBMgr_Monahans_FX41_MIX";
    member.front_id = 108;
    member.front_missing = "Monahans not contructed";
    member.front_takes_every_bad_block = true;
    return member;
}();

constexpr int kOnChipEcc = 15;

class BBMgr_Monahans_FX41_MIX : public BBMgr_FlashFxComposite {
public:
    using BBMgr_FlashFxComposite::BBMgr_FlashFxComposite;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_Monahans_FX41_MIX(kMember, *p);
    }
    int QueryExpOnChipECCState(int block) override {
        return block < static_cast<int>(m_front_blocks) ? 0 : kOnChipEcc;
    }

protected:
    void ReadLayoutSettings() override {
        m_front_blocks = 6;
        m_flashapi_p->SFValueGet("MONFX41_MIX: Monahans blocks", &m_front_blocks);
        m_tail_reserved = m_front_blocks - 1;
        m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &m_tail_reserved);
        EvtLogf("Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                "BB(at the end of the chip)\n",
                static_cast<int>(m_front_blocks), static_cast<int>(m_tail_reserved));
    }
    uint32_t TranslateLimit() const override { return m_dev_blocks - m_tail_reserved; }
};

}  // namespace

BB_REGISTER_SCHEME("Monahans_FX41_MIX", 236, BBMgr_Monahans_FX41_MIX::Construct);
