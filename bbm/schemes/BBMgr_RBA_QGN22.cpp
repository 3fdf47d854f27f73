// "RBAQGN22" (ID 280): "RBAQGN25" on a device twice the size: the RBA from
// block 3968, the logical table blocks 3952 and 3953.
#include "bbm/schemes/BBMgr_RBA_QGN25.h"
#include "platform/ose.h"

class BBMgrRBAQGN22 : public BBMgrRBAQGN25 {
public:
    using BBMgrRBAQGN25::BBMgrRBAQGN25;


    void Initialize() override { InitializeLayout(3968, 3952, "RBAQGN22"); }
    ~BBMgrRBAQGN22() override { dbgprintf("BBMgrRBAQGN22: dtor\n"); }
};

BB_REGISTER_SCHEME("RBAQGN22", 280, ConstructIn<BBMgrRBAQGN22>);
