// "Skip bad blocks MLC2" (ID 138): the skip layout; pages 4 to 9, 126 and 127
// of logical block 0 stay unprogrammed. "Skip bad blocks MLC4" (176) and
// "Skip bad blocks MLC5" (186) are this scheme under other IDs.
#pragma once

#include "bbm/BBMgr_SkipUnprogrammedPages.h"
#include "platform/ose.h"

class BBMgr_Skip_MLC2 : public BBMgr_SkipUnprogrammedPages {
public:
    using BBMgr_SkipUnprogrammedPages::BBMgr_SkipUnprogrammedPages;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructIn<BBMgr_Skip_MLC2>(params); }

    ~BBMgr_Skip_MLC2() override { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }

protected:
    bool LeftUnprogrammed(uint32_t block, uint32_t page, const uint8_t*) override {
        return block == 0 && ((page >= 4 && page <= 9) || page == 126 || page == 127);
    }
};
