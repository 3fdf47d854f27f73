// "Skip Bad Blocks within PrivateArea" (ID 107): the skip layout for
// large-page devices, limited to the first "Blocks of Private Area" logical
// blocks.
#include <algorithm>

#include "bbm/families/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_PRA : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_private_blocks); }
    ~BBMgr_Skip_PRA() override { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

    uint32_t m_private_blocks = 33;

private:
    static constexpr uint32_t LARGE_PAGE_SPARE_WORDS = 64;
};

BB_REGISTER_SCHEME("Skip Bad Blocks within PrivateArea", 107, ConstructIn<BBMgr_Skip_PRA>);

void BBMgr_Skip_PRA::Initialize() {
    dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (m_spare_sz_words != LARGE_PAGE_SPARE_WORDS)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Only Large page devices supportted by this BBM now");
    m_private_blocks = 33;
    RequireSetting("Blocks of Private Area", &m_private_blocks, MISSED_SPECIAL_FEATURE);
    // The private area and the bad-block allowance both fit on the device.
    if (m_dev_blocks < m_blk_bad_max || m_private_blocks > m_dev_blocks - m_blk_bad_max)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "the value of 'Blocks of Private Area' is over range!");
    dbgprintf("Blocks of Private Area=#%u\n", m_private_blocks);
}
