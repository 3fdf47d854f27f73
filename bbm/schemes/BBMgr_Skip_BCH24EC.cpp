// "Skip BCH24-EC" (ID 251): the "Skip Bad Blocks" layout under its own name.
#include "bbm/families/BBMgr_Skip.h"
#include "platform/ose.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    ~BBMgr_Skip_BCH24EC() override { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
};

BB_REGISTER_SCHEME("Skip BCH24-EC", 251, ConstructIn<BBMgr_Skip_BCH24EC>);
