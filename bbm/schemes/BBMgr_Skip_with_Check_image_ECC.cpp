// "Skip with Check image ECC" (ID 254): the skip layout with image block 0
// kept on device block 0, which may be bad; the device is erased through the
// scheme's translations, so block 0 is erased as logical block 0.
#include "bbm/families/BBMgr_SkipKeepBlock0.h"
#include "platform/ose.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_SkipKeepBlock0 {
public:
    using BBMgr_SkipKeepBlock0::BBMgr_SkipKeepBlock0;

    // The base socket rules, except that block 0 may be bad.
    bool BadBlocksReadNotify() override { return CheckSocketRules(false); }
    bool NeedBBMStyleErase() override { return true; }
    ~BBMgr_Skip_with_Check_image_ECC() override { dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n"); }
};

BB_REGISTER_SCHEME("Skip with Check image ECC", 254, ConstructIn<BBMgr_Skip_with_Check_image_ECC>);
