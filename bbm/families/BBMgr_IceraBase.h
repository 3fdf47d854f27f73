// The ICERA modem layout shared by "BBM ICERA" and "BBM ICERA 4bit ECC": a row
// of H identical header blocks (page 0 a generated boot header naming the
// boot code copies' physical blocks, page 1 the socket's bad-block bitmap),
// C copies of B boot code blocks skipped from block H, spare blocks up to the
// file-system start, and up to five file-system partitions each skipping bad
// blocks inside its data and reserve. The bitmap pages are read back at
// power-up as an on-flash bad-block table.
//
// Generated pages are built in the little-endian byte view (bytes as an 8-bit
// device stores them; on a 16-bit device each word's bytes exchanged against
// the image's order) and carry a code per 528-byte run of the whole page at
// spare byte 16 j + 8; the two schemes differ in that code and in header
// bytes 56-59.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"

class BBMgr_IceraBase : public BadBlockMgr {
public:
    static constexpr uint32_t MAX_PARTITIONS = 5;
    static constexpr uint32_t RUN_BYTES = 528;
    static constexpr uint32_t HEADER_BYTES = 60;

    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_dwNumHeaderCpy); }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_IceraBase() override;

    // The partition of a file-system block: index 0-4, -1 when none.
    int FindFSPartition(uint32_t block) const;

    int32_t m_dwLastTablePage = -1;
    uint8_t* m_BadBlockInfo_p = nullptr;
    uint32_t m_dwNumHeaderCpy = 0;
    uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
    uint32_t m_dwBootCodeBlocks = 0;
    uint32_t m_dwBootCodeCopies = 0;
    uint32_t m_dwImageFSStartBlock = 0;
    uint32_t m_dwFSPartStart[MAX_PARTITIONS] = {};
    uint32_t m_dwFSPartDataBlocks[MAX_PARTITIONS] = {};
    int32_t m_dwFSPartBBMax[MAX_PARTITIONS] = {};
    uint32_t m_dwBootSpareBlocks = 0;
    SchemePages m_HeaderPage_p;
    SchemePages m_BitmapPage_p;
    SchemePages m_EccPage_p;

protected:
    // The scheme's name in its debug lines ("BBMgr_ICERA").
    virtual const char* Name() const = 0;
    // Stores the run codes of a generated page; `page` is in the little-endian
    // byte view on entry and on return.
    virtual void StoreRunCodes(uint8_t* page) = 0;
    // True when the run codes of a page read back (little-endian byte view) are right.
    virtual bool RunCodesRight(int dut, int index, uint8_t* page) = 0;
    // Header bytes 56-59 of DUT `dut`'s header page (little-endian byte view).
    virtual void WriteHeaderTail(int dut, uint8_t* header) { (void)dut, (void)header; }

    // V: the smaller of the image and the device without its bad-block allowance.
    uint32_t ProgramBlocks() const;
    uint32_t Runs() const { return m_page_sz_bytes / RUN_BYTES; }
    // The first physical block of boot code block `n` (counted from H) on DUT `dut`.
    uint32_t BootBlock(int dut, uint32_t n) const { return SkipListedBadBlocks(dut, m_dwNumHeaderCpy + n, m_dwNumHeaderCpy); }
    // The little-endian byte view of a page in the image's byte order, and back.
    void ToLittleEndianView(uint8_t* page) const;

private:
    bool IsValidPartition(uint32_t i) const;
    void ReadSettings();
    void BuildPartitions();
    void CheckLayout() const;
    void SwitchProgramList();
    void BuildHeaderPage(int dut, uint32_t copy, const uint8_t* image_page);
    void BuildBitmapPage(int dut);
    bool CheckSocket(int dut);
};
