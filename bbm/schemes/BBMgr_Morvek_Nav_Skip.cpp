// "Morvek Navigation Skip" (ID 23): the "Skip Bad Blocks" layout under its own name.
#include "bbm/families/BBMgr_Skip.h"
#include "platform/ose.h"

class BBMgr_Morvek_Nav_Skip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    ~BBMgr_Morvek_Nav_Skip() override { dbgprintf("BBMgr_Morvek_Nav_Skip: dtor\n"); }
};

BB_REGISTER_SCHEME("Morvek Navigation Skip", 23, ConstructIn<BBMgr_Morvek_Nav_Skip>);
