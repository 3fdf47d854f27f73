// "X-Loader Skip" (ID 114): the generic multi-partition scheme under its own
// ID and class; only the destructor line is its own.
#include "bbm/families/BBMgr_GenericMPF.h"
#include "platform/ose.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;

    ~BBMgr_XLoader_Skip() override { dbgprintf("BBMgr_XLoader_Skip: dtor\n"); }
};

BB_REGISTER_SCHEME("X-Loader Skip", 114, ConstructIn<BBMgr_XLoader_Skip>);
