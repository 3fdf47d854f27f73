#include "bbm/families/BBMgrDatalight_v3.h"

#include <cstdio>

#include "bbm/formats/FlashFxBlockMap.h"
#include "bbm/ReserveReplacement.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kTemplateEntries = 9;
constexpr uint32_t kTemplateBytes = 18;

}  // namespace

void BBMgrDatalight_v3::Initialize() {
    m_blk_bad_max = m_dev_blocks * 24 / 1024;
    BadBlockMgr::Initialize();
    SetUpReserve(m_blk_bad_max);

    // x16: spare words 0 and 2 judged together; every other entry read and not judged.
    if (!m_special_mark_p.Exists() && HasSpecialBBmark()) {
        m_special_mark_p.Create(m_flashapi_p, kTemplateEntries, kTemplateBytes);
        m_special_mark_p.Set(0, SBM_AND_FF00);
        m_special_mark_p.Set(2, SBM_AND_FF00);
        m_special_mark_p.Set(6, SBM_END);
    }

    const uint32_t words = m_page_size + (m_prog_spare == 1 ? m_spare_sz_words : 0);
    EvtLogf("Max user data size = %d bytes",
            static_cast<int>(words * m_dev_word_size * m_bmp_logical_blk * m_pages_per_blk));
}

void BBMgrDatalight_v3::SetUpReserve(uint32_t reserve) {
    for (uint32_t& listed : m_bad_blk_listed) listed = 0;
    m_page_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    for (SchemePages& copy : m_bmp_page_p) copy.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_bytes, 0xFF);
    m_blank_page_p.Allocate(m_flashapi_p, 1, m_page_bytes, 0xFF);

    m_rba_blk_count = reserve;
    m_rba_start_blk = m_dev_blocks - m_rba_blk_count;
    m_uba_start_blk = 0;
    if (m_img_blocks > m_dev_blocks) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    // An image shorter than the reserve leaves no room for the BMP blocks.
    if (m_img_blocks < m_uba_start_blk + m_rba_blk_count + 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks do not reach the BMP blocks");
    m_bmp_logical_blk = m_img_blocks - m_uba_start_blk - m_rba_blk_count;
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_bmp_logical_blk, 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_bmp_logical_blk + 1, 1);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgrDatalight_v3::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (IsBmpBlock(logical)) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_bmp_phys_blk[i] + (logical - m_bmp_logical_blk);
        return;
    }
    uint32_t block = logical + m_uba_start_blk;
    if (block >= m_rba_start_blk) block += m_rba_blk_count;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = ListedBad(i).ReplacementOf(block);
}

uint32_t BBMgrDatalight_v3::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
    return m_page_size + (m_prog_spare != 0 || IsBmpBlock(block) ? m_spare_sz_words : 0);
}

uint32_t BBMgrDatalight_v3::NumWordsReadPerPageGet(uint32_t, uint32_t) {
    return m_page_size + (m_prog_spare != 0 ? m_spare_sz_words : 0);
}

void BBMgrDatalight_v3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
    if (!IsBmpBlock(block)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const uint32_t bmp_copy = block - m_bmp_logical_blk;  // 0 or 1
    if (page != 0) {
        m_blank_page_p.HandOutCommon(0, mode, data);
        return;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) DecorateBmpPage(m_bmp_page_p[bmp_copy][i]);
    m_bmp_page_p[bmp_copy].HandOutPerDut(mode, data);
}

bool BBMgrDatalight_v3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(int socket, uint32_t* map, bool from_top) {
    return flashfx::BlockMapFormA(*this, socket, map, m_rba_blk_count, from_top, m_socket_failed[socket]);
}

void BBMgrDatalight_v3::BuildBmpPages(int dut, const uint32_t* map) {
    BuildBmpPages(dut, map, flashfx::ProHeader(m_dev_blocks, m_rba_blk_count, m_page_size * m_pages_per_blk * m_dev_word_size));
}

void BBMgrDatalight_v3::BuildBmpPages(int dut, const uint32_t* map, const flashfx::BmpHeader& header) {
    for (int copy = 0; copy < 2; ++copy)
        flashfx::BuildBmpPage(m_bmp_page_p[copy][dut], m_mainarea_sz_bytes, m_page_bytes, header, map, copy,
                              m_dev_word_size);
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
    const uint32_t entries = flashfx::MapEntries(m_mainarea_sz_bytes);
    uint32_t* map = static_cast<uint32_t*>(m_flashapi_p->Malloc(entries * 4));
    if (map == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Malloc is not successful.");
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_socket_failed[i] = flashfx::CheckBmpSocket(*this, i, m_rba_blk_count, no_socket_left);
        m_bmp_phys_blk[i] = BlockMapGenerate(i, map, true) - 1;
        BuildBmpPages(i, map);
    }
    m_flashapi_p->Free(map);
    return no_socket_left;
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() {
    dbgprintf("BBMgrDatalight_v3: dtor\n");
    for (SchemePages& copy : m_bmp_page_p) copy.Release(m_flashapi_p);
    m_blank_page_p.Release(m_flashapi_p);
}
