// "Skip bad blocks MLC3" (ID 139): the skip layout; while programming, a page
// whose image bytes (spare area included) are all 0xFF stays unprogrammed.
// Verify compares such a page against its 0xFF image like any other.
#include <algorithm>

#include "bbm/families/BBMgr_SkipUnprogrammedPages.h"
#include "platform/ose.h"

class BBMgr_Skip_MLC3 : public BBMgr_SkipUnprogrammedPages {
public:
    using BBMgr_SkipUnprogrammedPages::BBMgr_SkipUnprogrammedPages;

    ~BBMgr_Skip_MLC3() override { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }

protected:
    bool LeftUnprogrammed(uint32_t block, uint32_t page, const uint8_t* image) override;
};

BB_REGISTER_SCHEME("Skip bad blocks MLC3", 139, ConstructIn<BBMgr_Skip_MLC3>);

bool BBMgr_Skip_MLC3::LeftUnprogrammed(uint32_t block, uint32_t page, const uint8_t* image) {
    const int* op = m_flashapi_p->CurrentOpGet();
    if (op == nullptr || op[0] != HOST_OP_PROGRAM) return false;
    if (!std::all_of(image, image + m_page_sz_bytes, [](uint8_t b) { return b == 0xFF; })) return false;
    dbgprintf("Page Skip on Blk = %u, Page = %u\n", block, page);
    return true;
}
