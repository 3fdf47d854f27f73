// "Monahans with AtmelECC" (ID 201): the Monahans relocation table with two
// 3-byte SmartMedia codes per sector at spare byte 40 + 6j when "Spare area"
// is set; on x16 devices "ECC Byte Swap Enable" keeps the six bytes in order
// instead of exchanging each pair.
#include "bbm/families/BBMgr_MonahansTable.h"
#include "ecc/MonahansEcc.h"

namespace {

const MonahansMember kMember = {"BBMgr_Monahans_AtmelECC", "MON: Number of Reserved blocks", true,
                                   "MON: Next Block of Reserved Area"};

class BBMgr_Monahans_AtmelECC : public BBMgr_MonahansTable {
public:
    using BBMgr_MonahansTable::BBMgr_MonahansTable;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_Monahans_AtmelECC(kMember, *p);
    }

    bool m_ecc_byte_swap = false;

protected:
    void ReadMemberSettings() override {
        BBMgr_MonahansTable::ReadMemberSettings();
        uint32_t swap = 0;
        m_flashapi_p->SFValueGet("ECC Byte Swap Enable", &swap);
        m_ecc_byte_swap = swap != 0;
    }
    void EccStep(uint8_t* page) override {
        for (uint32_t j = 0; j < Sectors(); ++j) {
            uint8_t ecc[kMonahansEccBytes];
            ECC_Monahans_2_3BByte(page + kMonahansSectorBytes * j, ecc);
            PlaceSectorEcc(page, j, ecc, m_ecc_byte_swap);
        }
    }
};

}  // namespace

BB_REGISTER_SCHEME("Monahans with AtmelECC", 201, BBMgr_Monahans_AtmelECC::Construct);
