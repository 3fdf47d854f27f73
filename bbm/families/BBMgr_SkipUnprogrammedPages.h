// The skip layout for MLC devices on which some pages stay unprogrammed: a
// page that the scheme leaves out is handed to StdNand without data, so it is
// not written on any socket. Reads hand out every page (the default
// PageDataGetRead).
#pragma once

#include "bbm/families/BBMgr_Skip.h"

class BBMgr_SkipUnprogrammedPages : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;

protected:
    // True when page `page` of logical block `block`, whose image bytes are
    // at `image`, is left unprogrammed.
    virtual bool LeftUnprogrammed(uint32_t block, uint32_t page, const uint8_t* image) = 0;
};
