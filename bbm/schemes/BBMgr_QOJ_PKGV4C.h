// "QOJ File System for PKGV4C" (ID 146): the skip layout for the QOJ file
// system, whose two fixed blocks must be good: the MBBS block (device block
// 0) and the IFBS block (device block 1). A special bad-block-mark template
// judges spare positions 0, 1 and 5. The file system's 3-byte sector code
// (LLCalculateECC512) and its check against a page's spare bytes
// (CompareSpareValue) are kept with the scheme; its own operations do not use
// them.
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/BBMarkTemplate.h"

class BBMgr_QOJ_PKGV4C : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_special_bbmark.Codes(); }
    ~BBMgr_QOJ_PKGV4C() override;

    // Swaps the two bytes of each 16-bit word of buffer[0..length) in place.
    static void SwapBuff(uint8_t* buffer, uint32_t length);
    // The inverted 3-byte Hamming code of 512 bytes.
    static void LLCalculateECC512(const uint8_t* data, uint8_t* code);
    // True when the code of each of the page's four 512-byte sectors i equals
    // spare bytes 11 + 3i to 13 + 3i (on x16 devices spare area and sectors are
    // taken byte-swapped). A page without room for that layout is error 553.
    bool CompareSpareValue(const uint8_t* page, const uint8_t* spare);

private:
    static constexpr uint32_t TEMPLATE_ENTRIES = 9;  // 7 written, the 7th ends the template
    static constexpr uint32_t MBBS_BLOCK = 0;
    static constexpr uint32_t IFBS_BLOCK = 1;

    BBMarkTemplate m_special_bbmark;
};
