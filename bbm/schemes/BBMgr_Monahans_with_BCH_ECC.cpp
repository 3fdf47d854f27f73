// "Monahans with BCH ECC" (ID 248): the Monahans relocation table with the
// boot-ROM BCH parity at spare bytes 32 .. 61 of the table page when "Spare
// area" is set. On x16 devices the parity is computed over the page in the
// byte view the boot ROM reads (every word's bytes exchanged).
#include "bbm/families/BBMgr_MonahansTable.h"

namespace {

// Its debug lines carry the name of the plain Monahans scheme.
const MonahansMember kMember = {"BBMgr_Monahans", "MON: Number of Reserved blocks", true,
                                   "MON: Next Block of Reserved Area"};

class BBMgr_Monahans_with_BCH_ECC : public BBMgr_MonahansTable {
public:
    using BBMgr_MonahansTable::BBMgr_MonahansTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_Monahans_with_BCH_ECC(kMember, *p);
    }

protected:
    void EccStep(uint8_t* page) override { BootRomEcc(page, true); }
};

}  // namespace

BB_REGISTER_SCHEME("Monahans with BCH ECC", 248, BBMgr_Monahans_with_BCH_ECC::Construct);
