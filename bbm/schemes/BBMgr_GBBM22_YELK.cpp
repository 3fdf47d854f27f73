// "YELK GBBM v2.2" (ID 112): the GBBM 2.2 layout whose partition-control pages
// are built again from the bad-block lists as they stand whenever the page
// of logical block 0, page 0 is asked for.
#include "bbm/families/BBMgr_GBBM22.h"
#include "platform/ose.h"

class BBMgr_GBBM22_YELK : public BBMgr_GBBM22 {
public:
    template <class... A>
    explicit BBMgr_GBBM22_YELK(A... a) : BBMgr_GBBM22(a...) {
        dbgprintf("BBMgr_GBBM22_YELK::ctor\n");
    }
    ~BBMgr_GBBM22_YELK() override { dbgprintf("BBMgr_GBBM22_YELK: dtor\n"); }

protected:
    void BeforePageData(uint32_t block, uint32_t page) override {
        if (block == 0 && page == 0) PCBBufferGenerate();
    }
};

BB_REGISTER_SCHEME("YELK GBBM v2.2", 112, ConstructIn<BBMgr_GBBM22_YELK>);
