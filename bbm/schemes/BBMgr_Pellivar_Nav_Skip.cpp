// "Pellivar Navigation large blocks" (ID 150): the skip layout for x8 devices,
// with a fixed special bad-block-mark template that judges spare byte 5 only.
#include "bbm/families/BBMgr_Skip.h"
#include "bbm/BBMarkTemplate.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Pellivar_Nav_Skip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_special_bbmark_p.Codes(); }
    ~BBMgr_Pellivar_Nav_Skip() override { dbgprintf("BBMgr_Pellivar_Nav_Skip: dtor\n"); }

private:
    static constexpr uint32_t TEMPLATE_ENTRIES = 64;  // the last one ends the template
    static constexpr uint32_t MARK_POSITION = 5;      // the factory mark byte

    BBMarkTemplate m_special_bbmark_p;
};

BB_REGISTER_SCHEME("Pellivar Navigation large blocks", 150, ConstructIn<BBMgr_Pellivar_Nav_Skip>);

void BBMgr_Pellivar_Nav_Skip::Initialize() {
    // The template is defined for byte-wide spare areas only.
    if (m_dev_word_size != 1)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Only 8 bit devices supported by this BBM");
    if (!m_special_bbmark_p.Exists()) {
        m_special_bbmark_p.Create(m_flashapi_p, TEMPLATE_ENTRIES);
        m_special_bbmark_p.Set(MARK_POSITION, SBM_AND_FF00);
        m_special_bbmark_p.Set(TEMPLATE_ENTRIES - 1, SBM_END);
    }
    BadBlockMgr::Initialize();
}
