// "GBBM v2.2 for KPW Image Format" (ID 95): the GBBM 2.2 layout, its
// partition-control pages built once when the bad blocks are known.
#include "bbm/families/BBMgr_GBBM22.h"
#include "platform/ose.h"

class BBMgr_GBBM22_KPWImageFormat : public BBMgr_GBBM22 {
public:
    template <class... A>
    explicit BBMgr_GBBM22_KPWImageFormat(A... a) : BBMgr_GBBM22(a...) {
        dbgprintf("BBMgr_GBBM22_KPWImageFormat::ctor\n");
    }
    ~BBMgr_GBBM22_KPWImageFormat() override { dbgprintf("BBMgr_GBBM22_KPWImageFormat: dtor\n"); }

};

BB_REGISTER_SCHEME("GBBM v2.2 for KPW Image Format", 95, ConstructIn<BBMgr_GBBM22_KPWImageFormat>);
