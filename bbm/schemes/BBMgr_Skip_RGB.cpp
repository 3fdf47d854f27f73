// "Skip with Required Good Blocks" (ID 94): the skip layout for large-page
// devices; the blocks of the "Required good block area" settings must be good.
#include "bbm/families/BBMgr_SkipRequiredGood.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_RGB : public BBMgr_SkipRequiredGood {
public:
    using BBMgr_SkipRequiredGood::BBMgr_SkipRequiredGood;

    ~BBMgr_Skip_RGB() override { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

protected:
    void ReadRequiredGoodArea() override;
    void MarkX8Positions(BBMarkTemplate& marks) override { marks.Set(5, SBM_AND_FF00); }
    const char* ClassName() const override { return "BBMgr_Skip_RGB"; }
};

BB_REGISTER_SCHEME("Skip with Required Good Blocks", 94, ConstructIn<BBMgr_Skip_RGB>);

void BBMgr_Skip_RGB::ReadRequiredGoodArea() {
    RequireSetting(m_spec_func_needed_good_blk_start, &m_req_good_start, MISSED_SPECIAL_FEATURE);
    RequireSetting(m_spec_func_needed_good_blk_size, &m_req_good_count, MISSED_SPECIAL_FEATURE);
    dbgprintf("RequiredGood Block start=#%u, Number of Required good block=#%u\n", m_req_good_start,
              m_req_good_count);
}
