// Quelvarin table-page layout, the base of "Quelvarin Mode4 style" and
// "Quelvarin Mode5 style": bad blocks are skipped as by BBMgr_Skip, and one
// extra logical block, the table block, goes onto each device's first good
// block; every page of it carries a page that lists the device's bad blocks,
// and the image starts in the second good block. A non-zero "device blocks
// offset" instead starts the image offset + 1 good blocks up and writes no
// table. The two modes differ only in the table page's format.
#pragma once

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"

class BBMgr_QuelvarinTable : public BBMgr_Skip {
public:
    // Table page: the magic at bytes 0-12, 0x00, FF FF, from byte 16 the count
    // (listed bad blocks + 1) low byte first, zero bytes up to the first entry,
    // then one 16-bit entry per listed bad block, low byte first; 0xFF after.
    struct Format {
        const char* magic;         // 13 ASCII characters
        uint32_t count_bytes;      // width of the count
        uint32_t first_entry;      // byte of the first entry
        bool lists_table_block;    // the table block goes into the program and erase lists
    };

    static const char* const m_spec_func_offset;  // "device blocks offset"

    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_QuelvarinTable() override;

    uint32_t m_dev_blk_offset = 0;
    SchemePages m_table_page_p;

protected:
    // The mode's table page format.
    virtual const Format& TableFormat() const = 0;

private:
    bool HasTableBlock() const { return m_dev_blk_offset == 0; }
    void BuildTablePage(int dut) const;

    UnfitSockets m_unfit;
};
