// "Boot Rom" (ID 225): the Monahans relocation table with its own pool
// settings and the boot-ROM BCH parity always at spare bytes 32 .. 61 of the
// table page (computed over the page buffer as it is, on either bus width).
// R is "RBA area: Number of blocks" (2 % of the device by default); the pool
// starts at "RBA area: Start block" (dev - R by default), and "Reserved block
// direction" other than 1 takes replacements upward from there.
#include "bbm/families/BBMgr_MonahansTable.h"

namespace {

const MonahansMember kMember = {"BBMgr_BootRom", "RBA area: Number of blocks", false,
                                   "RBA area: Start block"};

class BBMgr_BootRom : public BBMgr_MonahansTable {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return new (ALIGNED_BUF_POOL) BBMgr_BootRom(*p); }

    explicit BBMgr_BootRom(const BB_SCHEME_PARAMS& p) : BBMgr_MonahansTable(kMember, p) {
        m_reserved_blks = m_dev_blocks * 2 / 100;
        m_update_ecc = true;
    }

protected:
    void ReadMemberSettings() override {
        uint32_t direction = 1;
        m_flashapi_p->SFValueGet("Reserved block direction", &direction);
        m_reserved_downward = direction == 1;
        m_reserved_start_blk = m_dev_blocks - m_reserved_blks;
        if (m_flashapi_p->SFValueGet(m_spec_func_RBA_start, &m_reserved_start_blk) &&
            uint64_t{m_reserved_start_blk} + m_reserved_blks < m_dev_blocks)
            m_reserved_next_blk = m_reserved_start_blk + m_reserved_blks;
    }
    void EccStep(uint8_t* page) override { BootRomEcc(page, false); }
};

}  // namespace

BB_REGISTER_SCHEME("Boot Rom", 225, BBMgr_BootRom::Construct);
