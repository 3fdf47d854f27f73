// "Skip_Halvoran" (ID 88): the skip layout for large-page devices; blocks 0 to
// 9 must be good.
#include <initializer_list>

#include "bbm/families/BBMgr_SkipRequiredGood.h"
#include "platform/ose.h"

class BBMgr_Skip_Halvoran : public BBMgr_SkipRequiredGood {
public:
    using BBMgr_SkipRequiredGood::BBMgr_SkipRequiredGood;

    ~BBMgr_Skip_Halvoran() override { dbgprintf("BBMgr_Skip_Halvoran: dtor\n"); }

protected:
    void ReadRequiredGoodArea() override {
        m_req_good_start = 0;
        m_req_good_count = 10;
    }
    // The factory mark bytes of the four 512-byte sectors' spare areas.
    void MarkX8Positions(BBMarkTemplate& marks) override {
        for (uint32_t position : {5u, 21u, 37u, 53u}) marks.Set(position, SBM_OR_FF00);
    }
    const char* ClassName() const override { return "BBMgr_Skip_Halvoran"; }
};

BB_REGISTER_SCHEME("Skip_Halvoran", 88, ConstructIn<BBMgr_Skip_Halvoran>);
