// "NFC MPF" (ID 129): the generic multi-partition scheme with a fixed
// special-mark template that judges spare byte 0 and 53 (x8; spare byte 5 on
// 512 + 16-byte pages, whose spare has no byte 53) or spare words 0 and 5
// (x16), and the device's bad blocks filled with zeros by the first program.
#include <vector>

#include "bbm/BBMarkTemplate.h"
#include "bbm/families/BBMgr_GenericMPF.h"
#include "platform/ose.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    bool FillBadBlocksWithZeros() override { return true; }
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_template_p.data(); }
    ~BBMgr_NFC_ECC_Multiple_Parition() override { dbgprintf("BBMgr_NFC_ECC_Multiple_Parition: dtor\n"); }

    // Built with the object, for the bus width it was built for.
    std::vector<uint16_t> m_template_p = NfcControllerMarkCodes(*this);
};

BB_REGISTER_SCHEME("NFC MPF", 129, ConstructIn<BBMgr_NFC_ECC_Multiple_Parition>);
