#include "bbm/families/BBMgr_FlashFxComposite.h"

#include <cstdio>
#include <string>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

// Spare bytes 0-7 of each BMP page 0 as the composites hand it out.
constexpr uint8_t kBmpSpareHead[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
constexpr uint32_t kOnChipEcc = 15;

}  // namespace

BBMgr_FlashFxComposite::BBMgr_FlashFxComposite(const CompositeMember& member, const BB_SCHEME_PARAMS& p)
    : BadBlockMgr(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size, p.spare_size, p.flash_api,
                  p.data_width, p.die_start, p.die_img_start, p.die_end, p.die_img_end, p.whole_max_size, 0),
      m_member(member) {}

BadBlockMgr* BBMgr_FlashFxComposite::BuildPart(uint32_t id, uint32_t dev_blocks, uint32_t img_blocks,
                                               FlashProgAPI* api) {
    BBSchemeQuery query = nullptr;
    if (!GetBBSchemeCallBack(static_cast<int>(id), &query))
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
    const char* name = nullptr;
    if (!BBSchemeGetName(query, &name) || name == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error, BBM not contructed");
    m_flashapi_p->EvtLogPost((std::string("Bad blocking scheme = ") + name).c_str());
    BB_SCHEME_PARAMS params = {dev_blocks,     img_blocks,  m_pages_per_blk, m_blk_bad_max,   m_page_size,
                               m_spare_sz_words, api,       m_dev_bus_width, m_die_start, m_die_img_start,
                               m_die_end,       m_die_img_end, m_whole_max_size};
    BadBlockMgr* part = nullptr;
    if (!BBSchemeContruct(query, &params, &part) || part == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Error, BBM not contructed");
    return part;
}

void BBMgr_FlashFxComposite::Initialize() {
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_member.class_name, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != 2048)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Only 2048 page devices supportted by this BBM now");
    ReadLayoutSettings();
    // The FlashFX part needs a device of its own behind the front blocks.
    if (uint64_t{m_front_blocks} + m_tail_reserved >= m_dev_blocks ||
        uint64_t{m_front_blocks} + m_tail_reserved >= m_img_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "The front blocks leave no room for the FlashFX area");

    // The pool is a stack: the parts lie on it after the composite.
    // The front part numbers its blocks as the composite does; the FlashFX part's block lists are renumbered.
    if (m_front_bbm_p == nullptr)
        m_front_bbm_p = BuildPart(m_member.front_id, m_dev_blocks, m_img_blocks, m_flashapi_p);
    if (m_fx41_bbm_p == nullptr)
        m_fx41_bbm_p = BuildPart(FX41_ID, m_dev_blocks - m_front_blocks - m_tail_reserved,
                                 m_img_blocks - m_front_blocks - m_tail_reserved, &m_fx_api);
    if (m_front_bbm_p == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, m_member.front_missing);
    m_front_bbm_p->Initialize();
    m_front_bbm_p->NewImageDataNotify();
    if (m_fx41_bbm_p == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FX41 not contructed");
    m_fx41_bbm_p->Initialize();
    m_fx41_bbm_p->NewImageDataNotify();

    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, FxBmpBlock(), 1);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, FxBmpBlock() + 1, 1);
    m_flashapi_p->BlockEnableCommit();
}

// The inverse of FxPartBlock: the BMP blocks lie F on, the data blocks also
// behind the data offset's blocks.
uint32_t BBMgr_FlashFxComposite::FxNumbering::CompositeBlock(uint32_t part_block) const {
    const BBMgr_FlashFxComposite& c = m_composite;
    if (c.m_fx41_bbm_p != nullptr && part_block - (c.m_fx41_bbm_p->NumBlocksProgGet() - 2) < 2)
        return part_block + c.m_front_blocks;
    return part_block + c.m_front_blocks + c.m_data_offset_blks;
}

uint32_t BBMgr_FlashFxComposite::FxBmpBlock() const { return m_front_blocks + m_fx41_bbm_p->NumBlocksProgGet() - 2; }

uint32_t BBMgr_FlashFxComposite::FxPartBlock(uint32_t block) const {
    if (IsFxBmpBlock(block)) return block - m_front_blocks;
    return block - m_data_offset_blks - m_front_blocks;
}

uint32_t BBMgr_FlashFxComposite::NumBlocksProgGet() {
    const uint64_t fx_end = uint64_t{m_fx41_bbm_p->NumBlocksProgGet()} + m_front_blocks;
    uint64_t n = m_img_blocks;
    if (m_dev_blocks < n) n = m_dev_blocks;
    if (fx_end < n) n = fx_end;
    return static_cast<uint32_t>(n);
}

void BBMgr_FlashFxComposite::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = logical;
    if (logical < m_front_blocks + m_data_offset_blks && !IsFxBmpBlock(logical)) {
        m_front_bbm_p->BlockNumTranslate(logical, phys);
        return;
    }
    if (logical >= TranslateLimit())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BlockNumTranslate() blk over range!");
    m_fx41_bbm_p->BlockNumTranslate(FxPartBlock(logical), phys);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] += m_front_blocks;
    if (IsFxBmpBlock(logical))
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
                  static_cast<int>(phys[0]));
}

void BBMgr_FlashFxComposite::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                         uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u out of range", block, page);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsFxBmpBlock(block) || page != 0) {
        m_front_bbm_p->PageDataGet(block, page, mode, data, window);
        return;
    }
    if (block >= TranslateLimit())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "PageDataGet() block_num over range!");
    m_fx41_bbm_p->PageDataGet(block - m_front_blocks, 0, mode, data, window);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* spare = (mode == DATA_MODE_PER_DUT ? data[i] : data[0]) + m_mainarea_sz_bytes;
        for (uint32_t b = 0; b < sizeof kBmpSpareHead; ++b) spare[b] = kBmpSpareHead[b];
    }
}

void BBMgr_FlashFxComposite::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, data, window);
}

void BBMgr_FlashFxComposite::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_front_bbm_p->NewDevicesNotify();
    m_fx41_bbm_p->NewDevicesNotify();
}

int BBMgr_FlashFxComposite::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    const int own = BadBlockMgr::ReportBadBlock(socket_mask, block);
    if (own != 0) return own;
    int answer = 0;
    if (m_member.front_takes_every_bad_block || block < m_front_blocks)
        answer = m_front_bbm_p->ReportBadBlock(socket_mask, block);
    const bool fx_area = block >= m_front_blocks && block < m_dev_blocks - m_tail_reserved;
    if (fx_area) {
        const int fx = m_fx41_bbm_p->ReportBadBlock(socket_mask, block - m_front_blocks);
        if (!m_member.front_takes_every_bad_block) answer = fx;
    }
    return answer;
}

bool BBMgr_FlashFxComposite::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_front_bbm_p->BadBlocksReadNotify()) return true;
    return m_fx41_bbm_p->BadBlocksReadNotify();
}

BBMgr_FlashFxComposite::~BBMgr_FlashFxComposite() {
    dbgprintf("%s: dtor\n", m_member.class_name);
    // The pool pops its most recent blocks: the parts go before the composite.
    if (m_front_bbm_p != nullptr) m_front_bbm_p->DeleteObj();
    if (m_fx41_bbm_p != nullptr) m_fx41_bbm_p->DeleteObj();
    m_front_bbm_p = m_fx41_bbm_p = nullptr;
}
