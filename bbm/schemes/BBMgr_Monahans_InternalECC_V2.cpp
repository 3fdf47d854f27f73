// "Monahans with InternalECC V2" (ID 233): the Monahans relocation table; the
// blocks from "OMAP ECC Block Cnt" on are written with the device's on-chip
// ECC. With blocks below that count (block 0 among them) the table page gets
// the 6-byte controller codes, otherwise the on-chip ECC's room stays erased.
#include "bbm/families/BBMgr_MonahansTable.h"

namespace {

const MonahansMember kMember = {"BBMgr_Monahans_InternalECC_V2", "MON: Number of Reserved blocks", true,
                                   "MON: Next Block of Reserved Area"};

constexpr int kOnChipEcc = 15;

class BBMgr_Monahans_InternalECC_V2 : public BBMgr_MonahansTable {
public:
    using BBMgr_MonahansTable::BBMgr_MonahansTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_Monahans_InternalECC_V2(kMember, *p);
    }
    int QueryExpOnChipECCState(int block) override { return block < m_omap_ecc_blk_cnt ? 0 : kOnChipEcc; }

    int32_t m_omap_ecc_blk_cnt = 1;

protected:
    void ReadMemberSettings() override {
        uint32_t count = 1;
        m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &count);
        m_omap_ecc_blk_cnt = static_cast<int32_t>(count);
        BBMgr_MonahansTable::ReadMemberSettings();
    }
    void EccStep(uint8_t* page) override {
        if (m_omap_ecc_blk_cnt > 0)
            SixByteEcc(page);
        else
            OnChipEccRoom(page);
    }
};

}  // namespace

BB_REGISTER_SCHEME("Monahans with InternalECC V2", 233, BBMgr_Monahans_InternalECC_V2::Construct);
