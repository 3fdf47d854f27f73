// "Skip bad blocks MLC2" (ID 138): the skip layout; pages 4 to 9, 126 and 127
// of logical block 0 stay unprogrammed. "Skip bad blocks MLC4" (176) and
// "Skip bad blocks MLC5" (186) are this scheme under their own class names.
#pragma once

#include "bbm/families/BBMgr_SkipUnprogrammedPages.h"
#include "platform/ose.h"

// The page rule of MLC2, MLC4 and MLC5, which differ only in their names.
class BBMgr_Skip_MLC2Pages : public BBMgr_SkipUnprogrammedPages {
public:
    using BBMgr_SkipUnprogrammedPages::BBMgr_SkipUnprogrammedPages;

protected:
    bool LeftUnprogrammed(uint32_t block, uint32_t page, const uint8_t*) override {
        return block == 0 && ((page >= 4 && page <= 9) || page == 126 || page == 127);
    }
};

class BBMgr_Skip_MLC2 : public BBMgr_Skip_MLC2Pages {
public:
    using BBMgr_Skip_MLC2Pages::BBMgr_Skip_MLC2Pages;

    ~BBMgr_Skip_MLC2() override { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }
};
