// "1000 Logical Block Skip 2.0" (ID 54): the zoned skip layout with every
// zone starting at a multiple of 1000 logical blocks.
#include <cstdint>

#include "bbm/families/BBMgr_ZonedSkip.h"
#include "platform/ose.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_ZonedSkip {
public:
    using BBMgr_ZonedSkip::BBMgr_ZonedSkip;

    ~BBMgr_2_1000_LogBlock_Skip() override { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }
};

BB_REGISTER_SCHEME("1000 Logical Block Skip 2.0", 54, ConstructIn<BBMgr_2_1000_LogBlock_Skip>);
