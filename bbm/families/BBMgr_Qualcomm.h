// "Qualcomm MSM6100 style" (ID 6): behaves exactly as BBMgr_Skip; the base of
// most multi-partition schemes.
#pragma once

#include "bbm/families/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void NewImageDataNotify() override;
    ~BBMgr_Qualcomm() override;
};
