// "Monahans with InternalECC" (ID 230): the Monahans relocation table; every
// block is written with the device's on-chip ECC, whose spare bytes
// 8 + 16j .. 15 + 16j the table page leaves erased when "Spare area" is set.
#include "bbm/families/BBMgr_MonahansTable.h"

namespace {

const MonahansMember kMember = {"BBMgr_Monahans_InternalECC", "MON: Number of Reserved blocks", true,
                                   "MON: Next Block of Reserved Area"};

constexpr int kOnChipEcc = 15;

class BBMgr_Monahans_InternalECC : public BBMgr_MonahansTable {
public:
    using BBMgr_MonahansTable::BBMgr_MonahansTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_Monahans_InternalECC(kMember, *p);
    }
    int QueryExpOnChipECCState(int) override { return kOnChipEcc; }

protected:
    void EccStep(uint8_t* page) override { OnChipEccRoom(page); }
};

}  // namespace

BB_REGISTER_SCHEME("Monahans with InternalECC", 230, BBMgr_Monahans_InternalECC::Construct);
