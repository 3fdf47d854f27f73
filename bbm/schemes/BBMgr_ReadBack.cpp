// "BBM_ReadBack" (ID 140): reads a master device into the image ("Load
// Master" or read jobs). A range of chip blocks is read to the same image
// blocks, or moved to the image's start; the chip's bad blocks are left out
// of the image unless the job reads them too. Blocks are not skipped and bad
// blocks fail no socket. Programming writes the image back in the same
// layout, leaving out the pages that a read leaves out.
#include <algorithm>
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "bbm/BBMarkTemplate.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_ReadBack : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override { return false; }
    bool HasSpecialBBmark() override { return !m_rb_default_mark; }
    uint16_t* GetSpecialBBmark() override { return m_special_bbmark_p.Codes(); }
    ~BBMgr_ReadBack() override { dbgprintf("BBMgr_ReadBack: dtor\n"); }

    uint8_t m_rb_read_bad = 0;  // bad blocks are read and stored like good ones
    uint8_t m_rb_move = 0;      // chip block m_rb_from + i goes to image block i
    uint32_t m_rb_from = 0;     // first chip block of the read range
    uint32_t m_rb_total = 0;    // blocks of the read range
    uint8_t m_rb_default_mark = 1;

private:
    void PostLine(const char* text) { m_flashapi_p->EvtLogPost(text); }
    void ReadRange();
    void ReadMarkStyle();
    void PostSummary();
    uint32_t ChipBlock(uint32_t logical) const { return m_rb_move ? logical + m_rb_from : logical; }
    // The first DUT whose bad-block list holds chip block `chip`, or -1.
    int DutWithBadBlock(uint32_t chip) const;

    BBMarkTemplate m_special_bbmark_p;
};

BB_REGISTER_SCHEME("BBM_ReadBack", 140, ConstructIn<BBMgr_ReadBack>);

void BBMgr_ReadBack::Initialize() {
    PostLine("BBMgr_ReadBack::Initialize()\n");
    PostLine("\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    PostLine("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    PostLine("If you machine get dead while read or verify, Please ask Veltrix Algo Engineer\n");
    PostLine("wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
    PostLine("\nAnd, it's prefered to close the 'partial download' feature\n");
    PostLine("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n");
    BadBlockMgr::Initialize();

    m_special_bbmark_p.Release();
    m_rb_default_mark = 1;
    m_rb_read_bad = 0;
    m_rb_move = 0;
    uint32_t value = 0;
    if (m_flashapi_p->SFValueGet("BBM RB: Read Bad Blocks", &value)) m_rb_read_bad = value != 0;
    if (m_flashapi_p->SFValueGet("BBM RB: Move Read Blocks", &value)) m_rb_move = value != 0;
    ReadRange();
    ReadMarkStyle();
    PostSummary();
}

void BBMgr_ReadBack::ReadRange() {
    m_rb_from = 0;
    m_rb_total = std::min(m_dev_blocks, m_img_blocks);
    uint32_t from = 0;
    if (m_flashapi_p->SFValueGet("BBM RB: Read Chip Blocks From", &from))
        m_rb_from = from < (m_rb_move ? m_dev_blocks : m_rb_total) ? from : 0;

    // A missing total reads up to the end, as 0 does, so that the range
    // never reaches past the chip or the image.
    uint32_t total = 0;
    m_flashapi_p->SFValueGet("BBM RB: Total Read Blocks", &total);
    if (m_rb_move) {
        const bool fits = total != 0 && total <= m_img_blocks && uint64_t{total} + m_rb_from <= m_dev_blocks;
        m_rb_total = std::min(fits ? total : m_dev_blocks - m_rb_from, m_img_blocks);
    } else {
        const bool fits = total != 0 && uint64_t{total} + m_rb_from <= m_rb_total;
        m_rb_total = fits ? total : m_rb_total - m_rb_from;
    }
}

void BBMgr_ReadBack::ReadMarkStyle() {
    uint32_t style = 0;
    if (!m_flashapi_p->SFValueGet("BBM RB: BB Mark Style", &style)) return;
    m_rb_default_mark = style == 0;
    if (style == 0) return;
    // The style is the template code of the mark position.
    if (style > SBM_END) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "'BBM RB: BB Mark Style' has bad value");
    uint32_t location = 0;
    if (!m_flashapi_p->SFValueGet("BBM RB: BB Mark Location", &location))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "'BBM RB: BB Mark Location' missed");
    if (location >= m_spare_sz_words)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "'BBM RB: BB Mark Location' has bad value");

    const uint32_t entries = m_spare_sz_words + 1;
    m_special_bbmark_p.Create(m_flashapi_p, entries, 2 * m_spare_sz_words + 20);
    m_special_bbmark_p.Set(location, static_cast<SPECIAL_BBMARK_E>(style));
    for (uint32_t k = location + 1; k < entries; ++k) m_special_bbmark_p.Set(k, SBM_END);
    EvtLogf("BB mark located at #%dth of spare area, style is 0x%X\n", location, style);
}

void BBMgr_ReadBack::PostSummary() {
    PostLine("\nAccording the default settings and/or the special feature settings, \n");
    PostLine("This BBM will work as below information: \n");
    if (m_rb_read_bad) {
        PostLine("As enabled to read the bad block, Please pay attention to the below settings:\n");
        PostLine("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        PostLine("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const uint32_t last = m_rb_from + m_rb_total - 1;
    EvtLogf("Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is meaningless\n",
            m_rb_from, last);
    if (m_rb_move)
        EvtLogf("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n", m_rb_from,
                last, m_rb_total - 1);
    else
        EvtLogf("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", m_rb_from,
                last);
    PostLine("\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

uint32_t BBMgr_ReadBack::NumBlocksProgGet() { return m_rb_move ? m_rb_total : std::min(m_dev_blocks, m_img_blocks); }

int BBMgr_ReadBack::DutWithBadBlock(uint32_t chip) const {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (ListedBad(i).Has(chip)) return i;
    return -1;
}

void BBMgr_ReadBack::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    const uint32_t chip = ChipBlock(logical);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = chip;
        if (m_rb_read_bad) continue;
        // A bad block is read from block 0 instead; the read is not stored.
        if (ListedBad(i).Has(chip)) {
            dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%u\n", i, logical);
            phys[i] = 0;
        }
    }
}

void BBMgr_ReadBack::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
    data = ImagePageInWindow((uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes, window);

    const bool in_range = m_rb_move ? block < m_rb_total : block >= m_rb_from && block - m_rb_from < m_rb_total;
    if (!in_range) {
        if (page == 0 && m_rb_move) dbgprintf("PageDataGetRead Block #%u over range B\n", block);
        if (page == 0 && !m_rb_move) dbgprintf("PageDataGetRead Block #%u over range A\n", block);
        data = nullptr;
        return;
    }
    if (m_rb_read_bad) return;
    const int dut = DutWithBadBlock(ChipBlock(block));
    if (dut < 0) return;
    if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%u\n", dut, block);
    data = nullptr;
}

void BBMgr_ReadBack::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    mode = DATA_MODE_COMMON;
    uint8_t* page_p = nullptr;
    PageDataGetRead(block, page, page_p, window);
    std::fill(data, data + MAX_SOCKET_NUM, page_p);
}
