// "Samsung GBBM2" (ID 33): the GBBM2 layout on 512-word and 1024-word pages;
// 16-bit small pages get an all-0xFF spare.
#include "bbm/families/BBMgr_GBBM2Layout.h"
#include "platform/ose.h"

class BBMgr_GBBM2 : public BBMgr_GBBM2Layout {
public:
    using BBMgr_GBBM2Layout::BBMgr_GBBM2Layout;
    ~BBMgr_GBBM2() override { dbgprintf("BBMgr_GBBM2: dtor\n"); }

protected:
    const Layout& Params() const override {
        static const Layout layout = {3, 2, 5, 127, 1, false, false, Small16Spare::BLANK, false, false};
        return layout;
    }
};

BB_REGISTER_SCHEME("Samsung GBBM2", 33, ConstructIn<BBMgr_GBBM2>);
