// "Skip Bad Blocks for MLC" (ID 98): the skip layout; pages 2 to 5, 126 and
// 127 of logical block 0 stay unprogrammed.
#include <algorithm>
#include <iterator>

#include "bbm/families/BBMgr_SkipUnprogrammedPages.h"
#include "platform/ose.h"

class BBMgr_Skip_MLC : public BBMgr_SkipUnprogrammedPages {
public:
    using BBMgr_SkipUnprogrammedPages::BBMgr_SkipUnprogrammedPages;

    ~BBMgr_Skip_MLC() override { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

protected:
    bool LeftUnprogrammed(uint32_t block, uint32_t page, const uint8_t*) override {
        static constexpr uint32_t kPages[] = {2, 3, 4, 5, 126, 127};
        return block == 0 && std::find(std::begin(kPages), std::end(kPages), page) != std::end(kPages);
    }
};

BB_REGISTER_SCHEME("Skip Bad Blocks for MLC", 98, ConstructIn<BBMgr_Skip_MLC>);
