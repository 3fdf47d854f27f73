// "Skip With Monahans ECC" (ID 192): the "Skip Bad Blocks" layout under its own name.
#include "bbm/families/BBMgr_Skip.h"
#include "platform/ose.h"

class BBMgr_Skip_Monahans_ECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    ~BBMgr_Skip_Monahans_ECC() override { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }
};

BB_REGISTER_SCHEME("Skip With Monahans ECC", 192, ConstructIn<BBMgr_Skip_Monahans_ECC>);
