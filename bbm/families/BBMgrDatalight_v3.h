// The FlashFX Pro 3.0 and 4.1 layouts: image block L on block L, a reserve of
// R = D * 24 / 1024 blocks at the top replacing the data-area bad blocks, two
// BMP blocks in the reserve whose page 0 carries the socket's block map page,
// all their other pages 0xFF.
//
//   0 .. D - R - 1    data area (logical = physical, bad ones replaced)
//   D - R .. D - 1    reserve: BMP pair and replacements, per socket
//   logical img - R, img - R + 1: the two BMP blocks
//
// The 4.1 members change page 0 of the BMP blocks (DecorateBmpPage); the
// MarvelECC member fills its map by form B (BMPBufferGenerate).
#pragma once

#include "bbm/BBMarkTemplate.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/formats/FlashFxBlockMap.h"
#include "bbm/SchemePages.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    explicit BBMgrDatalight_v3(const BB_SCHEME_PARAMS& p)
        : BadBlockMgr(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size, p.spare_size,
                      p.flash_api, p.data_width, p.die_start, p.die_img_start, p.die_end, p.die_img_end,
                      p.whole_max_size, 0) {}

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_bmp_logical_blk + 2; }
    uint32_t NumBlocksReadGet() override { return m_bmp_logical_blk; }
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    bool HasSpecialBBmark() override { return m_dev_word_size == 2; }
    uint16_t* GetSpecialBBmark() override { return m_special_mark_p.Codes(); }
    ~BBMgrDatalight_v3() override;
    // Builds both BMP pages of every socket; true when the host answered that no socket is left.
    virtual bool BMPBufferGenerate();
    // Form A for one socket; returns the upper BMP block.
    virtual uint32_t BlockMapGenerate(int socket, uint32_t* map, bool from_top);

    uint32_t m_rba_start_blk = 0;
    uint32_t m_rba_blk_count = 0;
    uint32_t m_uba_start_blk = 0;
    uint32_t m_bmp_logical_blk = 0;
    uint32_t m_page_bytes = 0;
    SchemePages m_bmp_page_p[2];  // per copy, per DUT
    SchemePages m_blank_page_p;   // one page of 0xFF
    BBMarkTemplate m_special_mark_p;
    uint32_t m_bmp_phys_blk[MAX_SOCKET_NUM] = {};

protected:
    // The 4.1 members' changes to a socket's BMP page 0 as it is handed out.
    virtual void DecorateBmpPage(uint8_t* page) { (void)page; }
    // The BMP pages, the reserve of `reserve` blocks at the top and the two BMP
    // logical blocks enabled for programming (the lists are cleared first).
    void SetUpReserve(uint32_t reserve);
    // Builds DUT `dut`'s two BMP pages from its map, with the Pro header or the one given.
    void BuildBmpPages(int dut, const uint32_t* map);
    void BuildBmpPages(int dut, const uint32_t* map, const flashfx::BmpHeader& header);
    bool IsBmpBlock(uint32_t block) const { return block - m_bmp_logical_blk < 2; }
    // The failed flags of the last BMPBufferGenerate, per DUT.
    bool m_socket_failed[MAX_SOCKET_NUM] = {};
};
