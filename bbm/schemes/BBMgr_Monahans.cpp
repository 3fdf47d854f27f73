// "Monahans BBM" (ID 108): the Monahans relocation table with the 6-byte
// controller code of each sector at spare byte 40 + 6j of the table page when
// "Spare area" is set.
#include "bbm/families/BBMgr_MonahansTable.h"

namespace {

const MonahansMember kMember = {"BBMgr_Monahans", "MON: Number of Reserved blocks", true,
                                   "MON: Next Block of Reserved Area"};

class BBMgr_Monahans : public BBMgr_MonahansTable {
public:
    using BBMgr_MonahansTable::BBMgr_MonahansTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return new (ALIGNED_BUF_POOL) BBMgr_Monahans(kMember, *p); }

protected:
    void EccStep(uint8_t* page) override { SixByteEcc(page); }
};

}  // namespace

BB_REGISTER_SCHEME("Monahans BBM", 108, BBMgr_Monahans::Construct);
