// "Skip with Specail Bad Block Mark" (ID 60): the skip layout, with a special
// bad-block-mark template from the job's settings: spare positions 0, 5 and
// "Bad Block Marker Offset" are judged, by the compare mask that "Bad Block
// Mark Masks" picks on x16 devices.
#include "bbm/families/BBMgr_Skip.h"
#include "bbm/BBMarkTemplate.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_BBMark : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_special_bbmark_p.Codes(); }
    ~BBMgr_Skip_BBMark() override { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

private:
    static constexpr uint32_t TEMPLATE_ENTRIES = 32;  // the last one ends the template
    static constexpr uint32_t FIXED_MARK_POSITIONS[] = {0, 5};

    // The code of the judged positions; SBM_SKIP when the x16 mask setting names no mask.
    SPECIAL_BBMARK_E JudgingCode();

    BBMarkTemplate m_special_bbmark_p;
};

BB_REGISTER_SCHEME("Skip with Specail Bad Block Mark", 60, ConstructIn<BBMgr_Skip_BBMark>);

void BBMgr_Skip_BBMark::Initialize() {
    BadBlockMgr::Initialize();
    // The settings are read once per object.
    if (m_special_bbmark_p.Exists()) return;
    m_special_bbmark_p.Create(m_flashapi_p, TEMPLATE_ENTRIES);
    m_special_bbmark_p.Set(TEMPLATE_ENTRIES - 1, SBM_END);

    uint32_t offset = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, __FILE_NAME__);
    // The offset is a position of the template and of the spare area.
    if (offset >= TEMPLATE_ENTRIES || offset >= m_spare_sz_words)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"Bad Block Marker Offset\"");

    const SPECIAL_BBMARK_E code = JudgingCode();
    if (code == SBM_SKIP) return;
    for (uint32_t position : FIXED_MARK_POSITIONS) m_special_bbmark_p.Set(position, code);
    // The last entry ends the template whatever the offset.
    if (offset < TEMPLATE_ENTRIES - 1) m_special_bbmark_p.Set(offset, code);
}

SPECIAL_BBMARK_E BBMgr_Skip_BBMark::JudgingCode() {
    uint32_t masks = 0;
    m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks);
    if (m_dev_word_size == 1) return SBM_AND_FF00;
    if (m_dev_word_size != 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    switch (masks) {
        case 0: return SBM_AND_0000;
        case 1: return SBM_AND_FF00;
        case 2: return SBM_AND_00FF;
        default: return SBM_SKIP;
    }
}
