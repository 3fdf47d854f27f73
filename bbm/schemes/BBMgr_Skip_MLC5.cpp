// "Skip bad blocks MLC5" (ID 186): "Skip bad blocks MLC2" under its own name.
#include "bbm/schemes/BBMgr_Skip_MLC2.h"
#include "platform/ose.h"

class BBMgr_Skip_MLC5 : public BBMgr_Skip_MLC2Pages {
public:
    using BBMgr_Skip_MLC2Pages::BBMgr_Skip_MLC2Pages;

    ~BBMgr_Skip_MLC5() override { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }
};

BB_REGISTER_SCHEME("Skip bad blocks MLC5", 186, ConstructIn<BBMgr_Skip_MLC5>);
