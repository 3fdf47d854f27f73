// "NFC MPF" (ID 129): the generic multi-partition scheme with a fixed
// special-mark template that judges spare byte 0 and 53 (x8) or spare words
// 0 and 5 (x16), and the device's bad blocks filled with zeros by the first
// program.
#include <vector>

#include "bbm/BBMgr_GenericMPF.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kTemplateEntries = 64;
constexpr uint32_t kX8SecondMark = 53;  // the NAND controller's mark byte in the spare area
constexpr uint32_t kX16SecondMark = 5;

}  // namespace

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructIn<BBMgr_NFC_ECC_Multiple_Parition>(params);
    }

    bool FillBadBlocksWithZeros() override { return true; }
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_template_p.data(); }
    ~BBMgr_NFC_ECC_Multiple_Parition() override { dbgprintf("BBMgr_NFC_ECC_Multiple_Parition: dtor\n"); }

    // Built with the object, for the bus width it was built for.
    std::vector<uint16_t> m_template_p = BuildTemplate();

private:
    std::vector<uint16_t> BuildTemplate() const;
};

std::vector<uint16_t> BBMgr_NFC_ECC_Multiple_Parition::BuildTemplate() const {
    std::vector<uint16_t> codes(kTemplateEntries, SBM_SKIP);
    if (m_dev_word_size == 1) {
        codes[0] = SBM_AND_FF00;
        codes[kX8SecondMark] = SBM_AND_FF00;
        codes[kX8SecondMark + 1] = SBM_END;
    } else if (m_dev_word_size == 2) {
        codes[0] = SBM_AND_0000;
        codes[kX16SecondMark] = SBM_AND_0000;
        codes[kX16SecondMark + 1] = SBM_END;
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    }
    return codes;
}

BB_REGISTER_SCHEME("NFC MPF", 129, BBMgr_NFC_ECC_Multiple_Parition::Construct);
