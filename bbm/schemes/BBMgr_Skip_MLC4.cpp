// "Skip bad blocks MLC4" (ID 176): "Skip bad blocks MLC2" under its own name.
#include "bbm/schemes/BBMgr_Skip_MLC2.h"
#include "platform/ose.h"

class BBMgr_Skip_MLC4 : public BBMgr_Skip_MLC2Pages {
public:
    using BBMgr_Skip_MLC2Pages::BBMgr_Skip_MLC2Pages;

    ~BBMgr_Skip_MLC4() override { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }
};

BB_REGISTER_SCHEME("Skip bad blocks MLC4", 176, ConstructIn<BBMgr_Skip_MLC4>);
