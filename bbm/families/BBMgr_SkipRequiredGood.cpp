#include "bbm/families/BBMgr_SkipRequiredGood.h"

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

// Page field of the failure address of a block that must be good.
constexpr uint32_t REQUIRED_GOOD_FAIL_PAGE = 2048;

}  // namespace

void BBMgr_SkipRequiredGood::Initialize() {
    dbgprintf("BBMgr_ZerbMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (m_spare_sz_words != LARGE_PAGE_SPARE_WORDS)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Only Large page devices supportted by this BBM now");
    ReadRequiredGoodArea();

    if (m_special_bbmark_p.Exists()) return;
    m_special_bbmark_p.Create(m_flashapi_p, m_spare_sz_words);
    if (m_dev_word_size == 1)
        MarkX8Positions(m_special_bbmark_p);
    else if (m_dev_word_size == 2)
        m_special_bbmark_p.Set(0, SBM_AND_0000);
    else
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    m_special_bbmark_p.Set(m_spare_sz_words - 1, SBM_END);
}

int BBMgr_SkipRequiredGood::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    if (!m_init_done) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "not intialized");
    if (!InRequiredGoodArea(block)) return BadBlockMgr::ReportBadBlock(socket_mask, block);

    int stop = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(socket_mask & (1u << i))) continue;
        ++m_bad_blk_found[i];
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%u found within the block#%u~#%u is not allowed\n", ClassName(),
                  block, m_req_good_start, m_req_good_start + m_req_good_count - 1);
        if (FailSocket(i, nullptr, block * 4096 + REQUIRED_GOOD_FAIL_PAGE, 0)) stop = 1;
    }
    return stop;
}
