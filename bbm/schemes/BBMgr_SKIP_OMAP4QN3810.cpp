// "SKIP OMAP4QN3810" (ID 228): the skip layout with image block 0 kept on
// device block 0; a bad block 0 still fails its socket.
#include "bbm/families/BBMgr_SkipKeepBlock0.h"
#include "platform/ose.h"

class BBMgr_SKIP_OMAP4QN3810 : public BBMgr_SkipKeepBlock0 {
public:
    using BBMgr_SkipKeepBlock0::BBMgr_SkipKeepBlock0;

    ~BBMgr_SKIP_OMAP4QN3810() override { dbgprintf("BBMgr_SKIP_OMAP4QN3810: dtor\n"); }
};

BB_REGISTER_SCHEME("SKIP OMAP4QN3810", 228, ConstructIn<BBMgr_SKIP_OMAP4QN3810>);
